// Shared pieces of the benchmarks: a scratch Documents folder, suite logs that never share a
// folder, the sample messages with the lines the library makes of them, and a stopwatch.
#pragma once

#include <testreport/TestSuiteLog.h>

#include "support/Sandbox.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench
{

// Points HOME at a fresh folder under the system's temporary folder (the tests' Documents
// sandbox), so that every suite log of the process writes there. RemoveScratch deletes it
// with everything in it and restores the environment.
void InitScratch();
void RemoveScratch() noexcept;
std::filesystem::path ScratchDir();

// A suite log with a log directory of its own (each call uses a new sub-path).
std::unique_ptr<CTestSuiteLog> NewSuite(const char* logName);
// Deletes the suite's log directory: its report, its fragments and any floor file in it.
void RemoveLogDirectory(const CTestSuiteLog& suite) noexcept;
std::filesystem::path LogDirectory(const CTestSuiteLog& suite);

// Messages as a test application writes them: short, mostly information, now and then a
// character that needs escaping, a non-ASCII character or a style.
struct SampleMessage
{
    TEST_STATUS status;
    const char* text;
    const char* style;
    const wchar_t* wideText; // the same text as UTF-16/32
    const wchar_t* wideStyle;
};
const std::vector<SampleMessage>& SampleMessages();

// Writes `count` messages, cycling through the samples from `first`, narrow or wide.
void WriteSamples(CTestLog& record, std::size_t first, std::size_t count, bool wide);

// Adds `records` closed records as a suite run leaves them: every one an actual test with a
// head and `lines` sample lines, one in seven failed with a counted failure (so that headers
// link onward). Returns their fragment files in order.
std::vector<std::string> AddFinishedTests(CTestSuiteLog& suite, std::size_t records,
                                          std::size_t lines);

// The finished line (with its "\n") that Write makes of each sample, taken from a record
// that the library writes once in `suite`.
std::vector<std::string> FinishedLines(CTestSuiteLog& suite, bool wide);

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace bench
