// The message path: CTestLog::Write, narrow and wide, against its floor, a plain loop that
// fputs + fflushes the same finished lines to one file. Each round writes a batch through
// both, in alternating order, so that both see the same state of the machine.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace
{

// Times the same batch of messages through the library and through plain stdio. MessagePath first
// gets the finished lines from a record of their own, then alternates LibraryRound and FloorRound,
// both starting at the same sample. Only the library's seconds become the iteration time; the
// floor's appear in the counters. Once both files are closed, SameLines checks that the two sides
// wrote the same bytes.
constexpr std::size_t kLinesPerRound = 256;

// Fails the run when a line cannot be written; the floor checks what Write checks.
double FloorRound(std::FILE* file, const std::vector<std::string>& lines, std::size_t first)
{
    const bench::Clock::time_point start = bench::Clock::now();
    std::size_t index = first % lines.size();
    for (std::size_t i = 0; i < kLinesPerRound; ++i)
    {
        // fputs may leave the line in the stream's buffer; flushing after each one makes every
        // line pay for its own write.
        if (std::fputs(lines[index].c_str(), file) == EOF || std::fflush(file) == EOF)
            throw std::runtime_error("the floor could not write its file");
        if (++index == lines.size())
            index = 0;
    }
    return bench::SecondsSince(start);
}

// WriteSamples wraps its index as FloorRound does, so equal values of first select the same
// messages on both sides.
double LibraryRound(CTestLog& record, std::size_t first, bool wide)
{
    const bench::Clock::time_point start = bench::Clock::now();
    bench::WriteSamples(record, first, kLinesPerRound, wide);
    return bench::SecondsSince(start);
}

// The fragment after its head must hold exactly what the floor wrote.
bool SameLines(const std::string& fragmentPath, const std::string& floorPath)
{
    const std::string fragment = testsupport::ReadFileBytes(fragmentPath);
    const std::size_t headEnd = fragment.find('\n');
    // Without the npos check, headEnd + 1 would wrap to 0 and a fragment with no line break would
    // be compared from its start.
    return headEnd != std::string::npos &&
           fragment.compare(headEnd + 1, std::string::npos,
                            testsupport::ReadFileBytes(floorPath)) == 0;
}

// The framework may call this several times while it settles the iteration count; each call builds
// its own suite and files.
void MessagePath(benchmark::State& state, bool wide)
{
    try
    {
        const std::unique_ptr<CTestSuiteLog> suite = bench::NewSuite("Message path");
        const std::vector<std::string> lines = bench::FinishedLines(*suite, wide);
        // A second record, so that the lines written for FinishedLines stay out of the fragment
        // compared at the end.
        suite->AddTestLog("Messages");
        CTestLog& record = *suite->CurrentTestLog();
        // Written before the loop: the head is not timed, and SameLines skips exactly one line for
        // it.
        record.GenerateTempHeader();
        // Lying in the suite's log directory, the floor file is deleted along with it.
        const std::string floorPath = (bench::LogDirectory(*suite) / "floor.html").string();
        std::FILE* floor = std::fopen(floorPath.c_str(), "a");
        if (!floor)
            throw std::runtime_error("the floor could not open its file");

        double libraryTotal = 0;
        double floorTotal = 0;
        std::size_t rounds = 0;
        for (auto _ : state)
        {
            // Round 3 starts at message 768, which is sample 0 again, as 256 is a multiple of the
            // 8 samples.
            const std::size_t first = rounds * kLinesPerRound;
            double librarySeconds;
            if (rounds % 2 == 0)
            {
                librarySeconds = LibraryRound(record, first, wide);
                floorTotal += FloorRound(floor, lines, first);
            }
            else
            {
                floorTotal += FloorRound(floor, lines, first);
                librarySeconds = LibraryRound(record, first, wide);
            }
            libraryTotal += librarySeconds;
            state.SetIterationTime(librarySeconds);
            ++rounds;
        }
        // Both files must be closed before SameLines reads them.
        std::fclose(floor);
        record.Close();

        const double lineCount = static_cast<double>(rounds * kLinesPerRound);
        // Seconds per line times 1e9: 0.000512 s for one round of 256 lines gives 2000 ns.
        state.counters["library_ns"] = libraryTotal / lineCount * 1e9;
        state.counters["floor_ns"] = floorTotal / lineCount * 1e9;
        state.counters["ratio"] = libraryTotal / floorTotal;
        state.SetItemsProcessed(static_cast<std::int64_t>(lineCount));
        if (!SameLines(record.TestFileName(), floorPath))
            state.SkipWithError("the library's fragment differs from the floor's lines");
        bench::RemoveLogDirectory(*suite);
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

void BM_WriteNarrow(benchmark::State& state)
{
    MessagePath(state, false);
}

void BM_WriteWide(benchmark::State& state)
{
    MessagePath(state, true);
}

} // namespace

BENCHMARK(BM_WriteNarrow)->UseManualTime()->MinTime(0.3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteWide)->UseManualTime()->MinTime(0.3)->Unit(benchmark::kMicrosecond);
