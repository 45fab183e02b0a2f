// Windows fixtures: suite logs land in the user's real Documents folder, which every
// process shares (under Wine: the prefix's), so each sandbox keeps to a sub-path no other
// test uses and removes what it created below the stem at the end.
#include "support/Sandbox.h"

#include "support/windows/WindowsTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace testsupport
{

std::string UniqueName(const std::string& prefix)
{
    static std::atomic<unsigned> counter{0};
    return prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(++counter) + "-" + std::to_string(::GetTickCount64());
}

TempDir::TempDir()
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / UniqueName("testreport");
    if (!::CreateDirectoryW(path.c_str(), nullptr))
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "cannot create " + path.string());
    m_Path = path;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::optional<std::string> GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

// The C runtime has no empty variables: setting the empty text removes the variable.
void SetEnv(const std::string& name, const std::optional<std::string>& value)
{
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

std::string OnDisk(const std::string& text)
{
    std::string disk;
    disk.reserve(text.size() + text.size() / 16);
    for (char c : text)
    {
        if (c == '\n')
            disk += '\r';
        disk += c;
    }
    return disk;
}

namespace
{

std::filesystem::path RealDocumentsFolder()
{
    HRESULT status = S_OK;
    std::filesystem::path folder = KnownDocumentsFolder(status);
    if (folder.empty())
        throw std::runtime_error("SHGetKnownFolderPath(FOLDERID_Documents) failed: " +
                                 std::to_string(static_cast<long>(status)));
    return folder;
}

} // namespace

struct DocumentsSandbox::Impl
{
};

DocumentsSandbox::DocumentsSandbox()
    : m_Impl(new Impl), m_Documents(RealDocumentsFolder()), m_SubPath(UniqueName("suite"))
{
}

// Removes the sandbox's sub-path below the stem, directly or below a folder-name level;
// a folder-name level is removed too when its name holds the sub-path's unique name.
// Levels that other processes share are left alone.
DocumentsSandbox::~DocumentsSandbox()
{
    const std::filesystem::path stemDirectory = stem();
    const std::wstring unique = std::filesystem::path(m_SubPath).native();
    std::error_code ignored;
    std::filesystem::remove_all(stemDirectory / m_SubPath, ignored);
    std::error_code walk;
    std::filesystem::directory_iterator level(stemDirectory, walk);
    for (; !walk && level != std::filesystem::directory_iterator(); level.increment(walk))
    {
        if (!level->is_directory(ignored))
            continue;
        const std::filesystem::path folder = level->path();
        if (folder.filename().native().find(unique) != std::wstring::npos)
            std::filesystem::remove_all(folder, ignored);
        else
            std::filesystem::remove_all(folder / m_SubPath, ignored);
    }
    delete m_Impl;
}

bool FileIsOpen(const std::filesystem::path& file)
{
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(handle);
    return false;
}

} // namespace testsupport
