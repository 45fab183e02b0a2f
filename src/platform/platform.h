// The platform layer: every service that differs between Windows and POSIX, as whole tasks.
// No system header comes in here; posix.cpp and win32.cpp implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform
{

// The separator that joins narrow path texts: '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// True where text-mode streams store "\n" as CR LF (Windows). Readers that open files in
// binary mode turn CR LF back into LF when this holds, as a text-mode read would.
extern const bool kTextModeUsesCrLf;

// A process-wide mutual-exclusion lock (a critical section on Windows, a mutex elsewhere).
// Not recursive. Usable with std::lock_guard.
class ProcessLock
{
public:
    ProcessLock() noexcept;
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept;

private:
    alignas(16) unsigned char m_Storage[64];
};

// Opens a fragment file for appending in text mode ("a"); null when it cannot be opened.
std::FILE* OpenAppendText(const char* path) noexcept;

// Narrow text (file-system code page) to a path and back. Both directions are strict and
// throw std::system_error carrying the platform's error code. On POSIX bytes stay bytes.
std::filesystem::path PathFromNarrow(std::string_view text);
std::string NarrowFromPath(const std::filesystem::path& path);

// A sub-path as an application written for Windows passes it: on POSIX a backslash
// separates levels as a slash does, so the layout is the same on both platforms.
std::filesystem::path SubPathFromNarrow(std::string_view text);

// The path as UTF-8 text, for messages; never fails (unconvertible units become U+FFFD).
std::string Utf8FromPath(const std::filesystem::path& path);

// The current user's Documents folder. Returns 0 and sets `folder`, or a negative status
// (an HRESULT on Windows).
std::int32_t FindDocumentsFolder(std::filesystem::path& folder);

// Creates `directory` and every missing level above it. Returns the platform error code
// (0 for none) and sets `created` when `directory` itself was created by this call.
int CreateDirectoryTree(const std::filesystem::path& directory, bool& created);

// The platform's error code for "already exists" (EEXIST, ERROR_ALREADY_EXISTS).
extern const int kAlreadyExistsError;

// The system's message text for a platform error code, without a trailing line break.
std::string SystemErrorText(int code);

// The computer name when it has at most 15 characters, else the empty text.
std::string ComputerName();

// The login name of the current user when it has at most 50 characters, else empty.
std::string UserName();

// Local time of a time_t; false when it cannot be represented.
bool LocalTime(std::time_t time, std::tm& local) noexcept;

// strftime in the C locale, whatever locale the application has set. Returns the number
// of characters written (0 when `size` is too small or nothing was written).
std::size_t FormatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& time) noexcept;

// Copies `source` into `destinationDir` under its file name, replacing a file of that
// name. On success returns true and sets `destination`; otherwise sets `reason`.
bool CopyFileInto(std::string_view source, std::string_view destinationDir,
                  std::string& destination, std::string& reason);

} // namespace platform
