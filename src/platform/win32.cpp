// Win32 implementation of the platform layer.
#include "platform/platform.h"

#include "platform/windows_include.h"

// FOLDERID_Documents is defined here rather than taken from the uuid import library.
#include <initguid.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <new>
#include <system_error>
#include <time.h>

namespace platform
{

const char kPathSeparator = '\\';
const bool kTextModeUsesCrLf = true;

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(unsigned char[64]),
              "storage too small for a critical section");
static_assert(alignof(CRITICAL_SECTION) <= 16, "storage not aligned for a critical section");

namespace
{

CRITICAL_SECTION* AsCriticalSection(unsigned char* storage) noexcept
{
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

[[noreturn]] void ThrowConversionFailure(DWORD code)
{
    throw std::system_error(static_cast<int>(code), std::system_category());
}

// The code page in which the C runtime and the file functions take narrow file names:
// UTF-8 when the runtime's current locale uses it, otherwise the code page that the file
// functions use (ANSI, or OEM after SetFileApisToOEM).
UINT FileSystemCodePage() noexcept
{
    if (___lc_codepage_func() == CP_UTF8)
        return CP_UTF8;
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

int CheckedLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        ThrowConversionFailure(ERROR_ARITHMETIC_OVERFLOW);
    return static_cast<int>(size);
}

std::wstring WideFromNarrow(std::string_view text, UINT codePage)
{
    if (text.empty())
        return std::wstring();
    const int length = CheckedLength(text.size());
    int needed =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0)
        ThrowConversionFailure(::GetLastError());
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    needed = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                                   needed);
    if (needed <= 0)
        ThrowConversionFailure(::GetLastError());
    wide.resize(static_cast<std::size_t>(needed));
    return wide;
}

// Strict: UTF-8 rejects unpaired surrogates, other code pages reject every character
// without an exact equivalent (no best-fit mapping, no default character).
std::string NarrowFromWide(const std::wstring& wide, UINT codePage)
{
    if (wide.empty())
        return std::string();
    const int length = CheckedLength(wide.size());
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    int needed = ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr,
                                       usedDefaultOut);
    if (needed <= 0)
        ThrowConversionFailure(::GetLastError());
    if (usedDefault)
        ThrowConversionFailure(ERROR_NO_UNICODE_TRANSLATION);
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    needed = ::WideCharToMultiByte(codePage, flags, wide.data(), length, narrow.data(), needed,
                                   nullptr, usedDefaultOut);
    if (needed <= 0)
        ThrowConversionFailure(::GetLastError());
    if (usedDefault)
        ThrowConversionFailure(ERROR_NO_UNICODE_TRANSLATION);
    narrow.resize(static_cast<std::size_t>(needed));
    return narrow;
}

struct CoTaskMemDeleter
{
    void operator()(wchar_t* text) const noexcept { ::CoTaskMemFree(text); }
};

struct LocalMemDeleter
{
    void operator()(char* text) const noexcept { ::LocalFree(text); }
};

bool IsDirectory(const wchar_t* path) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

ProcessLock::ProcessLock() noexcept
{
    ::InitializeCriticalSection(AsCriticalSection(m_Storage));
}

ProcessLock::~ProcessLock()
{
    ::DeleteCriticalSection(AsCriticalSection(m_Storage));
}

void ProcessLock::lock() noexcept
{
    ::EnterCriticalSection(AsCriticalSection(m_Storage));
}

void ProcessLock::unlock() noexcept
{
    ::LeaveCriticalSection(AsCriticalSection(m_Storage));
}

std::FILE* OpenAppendText(const char* path) noexcept
{
    std::FILE* file = nullptr;
    if (::fopen_s(&file, path, "a") != 0)
        return nullptr;
    return file;
}

std::filesystem::path PathFromNarrow(std::string_view text)
{
    return std::filesystem::path(WideFromNarrow(text, FileSystemCodePage()));
}

std::string NarrowFromPath(const std::filesystem::path& path)
{
    return NarrowFromWide(path.native(), FileSystemCodePage());
}

std::filesystem::path SubPathFromNarrow(std::string_view text)
{
    return PathFromNarrow(text);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate becomes U+FFFD.
    const std::wstring& wide = path.native();
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
        return std::string();
    const int length = static_cast<int>(wide.size());
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(needed), '\0');
    const int written = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), needed,
                                              nullptr, nullptr);
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
}

std::int32_t FindDocumentsFolder(std::filesystem::path& folder)
{
    PWSTR found = nullptr;
    const HRESULT status = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &found);
    // The buffer is released whether or not the lookup succeeded.
    const std::unique_ptr<wchar_t, CoTaskMemDeleter> owned(found);
    if (FAILED(status))
        return static_cast<std::int32_t>(status);
    folder = std::filesystem::path(found ? found : L"");
    return 0;
}

// Level by level with CreateDirectoryW, so that failures carry Win32 error codes. A level
// that exists already, also one that another process creates at the same moment, is
// passed over; `created` tells whether this call created the last level.
int CreateDirectoryTree(const std::filesystem::path& directory, bool& created)
{
    created = false;
    std::filesystem::path level = directory.root_path();
    for (const std::filesystem::path& part : directory.relative_path())
    {
        if (part.empty()) // after a trailing separator
            continue;
        level /= part;
        created = false;
        if (IsDirectory(level.c_str()))
            continue;
        if (::CreateDirectoryW(level.c_str(), nullptr))
        {
            created = true;
            continue;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && IsDirectory(level.c_str()))
            continue;
        return static_cast<int>(error);
    }
    return 0;
}

std::string SystemErrorText(int code)
{
    char* buffer = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    const std::unique_ptr<char, LocalMemDeleter> owned(buffer);
    if (length == 0 || !buffer)
        return "Unknown error " + std::to_string(code);
    std::string text(buffer, length);
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string ComputerName()
{
    char name[16] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size))
        return std::string();
    return std::string(name, ::strnlen(name, sizeof name - 1));
}

std::string UserName()
{
    char name[51] = {};
    DWORD size = sizeof name;
    // The result is not examined: a failing call leaves the buffer zero-filled.
    ::GetUserNameA(name, &size);
    return std::string(name, ::strnlen(name, sizeof name - 1));
}

bool LocalTime(std::time_t time, std::tm& local) noexcept
{
    return ::localtime_s(&local, &time) == 0;
}

std::size_t FormatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& time) noexcept
{
    static const _locale_t cLocale = ::_create_locale(LC_ALL, "C");
    if (size == 0)
        return 0;
    if (!cLocale)
        return std::strftime(buffer, size, format, &time);
    return ::_strftime_l(buffer, size, format, &time, cLocale);
}

bool CopyFileInto(std::string_view source, std::string_view destinationDir,
                  std::string& destination, std::string& reason)
{
    const std::size_t slash = source.find_last_of("\\/");
    const std::string_view name =
        slash == std::string_view::npos ? source : source.substr(slash + 1);
    std::string target(destinationDir);
    if (!target.empty() && target.back() != '\\' && target.back() != '/')
        target += '\\';
    target += name;

    const std::filesystem::path sourcePath = PathFromNarrow(source);
    const std::filesystem::path targetPath = PathFromNarrow(target);
    if (!::CopyFileW(sourcePath.c_str(), targetPath.c_str(), FALSE))
    {
        reason = SystemErrorText(static_cast<int>(::GetLastError()));
        return false;
    }
    destination = target;
    return true;
}

} // namespace platform
