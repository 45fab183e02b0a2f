// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace testreport::platform
{

// Implements the platform services on POSIX calls: paths and text encodings, user and system
// lookups, time formatting, directory creation, and durable, locked file access. Failures are
// mostly returned as std::error_code values that carry an errno number in the category from
// ErrorCategory(), so callers can compare them with AlreadyExistsError(), LockHeldError() or
// FileMissingError(). The file classes each own one descriptor in m_Handle, with kNoHandle meaning
// closed; opening closes the previous descriptor first, and the destructors close what is left.
// The write, sync and errno steps live in WriteAll, SyncDescriptor and LastError, which the
// classes share. A durable replacement runs NewFile Create, Write, Sync and Close, then
// ReplaceFile, then SyncDirectory on the parent.
const char kPathSeparator = '/';
const bool kTextModeUsesCrLf = false;

// The system category gives errno numbers their system message text, so errno can be stored in an
// error_code unchanged.
const std::error_category& ErrorCategory() noexcept
{
    return std::system_category();
}

std::error_code AlreadyExistsError() noexcept
{
    return std::error_code(EEXIST, ErrorCategory());
}

// The lock is an ordinary mutex built in place in the opaque storage.
static_assert(sizeof(std::mutex) <= sizeof(unsigned char[64]), "storage too small for a mutex");

ProcessLock::ProcessLock() noexcept
{
    // Placement new builds the mutex without allocating; its destructor therefore has to be called
    // by hand in ~ProcessLock.
    new (m_Storage) std::mutex();
}

ProcessLock::~ProcessLock()
{
    reinterpret_cast<std::mutex*>(m_Storage)->~mutex();
}

// The mutex is not recursive: a thread that already holds the lock must not take it again. The
// lower-case names let std::lock_guard work on a ProcessLock.
void ProcessLock::lock() noexcept
{
    reinterpret_cast<std::mutex*>(m_Storage)->lock();
}

void ProcessLock::unlock() noexcept
{
    reinterpret_cast<std::mutex*>(m_Storage)->unlock();
}

std::error_code OpenAppendText(const char* path, std::FILE*& file) noexcept
{
    // Cleared first so that a stale errno from an earlier call cannot be reported as the cause; if
    // fopen fails without setting it, EIO stands in and the result still reads as a failure.
    errno = 0;
    file = std::fopen(path, "ae"); // "e": O_CLOEXEC
    if (file)
        return {};
    return std::error_code(errno != 0 ? errno : EIO, ErrorCategory());
}

std::filesystem::path PathFromNarrow(std::string_view text)
{
    return std::filesystem::path(std::string(text));
}

std::string NarrowFromPath(const std::filesystem::path& path)
{
    return path.native();
}

// Accepts both separators: "logs\run1" becomes "logs/run1" and so names two levels. PathFromNarrow
// leaves backslashes alone, because they are ordinary file name characters here.
std::filesystem::path SubPathFromNarrow(std::string_view text)
{
    std::string levels(text);
    for (char& c : levels)
    {
        if (c == '\\')
            c = '/';
    }
    return std::filesystem::path(levels);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return path.native();
}

std::string NarrowFromUtf8(std::string_view utf8)
{
    return std::string(utf8);
}

std::string Utf8FromNarrow(std::string_view narrow)
{
    return std::string(narrow);
}

namespace
{

// The status reported when no home folder can be found: the HRESULT of a missing file.
constexpr std::int32_t kNoHomeStatus = static_cast<std::int32_t>(0x80070002u);

// HOME wins when it is set and not empty; otherwise the password entry of the effective user is
// read. The empty text means that neither gave a folder.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, and then 16384 bytes are used. The
    // strings in the passwd entry point into this buffer, so it must outlive their use; the return
    // copies pw_dir first.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so the result pointer has to be tested
    // as well.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return {};
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/..." or an
// absolute path in quotes. Anything else (missing file, relative value) gives the empty text.
std::string XdgDocumentsFolder(const std::string& home)
{
    std::string configHome;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        configHome = xdg;
    else
        configHome = home + "/.config";
    std::ifstream dirs(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::string found;
    // Reads to the end of the file, so the last matching line decides, even when its value is
    // unusable and clears an earlier good one.
    while (std::getline(dirs, line))
    {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            // A backslash is dropped and the character after it is taken literally; a lone
            // backslash at the end is kept.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // The test on the sixth character keeps names such as $HOMEPAGE from matching. With home
        // "/home/u", "$HOME/Docs" becomes "/home/u" plus "/Docs".
        if (unescaped.compare(0, 5, "$HOME") == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            unescaped = home + unescaped.substr(5);
        found = unescaped.size() > 0 && unescaped[0] == '/' ? unescaped : std::string();
    }
    return found;
}

} // namespace

// Sets the folder only on success and does not check that it exists; a configured XDG folder is
// preferred to "Documents" under the home folder.
std::error_code FindDocumentsFolder(std::filesystem::path& folder)
{
    std::string home = HomeFolder();
    if (home.empty())
        return std::error_code(kNoHomeStatus, ErrorCategory());
    std::string documents = XdgDocumentsFolder(home);
    folder = documents.empty() ? std::filesystem::path(home) / "Documents"
                               : std::filesystem::path(documents);
    return {};
}

namespace
{

// One level: made here, made by someone else, or failed. A level that exists when mkdir
// looks but is gone when stat looks (a run that just removed its temporary directory) is
// tried again.
std::error_code CreateLevel(const std::filesystem::path& level, bool& created)
{
    created = false;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // mkdir comes before any look at the path, so two processes cannot both believe they made
        // the level: exactly one of them gets 0. The mode 0777 is narrowed by the umask.
        if (::mkdir(level.c_str(), 0777) == 0)
        {
            created = true;
            return {};
        }
        // Copied at once, because later calls may change errno.
        const int error = errno;
        if (error != EEXIST)
            return std::error_code(error, ErrorCategory());
        struct stat info
        {
        };
        // stat follows links, so a link to a directory counts as an existing level. A link whose
        // target is missing gives EEXIST and then ENOENT on every attempt, and ends in EEXIST
        // after the 100 tries.
        if (::stat(level.c_str(), &info) == 0)
        {
            if (S_ISDIR(info.st_mode))
                return {};
            // A file in the way: the path does not lead through a directory.
            return std::error_code(ENOTDIR, ErrorCategory());
        }
        if (errno != ENOENT)
            return std::error_code(errno, ErrorCategory());
    }
    return std::error_code(EEXIST, ErrorCategory());
}

} // namespace

// Level by level, so that a level another process creates (or removes) at the same moment
// is no error: only the call whose mkdir made `directory` itself sets `created`.
std::error_code CreateDirectoryTree(const std::filesystem::path& directory, bool& created)
{
    created = false;
    // For "/a/b" the level starts as "/" and grows to "/a" and "/a/b". For a relative path it
    // starts empty, so the levels are resolved from the current directory.
    std::filesystem::path level = directory.root_path();
    for (const std::filesystem::path& part : directory.relative_path())
    {
        if (part.empty()) // after a trailing separator
            continue;
        level /= part;
        // CreateLevel resets the flag on entry, so after the loop it describes the last level
        // alone: with "/a" new and "/a/b" already there, it ends false. Levels made before a
        // failure are left in place.
        if (const std::error_code error = CreateLevel(level, created))
            return error;
    }
    return {};
}

std::string ComputerName()
{
    char name[256] = {};
    // One byte is held back from the zero-filled array, so the name stays terminated even if
    // gethostname cuts it without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    std::size_t length = std::strlen(name);
    // A name over 15 characters gives the empty text rather than a shortened name that could match
    // another machine's.
    return length <= 15 ? std::string(name, length) : std::string();
}

// Looks up the effective user in the password database, not in the environment. A missing entry, a
// failed lookup or a name over 50 characters gives the empty text.
std::string UserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return {};
    std::size_t length = std::strlen(found->pw_name);
    return length <= 50 ? std::string(found->pw_name, length) : std::string();
}

std::string OperatingSystemText()
{
    utsname name{};
    if (::uname(&name) != 0)
        return "unknown";
    return std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
}

std::error_code LocalTime(std::time_t time, std::tm& local) noexcept
{
    // localtime_r returns null when the year does not fit in tm_year; this is reported as
    // EOVERFLOW without consulting errno.
    if (::localtime_r(&time, &local))
        return {};
    return std::error_code(EOVERFLOW, ErrorCategory());
}

std::size_t FormatTimeInCLocale(char* buffer, std::size_t size, const char* format,
                                const std::tm& time) noexcept
{
    // Created on the first call and kept for the life of the process; initialization of a local
    // static is thread-safe. If it fails, the current locale is used instead. A result of 0 means
    // that the text did not fit or was empty.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0))
        return std::strftime(buffer, size, format, &time);
    return ::strftime_l(buffer, size, format, &time, cLocale);
}

std::error_code CopyFileInto(std::string_view source, std::string_view destinationDir,
                             std::string& destination)
{
    std::filesystem::path sourcePath = PathFromNarrow(source);
    std::filesystem::path target = PathFromNarrow(destinationDir) / sourcePath.filename();
    std::error_code error;
    std::filesystem::copy_file(sourcePath, target,
                               std::filesystem::copy_options::overwrite_existing, error);
    // The number is kept but put in this layer's category, so callers can compare it with the
    // other errors. The destination text is changed only after a successful copy.
    if (error)
        return std::error_code(error.value(), ErrorCategory());
    destination = NarrowFromPath(target);
    return {};
}

} // namespace testreport::platform

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace testreport::platform
{

namespace
{

// Must run directly after the failed call, before anything else can change errno. An errno of 0
// becomes EIO, because an error_code of 0 would read as success.
std::error_code LastError() noexcept
{
    return std::error_code(errno != 0 ? errno : EIO, ErrorCategory());
}

} // namespace

AppendOnlyFile::~AppendOnlyFile()
{
    Close();
}

std::error_code AppendOnlyFile::Open(const std::string& path) noexcept
{
    Close();
    // O_APPEND moves to the current end of file with each write, so writers sharing the file do
    // not overwrite each other's text. O_CLOEXEC keeps the descriptor out of programs started with
    // exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return LastError();
    m_Handle = fd;
    return {};
}

namespace
{

// Loops because write may accept only part of the data: of 10 bytes with 4 taken, the next round
// sends the remaining 6. An interrupted call is repeated. On failure, the part already written
// stays in the file.
std::error_code WriteAll(int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        errno = 0;
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 with data left is treated as a failure, since repeating it could loop
        // forever; the cleared errno then makes LastError report EIO.
        if (written <= 0)
            return LastError();
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace

std::error_code AppendOnlyFile::Append(std::string_view text) noexcept
{
    if (m_Handle == kNoHandle)
        return std::error_code(EBADF, ErrorCategory());
    return WriteAll(static_cast<int>(m_Handle), text.data(), text.size());
}

// Unlike Open, O_EXCL refuses any entry already at the name, a dangling link included, with
// EEXIST, which is what AlreadyExistsError() holds.
std::error_code AppendOnlyFile::CreateNew(const std::string& path) noexcept
{
    Close();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return LastError();
    m_Handle = fd;
    return {};
}

namespace
{

std::error_code SyncDescriptor(int fd) noexcept
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result != 0 ? LastError() : std::error_code();
}

} // namespace

std::error_code AppendOnlyFile::Sync() noexcept
{
    if (m_Handle == kNoHandle)
        return std::error_code(EBADF, ErrorCategory());
    return SyncDescriptor(static_cast<int>(m_Handle));
}

void AppendOnlyFile::Close() noexcept
{
    if (m_Handle != kNoHandle)
        ::close(static_cast<int>(m_Handle));
    // Marking the object closed makes a second Close harmless and keeps a reused descriptor number
    // from being closed by mistake.
    m_Handle = kNoHandle;
}

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

std::error_code ReadOnlyFile::Open(const std::string& path) noexcept
{
    Close();
    // O_NONBLOCK: a FIFO put in the file's place must not block the open; it is refused
    // below as every entry but a regular file is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    struct stat info
    {
    };
    // The check is made on the open descriptor, not on the path, so the entry checked is the very
    // one that will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        const std::error_code error =
            S_ISREG(info.st_mode) ? LastError() : std::error_code(EINVAL, ErrorCategory());
        ::close(fd);
        return error;
    }
    m_Handle = fd;
    // The size at the time of opening; it does not follow later growth of the file.
    m_Size = static_cast<std::uint64_t>(info.st_size);
    return {};
}

// Makes one successful read at most and may deliver fewer bytes than asked, so callers that need
// more must call again with a higher offset. Success with got at 0 means end of file when size is
// not 0. pread leaves the file position alone, so reads do not depend on their order.
std::error_code ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                                     std::size_t& got) noexcept
{
    got = 0;
    if (m_Handle == kNoHandle)
        return std::error_code(EBADF, ErrorCategory());
    for (;;)
    {
        errno = 0;
        const ssize_t read =
            ::pread(static_cast<int>(m_Handle), buffer, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return LastError();
        got = static_cast<std::size_t>(read);
        return {};
    }
}

void ReadOnlyFile::Close() noexcept
{
    if (m_Handle != kNoHandle)
        ::close(static_cast<int>(m_Handle));
    m_Handle = kNoHandle;
    m_Size = 0;
}

FileLock::~FileLock()
{
    Unlock();
}

// Never waits: if another open of the file holds the lock, the result is EWOULDBLOCK, the value of
// LockHeldError(). This holds within one process too, since flock belongs to the open file.
// Without create, a missing file gives ENOENT, as FileMissingError() does. Existing content is not
// truncated.
std::error_code FileLock::TryLock(const std::string& path, bool create) noexcept
{
    Unlock();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0)
        return LastError();
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        // Taken before close, which may overwrite errno.
        const std::error_code error = LastError();
        ::close(fd);
        return error;
    }
    m_Handle = fd;
    return {};
}

// Writing starts at offset 0 after TryLock and continues from there on later calls; old bytes
// beyond the new text remain.
std::error_code FileLock::Write(std::string_view text) noexcept
{
    if (m_Handle == kNoHandle)
        return std::error_code(EBADF, ErrorCategory());
    return WriteAll(static_cast<int>(m_Handle), text.data(), text.size());
}

void FileLock::Unlock() noexcept
{
    // Closing the descriptor drops the lock.
    if (m_Handle != kNoHandle)
        ::close(static_cast<int>(m_Handle));
    m_Handle = kNoHandle;
}

std::error_code LockHeldError() noexcept
{
    return std::error_code(EWOULDBLOCK, ErrorCategory());
}

std::error_code FileMissingError() noexcept
{
    return std::error_code(ENOENT, ErrorCategory());
}

// stat follows links, so the size is that of the target. On failure the size argument is left
// unchanged.
std::error_code FileSizeOf(const char* path, std::int64_t& size) noexcept
{
    struct stat info
    {
    };
    if (::stat(path ? path : "", &info) != 0)
        return LastError();
    size = static_cast<std::int64_t>(info.st_size);
    return {};
}

EntryKind KindOf(const std::string& path) noexcept
{
    struct stat info
    {
    };
    // lstat looks at the entry itself, so links are reported as links. ENOTDIR means that a parent
    // is no directory and nothing can exist at the path; other failures, such as a denied search,
    // leave the answer open and give Other.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
    if (S_ISLNK(info.st_mode))
        return EntryKind::Link;
    if (S_ISREG(info.st_mode))
        return EntryKind::File;
    if (S_ISDIR(info.st_mode))
        return EntryKind::Directory;
    return EntryKind::Other;
}

namespace
{

// fsync of what the path names, opened without following a link.
std::error_code SyncPath(const std::string& path, int flags) noexcept
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return LastError();
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    // Saved before close so that the fsync failure is the one reported.
    const std::error_code error = result != 0 ? LastError() : std::error_code();
    ::close(fd);
    return error;
}

} // namespace

std::error_code SyncFile(const std::string& path) noexcept
{
    return SyncPath(path, O_RDONLY);
}

// Syncing a directory makes the entries created, renamed or removed in it durable; syncing a file
// alone does not promise that.
std::error_code SyncDirectory(const std::string& path) noexcept
{
    return SyncPath(path, O_RDONLY | O_DIRECTORY);
}

// rename swaps the name in one step, so readers see either the old file or the new one. Both paths
// must be on the same file system, otherwise it fails with EXDEV.
std::error_code ReplaceFile(const std::string& from, const std::string& to) noexcept
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return LastError();
    return {};
}

NewFile::~NewFile()
{
    Close();
}

// The text flag is ignored because POSIX files have no line-end translation. Both counters restart
// here since they measure the new file.
std::error_code NewFile::Create(const std::string& path, bool) noexcept
{
    Close();
    m_Written = 0;
    m_HandedOver = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return LastError();
    m_Handle = fd;
    return {};
}

std::error_code NewFile::Write(const char* data, std::size_t size) noexcept
{
    if (m_Handle == kNoHandle)
        return std::error_code(EBADF, ErrorCategory());
    const int fd = static_cast<int>(m_Handle);
    if (const std::error_code error = WriteAll(fd, data, size))
        return error;
    // Counted only after WriteAll has written the whole block.
    m_Written += size;
#ifdef SYNC_FILE_RANGE_WRITE
    // Starts the write-back of every whole 8 MiB written since the last start, without
    // waiting for it; a failure here shows again at Sync.
    constexpr std::uint64_t kHandOver = 8u << 20;
    // With writes of 3 MiB the totals are 3, 6 and 9; the third passes 8 and hands over bytes 0 to
    // 9 MiB. The next start comes at 18 MiB. This only spreads the disk work; Sync is still needed
    // for durability.
    if (m_Written - m_HandedOver >= kHandOver)
    {
        ::sync_file_range(fd, static_cast<off_t>(m_HandedOver),
                          static_cast<off_t>(m_Written - m_HandedOver), SYNC_FILE_RANGE_WRITE);
        m_HandedOver = m_Written;
    }
#endif
    return {};
}

std::error_code NewFile::Sync() noexcept
{
    if (m_Handle == kNoHandle)
        return std::error_code(EBADF, ErrorCategory());
    return SyncDescriptor(static_cast<int>(m_Handle));
}

// close can report a write error that was delayed until now, so callers who care must call this
// themselves: the destructor discards the result. The handle is cleared first, so a failed close
// is not repeated.
std::error_code NewFile::Close() noexcept
{
    if (m_Handle == kNoHandle)
        return {};
    const int fd = static_cast<int>(m_Handle);
    m_Handle = kNoHandle;
    return ::close(fd) != 0 ? LastError() : std::error_code();
}

// Syncs only what the stream has already passed to the system; text still in the stdio buffer must
// be flushed by the caller first. A null stream gives EBADF.
std::error_code SyncStream(std::FILE* file) noexcept
{
    const int fd = file ? ::fileno(file) : -1;
    if (fd < 0)
        return std::error_code(EBADF, ErrorCategory());
    return SyncDescriptor(fd);
}

// unlink removes a link itself and leaves its target; open descriptors to the file stay usable
// until closed.
std::error_code RemoveFile(const std::string& path) noexcept
{
    if (::unlink(path.c_str()) != 0)
        return LastError();
    return {};
}

} // namespace testreport::platform
