// A seam for the fault tests: the C library's file functions are interposed by this test
// program (its definitions come first in the symbol lookup of every library it loads, as a
// preloaded shim's would), so that the Nth call of each can be made to fail with a chosen
// errno. The shipped libraries are not changed. Not thread-safe to arm while other threads
// do file I/O.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace faultseam
{

// The functions a fault can be put on. One entry may stand for several C functions
// (fopen and fopen64; write and writev).
enum class Call
{
    Fopen,    // fopen, fopen64: fragment files, the report stream, the fragment reads
    Fputs,    // fputs: fragment head and message lines
    Fflush,   // fflush: after every line
    Fclose,   // fclose: fragment files, the report stream, the fragment reads
    Write,    // write, writev: the report stream's writes
    Read,     // read: the fragment reads
    Mkdir,    // mkdir: the directory tree
    Remove,   // remove: clean-up
    OpenDir,  // fdopendir: the directory walk
    ReadDir,  // readdir: the directory walk
    Open,     // open: the file copy
    SendFile, // sendfile: the file copy
    Close,    // close: the file copy, and descriptors that the directory walk lets go
    Fsync,    // fsync: the report's new file and its folder
    Count
};

const char* NameOf(Call call);

// What happens to the calls of one function: counted only, or failing at call `nth`
// (1-based) and, when persistent, at every later call too.
struct Plan
{
    Call call = Call::Count; // Count: no fault, calls are only counted
    unsigned nth = 0;
    bool persistent = false;
    int error = 0;
};

// Starts counting every call from zero and applies the plan.
void Arm(const Plan& plan);
// Stops counting and faulting.
void Disarm();

// Calls counted since Arm, per function.
unsigned Calls(Call call);
// Faults injected since Arm, and the call of the most recent one.
unsigned FaultsInjected();
Call LastFaultCall();

// A label for the calls that follow (what the suite is doing); one entry per counted call.
void SetPhase(const std::string& phase);
struct CountedCall
{
    Call call;
    std::string phase;
};
const std::vector<CountedCall>& CallLog();

// While it lives, calls are neither counted nor failed (the test's own file access).
class Paused
{
public:
    Paused();
    ~Paused();
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

private:
    bool m_WasArmed;
};

} // namespace faultseam
