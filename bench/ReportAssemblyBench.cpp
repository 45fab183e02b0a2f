// The report assembly: CreateReportFile against its floor, which opens the same fragment
// files, copies each in 64 KiB reads into one output file, syncs and closes it. The fragments are
// written once per size through the library and stay in the page cache; each round runs
// the floor and the library in alternating order.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{

constexpr std::size_t kBlockSize = 64 * 1024;

struct ReportFixture
{
    std::unique_ptr<CTestSuiteLog> suite;
    std::vector<std::string> fragments;
    std::string floorPath;
    std::string reportPath;
    std::vector<char> block;
    std::vector<char> outBuffer;
};

// Each side's output of the round before is deleted first, untimed: truncating a file
// whose pages are still being written back waits for the disk, and which side would meet
// that wait depends on the order, not on the code.
double FloorCopy(ReportFixture& fixture)
{
    std::filesystem::remove(fixture.floorPath);
    const bench::Clock::time_point start = bench::Clock::now();
    std::FILE* out = std::fopen(fixture.floorPath.c_str(), "wb");
    // The buffer is given explicitly: without one, the C runtime may choose its own size.
    if (!out || std::setvbuf(out, fixture.outBuffer.data(), _IOFBF, kBlockSize) != 0)
        throw std::runtime_error("the floor could not open its output");
    char* const block = fixture.block.data();
    for (const std::string& path : fixture.fragments)
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in || std::setvbuf(in, nullptr, _IONBF, 0) != 0)
            throw std::runtime_error("the floor could not open a fragment");
        std::size_t read;
        do
        {
            read = std::fread(block, 1, kBlockSize, in);
            if (read != 0 && std::fwrite(block, 1, read, out) != read)
                throw std::runtime_error("the floor could not write its output");
        } while (read == kBlockSize);
        const bool failed = std::ferror(in) != 0;
        std::fclose(in);
        if (failed)
            throw std::runtime_error("the floor could not read a fragment");
    }
    // Durable as the report is: on the device before the floor returns.
    if (std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0)
        throw std::runtime_error("the floor could not sync its output");
    if (std::fclose(out) != 0)
        throw std::runtime_error("the floor could not close its output");
    return bench::SecondsSince(start);
}

double LibraryReport(ReportFixture& fixture)
{
    std::filesystem::remove(fixture.reportPath);
    const bench::Clock::time_point start = bench::Clock::now();
    fixture.suite->CreateReportFile();
    return bench::SecondsSince(start);
}

std::unique_ptr<ReportFixture> MakeFixture(std::size_t records, std::size_t lines)
{
    auto fixture = std::make_unique<ReportFixture>();
    fixture->suite = bench::NewSuite("Report assembly");
    CTestSuiteLog& suite = *fixture->suite;
    fixture->fragments = bench::AddFinishedTests(suite, records, lines);
    fixture->floorPath = (bench::LogDirectory(suite) / "floor.html").string();
    fixture->reportPath =
        (bench::LogDirectory(suite) / (std::string(suite.GetLogFileName()) + ".html")).string();
    fixture->block.resize(kBlockSize);
    fixture->outBuffer.resize(kBlockSize);
    // Warm the cache for both sides.
    FloorCopy(*fixture);
    LibraryReport(*fixture);
    return fixture;
}

// Fragments are written once per size and kept for the process's life.
ReportFixture& FixtureFor(std::size_t records, std::size_t lines)
{
    static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<ReportFixture>> cache;
    std::unique_ptr<ReportFixture>& slot = cache[{records, lines}];
    if (!slot)
        slot = MakeFixture(records, lines);
    return *slot;
}

// Arguments: records, message lines per record.
void BM_CreateReportFile(benchmark::State& state)
{
    try
    {
        ReportFixture& fixture = FixtureFor(static_cast<std::size_t>(state.range(0)),
                                            static_cast<std::size_t>(state.range(1)));
        static std::size_t rounds = 0;
        double libraryTotal = 0;
        double floorTotal = 0;
        for (auto _ : state)
        {
            double librarySeconds;
            if (rounds++ % 2 == 0)
            {
                librarySeconds = LibraryReport(fixture);
                floorTotal += FloorCopy(fixture);
            }
            else
            {
                floorTotal += FloorCopy(fixture);
                librarySeconds = LibraryReport(fixture);
            }
            libraryTotal += librarySeconds;
            state.SetIterationTime(librarySeconds);
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["library_ms"] = libraryTotal / iterations * 1e3;
        state.counters["floor_ms"] = floorTotal / iterations * 1e3;
        state.counters["ratio"] = libraryTotal / floorTotal;
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

// Growth from the small to the large record count, measured in the same rounds so that a
// drift of the machine's speed during the run cancels out. The small suite is assembled
// kSmallPerRound times per round, so that both sizes take a similar share of the round.
constexpr int kSmallPerRound = 3;

// Arguments: the small and the large record count, message lines per record.
void BM_CreateReportFileGrowth(benchmark::State& state)
{
    try
    {
        const auto lines = static_cast<std::size_t>(state.range(2));
        ReportFixture& small = FixtureFor(static_cast<std::size_t>(state.range(0)), lines);
        ReportFixture& large = FixtureFor(static_cast<std::size_t>(state.range(1)), lines);
        static std::size_t rounds = 0;
        double library[2] = {0, 0};
        double floor[2] = {0, 0};
        for (auto _ : state)
        {
            const bool smallFirst = rounds++ % 2 == 0;
            double roundSeconds = 0;
            for (int part = 0; part < 2; ++part)
            {
                const bool isSmall = (part == 0) == smallFirst;
                ReportFixture& fixture = isSmall ? small : large;
                for (int i = 0; i < (isSmall ? kSmallPerRound : 1); ++i)
                {
                    const double librarySeconds = LibraryReport(fixture);
                    library[isSmall ? 0 : 1] += librarySeconds;
                    floor[isSmall ? 0 : 1] += FloorCopy(fixture);
                    roundSeconds += librarySeconds;
                }
            }
            state.SetIterationTime(roundSeconds);
        }
        const double libraryGrowth = library[1] / (library[0] / kSmallPerRound);
        const double floorGrowth = floor[1] / (floor[0] / kSmallPerRound);
        state.counters["library_growth"] = libraryGrowth;
        state.counters["floor_growth"] = floorGrowth;
        state.counters["ratio"] = libraryGrowth / floorGrowth;
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

} // namespace

BENCHMARK(BM_CreateReportFile)
    ->ArgNames({"records", "lines"})
    ->Args({10000, 100})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateReportFile)
    ->ArgNames({"records", "lines"})
    ->Args({100000, 10})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CreateReportFileGrowth)
    ->ArgNames({"small", "large", "lines"})
    ->Args({10000, 100000, 10})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
