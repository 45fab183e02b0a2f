// The JUnit file against the HTML report of the same suite: CreateJUnitFile reads the same
// fragments as CreateReportFile and parses every message back, and should cost at most
// half as much again. The fragments are written once and stay in the page cache; each
// round runs both in alternating order.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

struct JUnitFixture
{
    std::unique_ptr<CTestSuiteLog> suite;
    std::filesystem::path reportPath;
    std::filesystem::path junitPath;
};

// Each side's output of the round before is deleted first, untimed, as in the report
// assembly's benchmark.
double Report(JUnitFixture& fixture)
{
    std::filesystem::remove(fixture.reportPath);
    const bench::Clock::time_point start = bench::Clock::now();
    fixture.suite->CreateReportFile();
    return bench::SecondsSince(start);
}

double JUnit(JUnitFixture& fixture)
{
    std::filesystem::remove(fixture.junitPath);
    const bench::Clock::time_point start = bench::Clock::now();
    fixture.suite->CreateJUnitFile();
    return bench::SecondsSince(start);
}

std::unique_ptr<JUnitFixture> MakeFixture(std::size_t records, std::size_t lines)
{
    auto fixture = std::make_unique<JUnitFixture>();
    fixture->suite = bench::NewSuite("JUnit file");
    CTestSuiteLog& suite = *fixture->suite;
    bench::AddFinishedTests(suite, records, lines);
    const std::string stem = suite.GetLogFileName();
    fixture->reportPath = bench::LogDirectory(suite) / (stem + ".html");
    fixture->junitPath = bench::LogDirectory(suite) / (stem + ".xml");
    // Warm the cache for both sides.
    Report(*fixture);
    JUnit(*fixture);
    return fixture;
}

// Arguments: records, message lines per record.
void BM_CreateJUnitFile(benchmark::State& state)
{
    try
    {
        const auto fixture = MakeFixture(static_cast<std::size_t>(state.range(0)),
                                         static_cast<std::size_t>(state.range(1)));
        static std::size_t rounds = 0;
        double junitTotal = 0;
        double reportTotal = 0;
        for (auto _ : state)
        {
            double junitSeconds;
            if (rounds++ % 2 == 0)
            {
                junitSeconds = JUnit(*fixture);
                reportTotal += Report(*fixture);
            }
            else
            {
                reportTotal += Report(*fixture);
                junitSeconds = JUnit(*fixture);
            }
            junitTotal += junitSeconds;
            state.SetIterationTime(junitSeconds);
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["junit_ms"] = junitTotal / iterations * 1e3;
        state.counters["report_ms"] = reportTotal / iterations * 1e3;
        state.counters["ratio"] = junitTotal / reportTotal;
        bench::RemoveLogDirectory(*fixture->suite);
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

} // namespace

BENCHMARK(BM_CreateJUnitFile)
    ->ArgNames({"records", "lines"})
    ->Args({10000, 100})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
