// The crash driver as a POSIX child process, killed with SIGKILL.
#include "DriverProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killtest
{

struct DriverProcess::Impl
{
    pid_t pid = -1;
    int input = -1;  // the driver's standard input
    int output = -1; // its standard output
    // Set once the child has been waited for. From then on the system may give its pid to another
    // process, so Kill must not signal it.
    bool waited = false;
    // Kept so that a later Wait gives the same answer without calling waitpid again.
    bool cleanExit = false;
};

DriverProcess::DriverProcess(const std::string& program, const std::vector<std::string>& arguments)
    : m_Impl(new Impl)
{
    // A write to a driver that was killed must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        throw std::runtime_error("pipe failed");
    // Built before the fork, so the child has nothing to allocate between fork and execv. The
    // pointers borrow from program and arguments, which must stay unchanged until then.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
    {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[0]);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(fromChild[1]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent keeps one end of each pipe. Its copy of the child's output end is closed above,
    // as otherwise ReadLine would wait forever instead of seeing end of file after the child's
    // death.
    m_Impl->pid = pid;
    m_Impl->input = toChild[1];
    m_Impl->output = fromChild[0];
}

// Killing comes first, or Wait could block on a driver that waits for its next go-on byte. After
// an earlier Wait both calls do nothing more.
DriverProcess::~DriverProcess()
{
    Kill();
    Wait();
    if (m_Impl->input >= 0)
        ::close(m_Impl->input);
    if (m_Impl->output >= 0)
        ::close(m_Impl->output);
    delete m_Impl;
}

// One read may bring several lines or part of one, so the surplus stays in m_Pending for the next
// call. At end of file or on a read error the result is false, and an unfinished last line is not
// handed out.
bool DriverProcess::ReadLine(std::string& line)
{
    for (;;)
    {
        const std::size_t end = m_Pending.find('\n');
        if (end != std::string::npos)
        {
            line = m_Pending.substr(0, end);
            m_Pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        char buffer[4096];
        const ssize_t got = ::read(m_Impl->output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        m_Pending.append(buffer, static_cast<std::size_t>(got));
    }
}

void DriverProcess::GoOn()
{
    const char go = 'g';
    // A driver that died already cannot read it; that is no error here.
    [[maybe_unused]] const ssize_t written = ::write(m_Impl->input, &go, 1);
}

void DriverProcess::Kill()
{
    if (!m_Impl->waited)
        ::kill(m_Impl->pid, SIGKILL);
}

bool DriverProcess::Wait()
{
    if (!m_Impl->waited)
    {
        int status = 0;
        // A signal can interrupt the wait; without the retry the child would be marked as waited
        // for while still running.
        while (::waitpid(m_Impl->pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_Impl->waited = true;
        // A driver ended by SIGKILL did not exit by itself, so this is false, as it is for the 127
        // of a failed execv.
        m_Impl->cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return m_Impl->cleanExit;
}

std::string DriverPath()
{
    char self[4096];
    // readlink adds no terminating zero, so the path is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find the test program");
    std::string path(self, static_cast<std::size_t>(length));
    // The driver is expected beside the test program: "/out/tests" gives "/out/crash_driver".
    return path.substr(0, path.rfind('/') + 1) + "crash_driver";
}

// Polls the clock instead of sleeping, since a sleep may overrun by more than the short delays
// wanted here.
void SpinFor(unsigned microseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

} // namespace killtest
