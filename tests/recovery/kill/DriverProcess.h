// The crash driver as a child process: started with pipes on its standard input and output,
// read line by line, told to go on, and killed the hard way (SIGKILL on POSIX,
// TerminateProcess on Windows).
#pragma once

#include <string>
#include <vector>

namespace killtest
{

class DriverProcess
{
public:
    DriverProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // The next line without its line end; false at the end of the output.
    bool ReadLine(std::string& line);
    // Lets the driver go on from a point.
    void GoOn();
    // Kills the driver at once, as the system kills a process (no clean-up of any kind).
    void Kill();
    // Waits for the end; true when the driver ended by itself with exit code 0.
    bool Wait();

private:
    struct Impl;
    Impl* m_Impl;
    std::string m_Pending;
};

// The crash driver beside the running test program.
std::string DriverPath();

// A busy wait of about `microseconds`.
void SpinFor(unsigned microseconds);

} // namespace killtest
