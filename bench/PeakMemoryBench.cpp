// Peak memory of a large fragment: 1 GiB of messages of up to 64 KiB each, written through
// Write and then assembled into the report, may add no more than a fixed amount to the
// process's peak resident memory. The program runs this case alone, so the high-water
// mark before it is the process's own.
#include "BenchSupport.h"
#include "PeakRss.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

namespace
{

constexpr std::size_t kMaxMessage = 64 * 1024;

// Argument: the fragment's message bytes in MiB.
void BM_LargeFragmentPeakMemory(benchmark::State& state)
{
    try
    {
        const std::uint64_t target = static_cast<std::uint64_t>(state.range(0)) << 20;
        const std::unique_ptr<CTestSuiteLog> suite = bench::NewSuite("Peak memory");

        // Letters with now and then a character to escape and a line break; one message
        // is this text cut at its length.
        std::string text(kMaxMessage + 1, '\0');
        for (std::size_t i = 0; i < kMaxMessage; ++i)
            text[i] = i % 997 == 0 ? '&' : i % 4099 == 0 ? '\n' : static_cast<char>('a' + i % 26);
        std::minstd_rand lengths(2024);
        std::uniform_int_distribution<std::size_t> length(1, kMaxMessage);

        // A small report first, so that what is measured is what the large fragment adds.
        suite->AddTestLog("Warm-up");
        suite->CurrentTestLog()->GenerateTempHeader();
        suite->CurrentTestLog()->Write(TS_INFO, "warm-up & ready");
        suite->CurrentTestLog()->Close();
        suite->CreateReportFile();
        const std::int64_t before = bench::PeakRssKiB();

        std::string fragmentPath;
        for (auto _ : state)
        {
            suite->AddTestLog("Large fragment");
            CTestLog& record = *suite->CurrentTestLog();
            record.IsActualTest(true);
            record.GenerateTempHeader();
            for (std::uint64_t written = 0; written < target;)
            {
                const std::size_t cut = length(lengths);
                const char saved = text[cut];
                text[cut] = '\0';
                record.Write(TS_INFO, text.c_str());
                text[cut] = saved;
                written += cut;
            }
            record.Close();
            fragmentPath = record.TestFileName();
            suite->CreateReportFile();
        }
        const std::int64_t after = bench::PeakRssKiB();

        const std::filesystem::path report =
            bench::LogDirectory(*suite) / (std::string(suite->GetLogFileName()) + ".html");
        state.counters["fragment_MiB"] =
            static_cast<double>(std::filesystem::file_size(fragmentPath)) / (1 << 20);
        state.counters["report_MiB"] =
            static_cast<double>(std::filesystem::file_size(report)) / (1 << 20);
        state.counters["peak_added_MiB"] = static_cast<double>(after - before) / 1024;
        bench::RemoveLogDirectory(*suite);
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

} // namespace

BENCHMARK(BM_LargeFragmentPeakMemory)
    ->ArgName("MiB")
    ->Arg(1024)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);
