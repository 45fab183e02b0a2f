// The platform layer: every service that differs between Windows and POSIX, as whole tasks.
// No system header comes in here; posix.cpp and win32.cpp implement it.
//
// Errors: a service that can fail returns a std::error_code (empty for success) and hands
// its results out through reference parameters, as LLVM's Support library does. The codes
// are the platform's own: Win32 error codes (and HRESULTs) in ErrorCategory() on Windows,
// whose messages come from FormatMessage; errno values on POSIX. Callers turn a code into
// the exception or message their interface promises. Only the text conversions, which
// callers use inside expressions, throw: std::system_error with the system's code in
// std::system_category().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace testreport::platform
{

// The category of the codes that the services return: on Windows one whose messages come
// from FormatMessage, on POSIX std::system_category().
const std::error_category& ErrorCategory() noexcept;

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

// Opens a fragment file for appending in text mode ("a") and sets `file`. The handle is not
// inherited by child processes, which would otherwise keep the file open (and, on Windows,
// keep it from being removed) after the run closed it.
std::error_code OpenAppendText(const char* path, std::FILE*& file) noexcept;

// Narrow text (file-system code page) to a path and back. Both directions are strict and
// throw std::system_error carrying the platform's error code. On POSIX bytes stay bytes.
std::filesystem::path PathFromNarrow(std::string_view text);
std::string NarrowFromPath(const std::filesystem::path& path);

// A sub-path as an application written for Windows passes it: on POSIX a backslash
// separates levels as a slash does, so the layout is the same on both platforms.
std::filesystem::path SubPathFromNarrow(std::string_view text);

// The path as UTF-8 text, for messages; never fails (unconvertible units become U+FFFD).
std::string Utf8FromPath(const std::filesystem::path& path);

// UTF-8 text to narrow text in the file-system code page and back, for callers that speak
// UTF-8 only. Both directions are strict (a character the code page cannot hold, or an
// invalid sequence, throws std::system_error carrying the platform's error code). On POSIX
// the text is returned unchanged.
std::string NarrowFromUtf8(std::string_view utf8);
std::string Utf8FromNarrow(std::string_view narrow);

// Sets `folder` to the current user's Documents folder. A failure's value is the status
// that the construction failure shows: the HRESULT of the lookup on Windows; on POSIX, with
// no home folder, the HRESULT of a missing file (0x80070002).
std::error_code FindDocumentsFolder(std::filesystem::path& folder);

// Creates `directory` and every missing level above it, and sets `created` when
// `directory` itself was created by this call. A directory that exists already is no error
// (`created` stays false).
std::error_code CreateDirectoryTree(const std::filesystem::path& directory, bool& created);

// The platform's code for "already exists" (EEXIST, ERROR_ALREADY_EXISTS).
std::error_code AlreadyExistsError() noexcept;

// The computer name when it has at most 15 characters, else the empty text.
std::string ComputerName();

// The login name of the current user when it has at most 50 characters, else empty.
std::string UserName();

// The running system's name, version and machine, for a report's OPERATING SYSTEM row:
// "Linux 6.1.0-18-amd64 (x86_64)", "Windows 10.0 (build 19045, x64)".
std::string OperatingSystemText();

// Sets `local` to the local time of `time`; fails when it cannot be represented.
std::error_code LocalTime(std::time_t time, std::tm& local) noexcept;

// strftime in the C locale, whatever locale the application has set. Returns the number
// of characters written (0 when `size` is too small or nothing was written). "%#x" is not
// passed here: TimeToString expands it to the English long date first.
std::size_t FormatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& time) noexcept;

// Copies `source` into `destinationDir` under its file name, replacing a file of that
// name, and sets `destination` to the copy's path. A name that cannot be converted to a
// path fails too, with the conversion's code.
std::error_code CopyFileInto(std::string_view source, std::string_view destinationDir,
                             std::string& destination);

} // namespace testreport::platform

namespace testreport::platform
{

// A file that is only appended to, each Append one unbuffered system write (the data reach
// the kernel before it returns, so a killed process loses none of them). Opened shared, so
// that other processes may read it while it is open.
class AppendOnlyFile
{
public:
    AppendOnlyFile() noexcept = default;
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Opens (creating it when missing) the file at the narrow path.
    std::error_code Open(const std::string& path) noexcept;
    // Creates the file at the narrow path, which must not exist: anything standing there (a
    // file, a link, which is not followed) fails with AlreadyExistsError().
    std::error_code CreateNew(const std::string& path) noexcept;
    // Fails when the whole text could not be written; what was written stays.
    std::error_code Append(std::string_view text) noexcept;
    // Makes what was appended durable: it reaches the device before this returns.
    std::error_code Sync() noexcept;
    void Close() noexcept;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_Handle = kNoHandle;
};

// A regular file opened for reading, never through a link: a link (not followed), a
// directory or any other kind of entry at the path fails to open. Not inherited by child
// processes.
class ReadOnlyFile
{
public:
    ReadOnlyFile() noexcept = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::error_code Open(const std::string& path) noexcept;
    // The file's size when it was opened.
    std::uint64_t Size() const noexcept { return m_Size; }
    // Reads at most `size` bytes from `offset` on; `got` is 0 at the end of the file.
    std::error_code ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                           std::size_t& got) noexcept;
    void Close() noexcept;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_Handle = kNoHandle;
    std::uint64_t m_Size = 0;
};

// An exclusive lock on a file (flock on POSIX, LockFileEx on Windows) that the system drops
// when the process ends, however it ends. A second lock on the same file fails also inside
// the same process.
class FileLock
{
public:
    FileLock() noexcept = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file at the narrow path (creating it when `create` is set) and tries to take
    // the lock without waiting. Fails with LockHeldError() when someone else holds it, with
    // FileMissingError() when the file does not exist and is not to be created.
    std::error_code TryLock(const std::string& path, bool create) noexcept;
    // Writes the text into the locked file through the lock's own handle (other handles may
    // not write a locked file on Windows).
    std::error_code Write(std::string_view text) noexcept;
    void Unlock() noexcept;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_Handle = kNoHandle;
};

// The platform's codes for a lock held elsewhere (EWOULDBLOCK, ERROR_LOCK_VIOLATION) and for
// a missing file (ENOENT, ERROR_FILE_NOT_FOUND).
std::error_code LockHeldError() noexcept;
std::error_code FileMissingError() noexcept;

// Sets `size` to the size in bytes of the file at the narrow path.
std::error_code FileSizeOf(const char* path, std::int64_t& size) noexcept;

// What stands at a narrow path, a link not followed: a link is reported as a link, never as
// what it points to (on Windows every reparse point counts as a link).
enum class EntryKind
{
    Missing,
    File,
    Directory,
    Link,
    Other,
};
EntryKind KindOf(const std::string& path) noexcept;

// Makes the file's data durable: they reach the device before this returns (fsync,
// FlushFileBuffers).
std::error_code SyncFile(const std::string& path) noexcept;

// Makes the entries of a directory durable (a file created or renamed in it), where the
// system needs that asked for apart from the files (fsync of the directory on POSIX; on
// Windows a rename written through is durable already, and this does nothing).
std::error_code SyncDirectory(const std::string& path) noexcept;

// Renames the file `from` to `to` in one step, replacing a file (or a link, which is not
// followed) at `to`: a reader sees the old file or the new one, never a part of either.
// Both are in the same directory.
std::error_code ReplaceFile(const std::string& from, const std::string& to) noexcept;

// A file created new for writing, each Write one or more system writes (no buffer here).
// Create fails when anything stands at the path already, a link included, which is never
// followed. A text file stores "\n" as text-mode streams do (CR LF where kTextModeUsesCrLf).
// The handle is not inherited by child processes.
class NewFile
{
public:
    NewFile() noexcept = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    std::error_code Create(const std::string& path, bool text) noexcept;
    // Fails when the whole text could not be written; what was written stays.
    std::error_code Write(const char* data, std::size_t size) noexcept;
    // The data written reach the device before this returns (fsync, FlushFileBuffers).
    std::error_code Sync() noexcept;
    std::error_code Close() noexcept;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_Handle = kNoHandle;
    // Where the system supports it, what is written is handed to the device as the file
    // grows, so that Sync waits only for the last part.
    std::uint64_t m_Written = 0;
    std::uint64_t m_HandedOver = 0;
};

// Makes the data of an open stream durable: what the stream's buffer held was flushed by
// the caller (fflush); this brings the file's data to the device (fsync, FlushFileBuffers).
std::error_code SyncStream(std::FILE* file) noexcept;

// Removes the file or link at the narrow path (a link is removed, never followed); a
// directory is not removed.
std::error_code RemoveFile(const std::string& path) noexcept;

} // namespace testreport::platform
