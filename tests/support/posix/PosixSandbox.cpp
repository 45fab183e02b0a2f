// POSIX fixtures: HOME points at a temporary folder of the test's own.
#include "support/Sandbox.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{

// Gives each test its own folders and environment through POSIX calls. DocumentsSandbox owns an
// Impl whose TempDir serves as HOME, held in place by two EnvGuard members that work through
// GetEnv and SetEnv. The environment belongs to the whole process, so sandboxes alive at the same
// time must end in reverse order to restore it properly.
std::string UniqueName(const std::string& prefix)
{
    // The process id separates processes and the atomic counter separates calls, even from several
    // threads.
    static std::atomic<unsigned> counter{0};
    return prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "testreport-XXXXXX").string();
    // Replaces the X characters in place, so pattern holds the real folder name only after this
    // call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failed removal instead of throwing, which would end
    // the program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::optional<std::string> GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    // Copied because a later setenv or unsetenv may invalidate the pointer.
    return std::string(value);
}

void SetEnv(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

std::string OnDisk(const std::string& text)
{
    return text;
}

struct DocumentsSandbox::Impl
{
    // Must stay ahead of homeGuard, which uses its path; destruction in reverse restores the
    // variables before the folder goes.
    TempDir home;
    EnvGuard homeGuard{"HOME", home.path().string()};
    EnvGuard xdgGuard{"XDG_CONFIG_HOME", std::nullopt};
};

DocumentsSandbox::DocumentsSandbox()
    : m_Impl(new Impl), m_Documents(m_Impl->home.path() / "Documents"),
      m_SubPath(UniqueName("suite"))
{
}

DocumentsSandbox::~DocumentsSandbox()
{
    delete m_Impl;
}

bool FileIsOpen(const std::filesystem::path& file)
{
    struct stat target;
    if (::stat(file.c_str(), &target) != 0)
        return false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        struct stat info;
        // stat follows the descriptor's link, and comparing device and inode finds the file
        // whatever path it was opened by.
        if (::stat(entry.path().c_str(), &info) == 0 && info.st_dev == target.st_dev &&
            info.st_ino == target.st_ino)
            return true;
    }
    return false;
}

} // namespace testsupport
