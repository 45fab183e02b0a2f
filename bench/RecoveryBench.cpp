// Recovery against the report of the same suite: RecoverReport of a dead run (its fragments
// and journal as a run leaves them when the process dies before its report) against
// CreateReportFile of the live suite, which reads the same fragments. The dead run is a copy
// of the live suite's temporary directory, made once; each round recovers a fresh copy of it,
// the copying untimed, and runs both sides in alternating order.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{

struct RecoveryFixture
{
    std::unique_ptr<CTestSuiteLog> suite;
    fs::path reportPath;
    fs::path deadTemp; // the dead run's temporary directory, kept as the template
    fs::path deadRun;  // the folder each round recovers
};

double Report(RecoveryFixture& fixture)
{
    fs::remove(fixture.reportPath);
    const bench::Clock::time_point start = bench::Clock::now();
    fixture.suite->CreateReportFile();
    return bench::SecondsSince(start);
}

double Recover(RecoveryFixture& fixture)
{
    fs::remove_all(fixture.deadRun);
    fs::create_directories(fixture.deadRun);
    fs::copy(fixture.deadTemp, fixture.deadRun / "temp", fs::copy_options::recursive);
    const std::string folder = fixture.deadRun.string();
    const bench::Clock::time_point start = bench::Clock::now();
    CTestSuiteLog::RecoverReport(folder.c_str());
    return bench::SecondsSince(start);
}

std::unique_ptr<RecoveryFixture> MakeFixture(std::size_t records, std::size_t lines)
{
    auto fixture = std::make_unique<RecoveryFixture>();
    fixture->suite = bench::NewSuite("Recovery");
    CTestSuiteLog& suite = *fixture->suite;
    bench::AddFinishedTests(suite, records, lines);
    const fs::path logDirectory = bench::LogDirectory(suite);
    fixture->reportPath = logDirectory / (std::string(suite.GetLogFileName()) + ".html");
    // Copied before any report: the journal ends with the last closed record, as a run that
    // died there leaves it. The copied lock file is held by no process.
    const fs::path base = bench::ScratchDir() / "recovery-bench";
    fixture->deadTemp = base / "dead-temp";
    fixture->deadRun = base / "run";
    fs::create_directories(base);
    fs::copy(logDirectory / "temp", fixture->deadTemp, fs::copy_options::recursive);
    // Warm the cache for both sides.
    Report(*fixture);
    Recover(*fixture);
    return fixture;
}

// Arguments: records, message lines per record.
void BM_RecoverReport(benchmark::State& state)
{
    try
    {
        const auto fixture = MakeFixture(static_cast<std::size_t>(state.range(0)),
                                         static_cast<std::size_t>(state.range(1)));
        static std::size_t rounds = 0;
        double recoverTotal = 0;
        double reportTotal = 0;
        for (auto _ : state)
        {
            double recoverSeconds;
            if (rounds++ % 2 == 0)
            {
                recoverSeconds = Recover(*fixture);
                reportTotal += Report(*fixture);
            }
            else
            {
                reportTotal += Report(*fixture);
                recoverSeconds = Recover(*fixture);
            }
            recoverTotal += recoverSeconds;
            state.SetIterationTime(recoverSeconds);
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["recover_ms"] = recoverTotal / iterations * 1e3;
        state.counters["report_ms"] = reportTotal / iterations * 1e3;
        state.counters["ratio"] = recoverTotal / reportTotal;
        std::error_code ignored;
        fs::remove_all(fixture->deadRun.parent_path(), ignored);
        bench::RemoveLogDirectory(*fixture->suite);
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

} // namespace

BENCHMARK(BM_RecoverReport)
    ->ArgNames({"records", "lines"})
    ->Args({10000, 100})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
