// The crash driver as a Windows child process, killed with TerminateProcess.
#include "DriverProcess.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace killtest
{

// Runs the driver as a child process whose standard input and output are pipes held by this side.
// The constructor starts it. ReadLine then hands out its output line by line, buffering the
// surplus in m_Pending, and GoOn sends it one byte. Kill and Wait share the waited flag: once Wait
// has seen the end, the exit result is kept and Kill does nothing.
struct DriverProcess::Impl
{
    HANDLE process = nullptr;
    HANDLE input = nullptr;  // the driver's standard input
    HANDLE output = nullptr; // its standard output
    bool waited = false;
    bool cleanExit = false;
};

namespace
{

std::wstring Widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end()); // paths and arguments here are ASCII
}

} // namespace

DriverProcess::DriverProcess(const std::string& program, const std::vector<std::string>& arguments)
    : m_Impl(new Impl)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    // Both pipes are created inheritable, then this side's two ends are taken out of inheritance,
    // so that the child gets its own ends and no copies of ours.
    if (!::CreatePipe(&childInput, &m_Impl->input, &inherit, 0) ||
        !::CreatePipe(&m_Impl->output, &childOutput, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(m_Impl->input, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(m_Impl->output, HANDLE_FLAG_INHERIT, 0);

    // Kept in a std::wstring of its own because CreateProcessW may write into the command line
    // buffer. Quotes keep a path or argument with blanks in one piece.
    std::wstring commandLine = L"\"" + Widened(program) + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" \"" + Widened(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // Under an emulator a start can fail now and then when the machine is busy: try again.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt)
    {
        if (attempt)
            ::Sleep(200);
        started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &info);
        // Read at once, since a later system call may overwrite the thread's last error.
        error = started ? 0 : ::GetLastError();
    }
    ::CloseHandle(childInput);
    ::CloseHandle(childOutput);
    // With the child's ends closed here, this process holds no write end of the output pipe, so
    // ReadFile fails once the child is gone instead of blocking.
    if (!started)
        throw std::runtime_error("CreateProcess failed with error " + std::to_string(error));
    ::CloseHandle(info.hThread);
    m_Impl->process = info.hProcess;
}

DriverProcess::~DriverProcess()
{
    // Kill comes first because Wait has no time limit and a driver waiting for input would not end
    // by itself.
    Kill();
    Wait();
    ::CloseHandle(m_Impl->input);
    ::CloseHandle(m_Impl->output);
    ::CloseHandle(m_Impl->process);
    delete m_Impl;
}

bool DriverProcess::ReadLine(std::string& line)
{
    for (;;)
    {
        // One read may bring several lines or part of one: "a\r\nb" gives "a" now and leaves "b"
        // pending until its line end arrives.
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
        DWORD got = 0;
        if (!::ReadFile(m_Impl->output, buffer, sizeof buffer, &got, nullptr) || got == 0)
            return false;
        m_Pending.append(buffer, got);
    }
}

void DriverProcess::GoOn()
{
    const char go = 'g';
    DWORD written = 0;
    ::WriteFile(m_Impl->input, &go, 1, &written, nullptr);
}

void DriverProcess::Kill()
{
    if (!m_Impl->waited)
        ::TerminateProcess(m_Impl->process, 9);
}

bool DriverProcess::Wait()
{
    if (!m_Impl->waited)
    {
        ::WaitForSingleObject(m_Impl->process, INFINITE);
        // Starts as a failure, so an exit code that cannot be read does not count as clean.
        DWORD code = 1;
        ::GetExitCodeProcess(m_Impl->process, &code);
        m_Impl->waited = true;
        m_Impl->cleanExit = code == 0;
    }
    return m_Impl->cleanExit;
}

std::string DriverPath()
{
    wchar_t self[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    // Keeps the folder with its separator: C:\t\kill.exe gives C:\t\crash_driver.exe.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"crash_driver.exe";
    return std::string(path.begin(), path.end());
}

void SpinFor(unsigned microseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

} // namespace killtest
