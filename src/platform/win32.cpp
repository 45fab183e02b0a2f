// Win32 implementation of the platform layer.
#include "platform/platform.h"

#include "platform/CLocaleNames.h"

#include "platform/windows_include.h"

// FOLDERID_Documents is defined here rather than taken from the uuid import library.
#include <initguid.h>

#include <knownfolders.h>
#include <shlobj.h>

// The Windows headers name ReplaceFileW "ReplaceFile", which is a service of this layer.
#undef ReplaceFile

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <memory>
#include <new>
#include <share.h>
#include <system_error>
#include <time.h>
#include <utility>

namespace testreport::platform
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

struct LocalMemDeleter
{
    void operator()(char* text) const noexcept { ::LocalFree(text); }
};

// Win32 error codes and HRESULTs, with the system's message text for them.
class Win32Category final : public std::error_category
{
public:
    const char* name() const noexcept override { return "win32"; }

    // FormatMessage's text without its trailing line break.
    std::string message(int code) const override
    {
        char* buffer = nullptr;
        const DWORD length = ::FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
        const std::unique_ptr<char, LocalMemDeleter> owned(buffer);
        if (length == 0 || !buffer)
            return "Unknown error " + std::to_string(code);
        std::string text(buffer, length);
        const std::size_t end = text.find_last_not_of(" \t\r\n");
        text.erase(end == std::string::npos ? 0 : end + 1);
        return text;
    }
};

// Success too is a code of this category, so that its message is the system's as well.
std::error_code Win32Error(DWORD code) noexcept
{
    return std::error_code(static_cast<int>(code), ErrorCategory());
}

bool IsDirectory(const wchar_t* path) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

const std::error_category& ErrorCategory() noexcept
{
    static const Win32Category category;
    return category;
}

std::error_code AlreadyExistsError() noexcept
{
    return Win32Error(ERROR_ALREADY_EXISTS);
}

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

// fopen_s would open the fragment unshared, so that nothing could read it while its record
// is open, not even the report assembly. The fragment is opened for appending in text mode
// as fopen_s would, but shared for reading; other writers stay refused.
std::error_code OpenAppendText(const char* path, std::FILE*& file) noexcept
{
    // The C runtime keeps the system's code of a failure beside errno.
    _doserrno = 0;
    file = ::_fsopen(path, "aN", _SH_DENYWR); // "N": not inherited
    if (file)
        return {};
    const unsigned long code = _doserrno;
    return Win32Error(code != 0 ? code : ERROR_OPEN_FAILED);
}

std::filesystem::path PathFromNarrow(std::string_view text)
{
    return std::filesystem::path(WideFromNarrow(text, FileSystemCodePage()));
}

std::string NarrowFromPath(const std::filesystem::path& path)
{
    return NarrowFromWide(path.native(), FileSystemCodePage());
}

std::string NarrowFromUtf8(std::string_view utf8)
{
    return NarrowFromWide(WideFromNarrow(utf8, CP_UTF8), FileSystemCodePage());
}

std::string Utf8FromNarrow(std::string_view narrow)
{
    return NarrowFromWide(WideFromNarrow(narrow, FileSystemCodePage()), CP_UTF8);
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

std::error_code FindDocumentsFolder(std::filesystem::path& folder)
{
    PWSTR found = nullptr;
    const HRESULT status = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &found);
    // The buffer is released whether or not the lookup succeeded.
    std::filesystem::path documents;
    try
    {
        if (SUCCEEDED(status) && found)
            documents = std::filesystem::path(found);
    }
    catch (...)
    {
        ::CoTaskMemFree(found);
        throw;
    }
    ::CoTaskMemFree(found);
    if (FAILED(status))
        return Win32Error(static_cast<DWORD>(status));
    folder = std::move(documents);
    return {};
}

// Level by level with CreateDirectoryW, so that failures carry Win32 error codes. A level
// that exists already, also one that another process creates at the same moment, is
// passed over; `created` tells whether this call created the last level.
std::error_code CreateDirectoryTree(const std::filesystem::path& directory, bool& created)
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
        // A level that exists when CreateDirectoryW looks but is gone after (a run that just
        // removed its temporary directory) is tried again.
        DWORD error = ERROR_ALREADY_EXISTS;
        for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt)
        {
            if (::CreateDirectoryW(level.c_str(), nullptr))
            {
                created = true;
                error = ERROR_SUCCESS;
                break;
            }
            error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS &&
                ::GetFileAttributesW(level.c_str()) != INVALID_FILE_ATTRIBUTES)
                break;
        }
        if (error == ERROR_SUCCESS || (error == ERROR_ALREADY_EXISTS && IsDirectory(level.c_str())))
            continue;
        return Win32Error(error);
    }
    return Win32Error(ERROR_SUCCESS);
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

// RtlGetVersion, unlike GetVersionEx, is not capped at the version that the program
// declares itself compatible with.
std::string OperatingSystemText()
{
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(
                                        ::GetProcAddress(ntdll, "RtlGetVersion")))
                                  : nullptr;
    if (!getVersion || getVersion(&info) != 0)
        return "Windows";
    return "Windows " + std::to_string(info.dwMajorVersion) + "." +
           std::to_string(info.dwMinorVersion) + " (build " + std::to_string(info.dwBuildNumber) +
           ", x64)";
}

std::error_code LocalTime(std::time_t time, std::tm& local) noexcept
{
    if (::localtime_s(&local, &time) == 0)
        return {};
    return Win32Error(ERROR_INVALID_PARAMETER);
}

#if defined(_UCRT) || defined(_MSC_VER)

// The universal C runtime treats a buffer too small for the text as an invalid parameter;
// TimeToString sizes its first buffer from the format, large enough for the formats used.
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

#else

namespace
{

void AppendName(std::string& text, const char* const* names, int count, int index, bool abbreviated)
{
    if (index < 0 || index >= count)
        return;
    text.append(names[index], abbreviated ? 3 : std::strlen(names[index]));
}

// msvcrt.dll has no _strftime_l. The conversions whose text depends on the locale are
// written here as the C locale writes them; what is left for strftime is numeric and the
// same in every locale.
std::string ExpandCLocaleConversions(const char* format, const std::tm& time)
{
    std::string expanded;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%' || p[1] == '\0')
        {
            expanded += *p;
            continue;
        }
        const bool alternate = p[1] == '#' && p[2] != '\0';
        const char conversion = alternate ? p[2] : p[1];
        switch (conversion)
        {
        case 'a':
        case 'A':
            AppendName(expanded, kWeekdayNames, 7, time.tm_wday, conversion == 'a');
            break;
        case 'b':
        case 'B':
            AppendName(expanded, kMonthNames, 12, time.tm_mon, conversion == 'b');
            break;
        case 'p':
            expanded += time.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'c':
            expanded += ExpandCLocaleConversions(
                alternate ? "%A, %B %#d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S", time);
            break;
        case 'x':
            // "%#x" never arrives: TimeToString writes the long date itself.
            expanded += ExpandCLocaleConversions("%m/%d/%y", time);
            break;
        case 'X':
            expanded += "%H:%M:%S";
            break;
        default:
            expanded.append(p, alternate ? 3 : 2);
            break;
        }
        p += alternate ? 2 : 1;
    }
    return expanded;
}

} // namespace

std::size_t FormatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& time) noexcept
{
    if (size == 0)
        return 0;
    try
    {
        const std::string expanded = ExpandCLocaleConversions(format, time);
        return std::strftime(buffer, size, expanded.c_str(), &time);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

#endif

std::error_code CopyFileInto(std::string_view source, std::string_view destinationDir,
                             std::string& destination)
{
    const std::size_t slash = source.find_last_of("\\/");
    const std::string_view name =
        slash == std::string_view::npos ? source : source.substr(slash + 1);
    std::string target(destinationDir);
    if (!target.empty() && target.back() != '\\' && target.back() != '/')
        target += '\\';
    target += name;

    std::filesystem::path sourcePath;
    std::filesystem::path targetPath;
    try
    {
        sourcePath = PathFromNarrow(source);
        targetPath = PathFromNarrow(target);
    }
    catch (const std::system_error& error) // a name the file system cannot represent
    {
        return error.code();
    }
    if (!::CopyFileW(sourcePath.c_str(), targetPath.c_str(), FALSE))
        return Win32Error(::GetLastError());
    destination = target;
    return {};
}

} // namespace testreport::platform

namespace testreport::platform
{

namespace
{

HANDLE AsHandle(std::intptr_t handle) noexcept
{
    return reinterpret_cast<HANDLE>(handle);
}

// Narrow paths are in the file-system code page; one that cannot be converted opens nothing.
std::error_code WidePath(const std::string& path, std::wstring& wide) noexcept
{
    try
    {
        wide = WideFromNarrow(path, FileSystemCodePage());
        return {};
    }
    catch (const std::system_error& failure)
    {
        return Win32Error(static_cast<DWORD>(failure.code().value()));
    }
    catch (...)
    {
        return Win32Error(ERROR_NOT_ENOUGH_MEMORY);
    }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The whole text in as many writes as it takes (WriteFile takes at most 4 GiB at once).
std::error_code WriteWhole(HANDLE file, std::string_view text) noexcept
{
    while (!text.empty())
    {
        const DWORD piece =
            text.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(text.size());
        DWORD written = 0;
        if (!::WriteFile(file, text.data(), piece, &written, nullptr))
            return Win32Error(::GetLastError());
        if (written == 0)
            return Win32Error(ERROR_WRITE_FAULT);
        text.remove_prefix(written);
    }
    return {};
}

} // namespace

AppendOnlyFile::~AppendOnlyFile()
{
    Close();
}

std::error_code AppendOnlyFile::Open(const std::string& path) noexcept
{
    Close();
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
    const HANDLE file = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Win32Error(::GetLastError());
    m_Handle = reinterpret_cast<std::intptr_t>(file);
    return {};
}

std::error_code AppendOnlyFile::Append(std::string_view text) noexcept
{
    if (m_Handle == kNoHandle)
        return Win32Error(ERROR_INVALID_HANDLE);
    return WriteWhole(AsHandle(m_Handle), text);
}

std::error_code AppendOnlyFile::CreateNew(const std::string& path) noexcept
{
    Close();
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    // CREATE_NEW fails on any entry at the name, a reparse point included.
    const HANDLE file = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        return Win32Error(error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error);
    }
    m_Handle = reinterpret_cast<std::intptr_t>(file);
    return {};
}

std::error_code AppendOnlyFile::Sync() noexcept
{
    if (m_Handle == kNoHandle)
        return Win32Error(ERROR_INVALID_HANDLE);
    if (!::FlushFileBuffers(AsHandle(m_Handle)))
        return Win32Error(::GetLastError());
    return {};
}

void AppendOnlyFile::Close() noexcept
{
    if (m_Handle != kNoHandle)
        ::CloseHandle(AsHandle(m_Handle));
    m_Handle = kNoHandle;
}

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

std::error_code ReadOnlyFile::Open(const std::string& path) noexcept
{
    Close();
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    // The reparse point itself is opened, never what it points to; it is refused below.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Win32Error(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    const DWORD code = known ? ERROR_SUCCESS : ::GetLastError();
    if (!known || ::GetFileType(file) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    {
        ::CloseHandle(file);
        return Win32Error(known ? ERROR_CANT_ACCESS_FILE : code);
    }
    m_Handle = reinterpret_cast<std::intptr_t>(file);
    m_Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return {};
}

std::error_code ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                                     std::size_t& got) noexcept
{
    got = 0;
    if (m_Handle == kNoHandle)
        return Win32Error(ERROR_INVALID_HANDLE);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!::ReadFile(AsHandle(m_Handle), buffer, piece, &read, &at))
    {
        const DWORD error = ::GetLastError();
        return error == ERROR_HANDLE_EOF ? std::error_code() : Win32Error(error);
    }
    got = read;
    return {};
}

void ReadOnlyFile::Close() noexcept
{
    if (m_Handle != kNoHandle)
        ::CloseHandle(AsHandle(m_Handle));
    m_Handle = kNoHandle;
    m_Size = 0;
}

FileLock::~FileLock()
{
    Unlock();
}

std::error_code FileLock::TryLock(const std::string& path, bool create) noexcept
{
    Unlock();
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                      create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        return Win32Error(error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole))
    {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return Win32Error(error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error);
    }
    m_Handle = reinterpret_cast<std::intptr_t>(file);
    return {};
}

std::error_code FileLock::Write(std::string_view text) noexcept
{
    if (m_Handle == kNoHandle)
        return Win32Error(ERROR_INVALID_HANDLE);
    return WriteWhole(AsHandle(m_Handle), text);
}

void FileLock::Unlock() noexcept
{
    // Closing the handle drops the lock.
    if (m_Handle != kNoHandle)
        ::CloseHandle(AsHandle(m_Handle));
    m_Handle = kNoHandle;
}

std::error_code LockHeldError() noexcept
{
    return Win32Error(ERROR_LOCK_VIOLATION);
}

std::error_code FileMissingError() noexcept
{
    return Win32Error(ERROR_FILE_NOT_FOUND);
}

std::error_code FileSizeOf(const char* path, std::int64_t& size) noexcept
{
    std::wstring wide;
    if (const std::error_code error = WidePath(path ? path : "", wide))
        return error;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return Win32Error(::GetLastError());
    size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {};
}

EntryKind KindOf(const std::string& path) noexcept
{
    std::wstring wide;
    if (WidePath(path, wide))
        return EntryKind::Other;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD code = ::GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? EntryKind::Missing
                                                                            : EntryKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Directory;
    return EntryKind::File;
}

std::error_code SyncFile(const std::string& path) noexcept
{
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    const HANDLE file = ::CreateFileW(
        wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Win32Error(::GetLastError());
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const DWORD code = flushed ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(file);
    return flushed ? std::error_code() : Win32Error(code);
}

std::error_code SyncDirectory(const std::string&) noexcept
{
    return {};
}

std::error_code ReplaceFile(const std::string& from, const std::string& to) noexcept
{
    std::wstring wideFrom;
    std::wstring wideTo;
    if (const std::error_code error = WidePath(from, wideFrom))
        return error;
    if (const std::error_code error = WidePath(to, wideTo))
        return error;
    if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Win32Error(::GetLastError());
    return {};
}

// The file is a C runtime descriptor over the created handle, so that a text file's writes
// turn "\n" into CR LF as a text-mode stream's do.
NewFile::~NewFile()
{
    Close();
}

std::error_code NewFile::Create(const std::string& path, bool text) noexcept
{
    Close();
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    // CREATE_NEW fails on any entry at the name, a reparse point included.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Win32Error(::GetLastError());
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file),
                                     _O_WRONLY | (text ? _O_TEXT : _O_BINARY));
    if (fd < 0)
    {
        ::CloseHandle(file);
        return Win32Error(ERROR_TOO_MANY_OPEN_FILES);
    }
    m_Handle = fd;
    return {};
}

std::error_code NewFile::Write(const char* data, std::size_t size) noexcept
{
    if (m_Handle == kNoHandle)
        return Win32Error(ERROR_INVALID_HANDLE);
    const int fd = static_cast<int>(m_Handle);
    while (size > 0)
    {
        const unsigned piece = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        _doserrno = 0;
        const int written = ::_write(fd, data, piece);
        if (written <= 0)
        {
            const unsigned long code = _doserrno;
            return Win32Error(code != 0 ? code : ERROR_WRITE_FAULT);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::error_code NewFile::Sync() noexcept
{
    if (m_Handle == kNoHandle)
        return Win32Error(ERROR_INVALID_HANDLE);
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(static_cast<int>(m_Handle)));
    if (file == INVALID_HANDLE_VALUE || !::FlushFileBuffers(file))
        return Win32Error(::GetLastError());
    return {};
}

std::error_code NewFile::Close() noexcept
{
    if (m_Handle == kNoHandle)
        return {};
    const int fd = static_cast<int>(m_Handle);
    m_Handle = kNoHandle;
    _doserrno = 0;
    if (::_close(fd) == 0)
        return {};
    const unsigned long code = _doserrno;
    return Win32Error(code != 0 ? code : ERROR_WRITE_FAULT);
}

std::error_code SyncStream(std::FILE* file) noexcept
{
    const int fd = file ? ::_fileno(file) : -1;
    const HANDLE handle =
        fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE)
        return Win32Error(ERROR_INVALID_HANDLE);
    if (!::FlushFileBuffers(handle))
        return Win32Error(::GetLastError());
    return {};
}

std::error_code RemoveFile(const std::string& path) noexcept
{
    std::wstring wide;
    if (const std::error_code error = WidePath(path, wide))
        return error;
    // DeleteFileW removes a link to a file, never its target; a link to a directory is
    // removed with RemoveDirectoryW, which does not follow it either.
    if (::DeleteFileW(wide.c_str()))
        return {};
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) && ::RemoveDirectoryW(wide.c_str()))
        return {};
    return Win32Error(code);
}

} // namespace testreport::platform
