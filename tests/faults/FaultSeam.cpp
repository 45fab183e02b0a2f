// The interposed C library functions of the fault seam and their fault plan.
#include "faults/FaultSeam.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace faultseam
{

namespace
{

// Count is the last enumerator, so its value, 14, is the number of real entries. It sizes both the
// counters and the name table.
constexpr std::size_t kCalls = static_cast<std::size_t>(Call::Count);

// Plain data only: the interposed functions may run before any constructor of this file.
std::atomic<bool> g_Armed{false};
// The default plan names Call::Count, which no interposed function passes, so it counts calls
// without failing one.
Plan g_Plan;
std::atomic<unsigned> g_Counts[kCalls];
std::atomic<unsigned> g_Injected{0};
Call g_LastFault = Call::Count;
// The phase and the log are pointers so that they need no constructor. They are created on first
// use and never deleted, so calls made during program exit can still reach them.
std::string* g_Phase = nullptr;
std::vector<CountedCall>* g_Log = nullptr;

// Counts the call and tells whether it is to fail; sets errno when it is.
bool ShouldFail(Call call)
{
    if (!g_Armed.load())
        return false;
    const unsigned n = ++g_Counts[static_cast<std::size_t>(call)];
    if (g_Log)
        g_Log->push_back({call, g_Phase ? *g_Phase : std::string()});
    // With nth 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless the plan is
    // persistent, in which case it and the later ones fail too.
    if (g_Plan.call != call || n < g_Plan.nth || (!g_Plan.persistent && n != g_Plan.nth))
        return false;
    ++g_Injected;
    g_LastFault = call;
    // Set last, after the log entry, because the allocation there could change errno.
    errno = g_Plan.error;
    return true;
}

template <class Function>
Function Real(const char* name)
{
    // RTLD_NEXT starts the search after this object. A plain lookup could return the interposed
    // function itself, which would then call itself without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The static keeps the lookup to one per function. Each function places it before ShouldFail, so
// dlsym cannot disturb the injected errno.
#define FAULTSEAM_REAL(name) static const auto real = faultseam::Real<decltype(&::name)>(#name)

} // namespace

const char* NameOf(Call call)
{
    // Indexed by the enumerator's value, so the order must follow Call exactly.
    static const char* const names[kCalls] = {"fopen", "fputs",    "fflush", "fclose",    "write",
                                              "read",  "mkdir",    "remove", "fdopendir", "readdir",
                                              "open",  "sendfile", "close",  "fsync"};
    return call < Call::Count ? names[static_cast<std::size_t>(call)] : "none";
}

void Arm(const Plan& plan)
{
    // Disarmed first and armed again last, so that no call is counted against a half-reset state.
    g_Armed = false;
    for (auto& count : g_Counts)
        count = 0;
    g_Injected = 0;
    g_LastFault = Call::Count;
    g_Plan = plan;
    if (!g_Log)
        g_Log = new std::vector<CountedCall>();
    if (!g_Phase)
        g_Phase = new std::string();
    g_Log->clear();
    g_Phase->clear();
    g_Armed = true;
}

void Disarm()
{
    // Only the flag changes; the counts, the last fault and the log stay readable until the next
    // Arm.
    g_Armed = false;
}

unsigned Calls(Call call)
{
    // The argument must be a real entry: Call::Count would index one past the end.
    return g_Counts[static_cast<std::size_t>(call)];
}

unsigned FaultsInjected()
{
    return g_Injected;
}

Call LastFaultCall()
{
    return g_LastFault;
}

void SetPhase(const std::string& phase)
{
    // Counting is paused while the label is replaced, then put back as it was, so setting a phase
    // does not arm a disarmed seam.
    const bool armed = g_Armed.exchange(false);
    if (!g_Phase)
        g_Phase = new std::string();
    *g_Phase = phase;
    g_Armed = armed;
}

const std::vector<CountedCall>& CallLog()
{
    // Returned before the first Arm, when there is no log yet. Otherwise the caller gets the live
    // log, which grows with counted calls and is emptied by Arm.
    static const std::vector<CountedCall> none;
    return g_Log ? *g_Log : none;
}

// Pauses can nest: the inner one saves false and restores false, and the outer one brings back the
// original state.
Paused::Paused() : m_WasArmed(g_Armed.exchange(false))
{
}

Paused::~Paused()
{
    // Writes back the saved state even if Arm or Disarm ran in between.
    g_Armed = m_WasArmed;
}

} // namespace faultseam

using faultseam::Call;
using faultseam::ShouldFail;

// Visible from the program, so that the libraries it loads bind to these definitions.
#define FAULTSEAM_EXPORT __attribute__((visibility("default")))

extern "C"
{

    FAULTSEAM_EXPORT FILE* fopen(const char* path, const char* mode)
    {
        FAULTSEAM_REAL(fopen);
        return ShouldFail(Call::Fopen) ? nullptr : real(path, mode);
    }

    FAULTSEAM_EXPORT FILE* fopen64(const char* path, const char* mode)
    {
        FAULTSEAM_REAL(fopen64);
        // Shares its counter with fopen: one call of each makes a count of 2.
        return ShouldFail(Call::Fopen) ? nullptr : real(path, mode);
    }

    // A failed write leaves the stream's error indicator set, as a real one does.
    FAULTSEAM_EXPORT int fputs(const char* text, FILE* stream)
    {
        FAULTSEAM_REAL(fputs);
        if (ShouldFail(Call::Fputs))
        {
            stream->_flags |= _IO_ERR_SEEN;
            return EOF;
        }
        return real(text, stream);
    }

    FAULTSEAM_EXPORT int fflush(FILE* stream)
    {
        FAULTSEAM_REAL(fflush);
        // A null stream means flushing all output streams; that goes straight through, uncounted,
        // as there is no single stream to mark.
        if (stream && ShouldFail(Call::Fflush))
        {
            stream->_flags |= _IO_ERR_SEEN;
            return EOF;
        }
        return real(stream);
    }

    // A failing close still releases the stream, as POSIX has it.
    FAULTSEAM_EXPORT int fclose(FILE* stream)
    {
        FAULTSEAM_REAL(fclose);
        const bool fail = ShouldFail(Call::Fclose);
        // Saved because the real fclose may overwrite the injected errno.
        const int error = errno;
        const int result = real(stream);
        if (!fail)
            return result;
        errno = error;
        return EOF;
    }

    FAULTSEAM_EXPORT ssize_t write(int fd, const void* data, size_t size)
    {
        FAULTSEAM_REAL(write);
        return ShouldFail(Call::Write) ? -1 : real(fd, data, size);
    }

    FAULTSEAM_EXPORT ssize_t writev(int fd, const struct iovec* parts, int count)
    {
        FAULTSEAM_REAL(writev);
        // One call counts once, however many parts it carries.
        return ShouldFail(Call::Write) ? -1 : real(fd, parts, count);
    }

    FAULTSEAM_EXPORT ssize_t read(int fd, void* data, size_t size)
    {
        FAULTSEAM_REAL(read);
        return ShouldFail(Call::Read) ? -1 : real(fd, data, size);
    }

    FAULTSEAM_EXPORT int mkdir(const char* path, mode_t mode)
    {
        FAULTSEAM_REAL(mkdir);
        return ShouldFail(Call::Mkdir) ? -1 : real(path, mode);
    }

    FAULTSEAM_EXPORT int remove(const char* path)
    {
        FAULTSEAM_REAL(remove);
        return ShouldFail(Call::Remove) ? -1 : real(path);
    }

    FAULTSEAM_EXPORT DIR* fdopendir(int fd)
    {
        FAULTSEAM_REAL(fdopendir);
        // On an injected failure the descriptor is not taken over, so the caller still has to
        // close it.
        return ShouldFail(Call::OpenDir) ? nullptr : real(fd);
    }

    FAULTSEAM_EXPORT struct dirent* readdir(DIR* dir)
    {
        FAULTSEAM_REAL(readdir);
        // Null also marks the end of a directory; only errno tells the two apart, so a caller has
        // to clear it beforehand.
        return ShouldFail(Call::ReadDir) ? nullptr : real(dir);
    }

    FAULTSEAM_EXPORT int open(const char* path, int flags, ...)
    {
        FAULTSEAM_REAL(open);
        mode_t mode = 0;
        if (flags & (O_CREAT | O_TMPFILE))
        {
            va_list arguments;
            va_start(arguments, flags);
            mode = static_cast<mode_t>(va_arg(arguments, int));
            va_end(arguments);
        }
        // The mode is passed on in every case; it stays 0 when the flags ask for none.
        return ShouldFail(Call::Open) ? -1 : real(path, flags, mode);
    }

    FAULTSEAM_EXPORT ssize_t sendfile(int out, int in, off_t* offset, size_t count)
    {
        FAULTSEAM_REAL(sendfile);
        // The real call is skipped on a fault, so no bytes move and the offsets stay put.
        return ShouldFail(Call::SendFile) ? -1 : real(out, in, offset, count);
    }

    // A failing close still releases the descriptor, as on Linux.
    FAULTSEAM_EXPORT int close(int fd)
    {
        FAULTSEAM_REAL(close);
        const bool fail = ShouldFail(Call::Close);
        // Same order as in fclose: decide, save errno, really close, then report the failure.
        const int error = errno;
        const int result = real(fd);
        if (!fail)
            return result;
        errno = error;
        return -1;
    }

    FAULTSEAM_EXPORT int fsync(int fd)
    {
        FAULTSEAM_REAL(fsync);
        return ShouldFail(Call::Fsync) ? -1 : real(fd);
    }

} // extern "C"
