// Adding records: AddTestLog + Close for a small and a large suite, against creating and
// closing as many empty files in a fresh folder. What is compared is the growth from the
// small to the large count: the file system's own cost per new file grows with the
// folder, and the library's may grow no faster.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace
{

double LibraryRecords(std::size_t count)
{
    const std::unique_ptr<CTestSuiteLog> suite = bench::NewSuite("Registry");
    const bench::Clock::time_point start = bench::Clock::now();
    for (std::size_t i = 0; i < count; ++i)
    {
        suite->AddTestLog("Port voltages");
        suite->CurrentTestLog()->Close();
    }
    const double seconds = bench::SecondsSince(start);
    bench::RemoveLogDirectory(*suite);
    return seconds;
}

double FloorFiles(std::size_t count)
{
    static unsigned next = 0;
    const std::filesystem::path folder =
        bench::ScratchDir() / ("empty-files-" + std::to_string(++next));
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t i = 1; i <= count; ++i)
        paths.push_back((folder / ("Test." + std::to_string(i) + ".html")).string());

    const bench::Clock::time_point start = bench::Clock::now();
    for (const std::string& path : paths)
    {
        std::FILE* file = std::fopen(path.c_str(), "a");
        if (!file || std::fclose(file) != 0)
            throw std::runtime_error("the floor could not create " + path);
    }
    const double seconds = bench::SecondsSince(start);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return seconds;
}

// Arguments: the small and the large record count. One round per repetition.
void BM_AddTestLogGrowth(benchmark::State& state)
{
    try
    {
        const auto small = static_cast<std::size_t>(state.range(0));
        const auto large = static_cast<std::size_t>(state.range(1));
        static std::size_t rounds = 0;
        // The first files of the process pay for warming the directory caches; not timed.
        if (rounds == 0)
        {
            LibraryRecords(small);
            FloorFiles(small);
        }
        double library[2] = {0, 0};
        double floor[2] = {0, 0};
        for (auto _ : state)
        {
            const bool libraryFirst = rounds++ % 2 == 0;
            const std::size_t counts[2] = {small, large};
            double roundSeconds = 0;
            for (int size = 0; size < 2; ++size)
            {
                double librarySeconds = 0;
                if (libraryFirst)
                    librarySeconds = LibraryRecords(counts[size]);
                floor[size] += FloorFiles(counts[size]);
                if (!libraryFirst)
                    librarySeconds = LibraryRecords(counts[size]);
                library[size] += librarySeconds;
                roundSeconds += librarySeconds;
            }
            state.SetIterationTime(roundSeconds);
        }
        const double libraryGrowth = library[1] / library[0];
        const double floorGrowth = floor[1] / floor[0];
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

BENCHMARK(BM_AddTestLogGrowth)
    ->ArgNames({"small", "large"})
    ->Args({10000, 100000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
