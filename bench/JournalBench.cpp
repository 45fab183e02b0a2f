// The run journal's cost: AddTestLog + Close with the journal on against the same with it
// off (ZK_RECOVERY_STATE=0). Each round adds the same number of records through both, in
// alternating order, into suite logs of their own. Also the cost of the sync switch
// (ZK_SYNC_ON_CLOSE=1) per record close, the journal on in both.
#include "BenchSupport.h"

#include "support/Sandbox.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <optional>
#include <string>

namespace
{

double Records(std::size_t count, bool journal, bool sync = false)
{
    std::unique_ptr<CTestSuiteLog> suite;
    {
        testsupport::EnvGuard state("ZK_RECOVERY_STATE", journal ? std::optional<std::string>()
                                                                 : std::optional<std::string>("0"));
        suite = bench::NewSuite("Journal");
    }
    testsupport::EnvGuard syncSwitch("ZK_SYNC_ON_CLOSE", sync ? std::optional<std::string>("1")
                                                              : std::optional<std::string>());
    const bench::Clock::time_point start = bench::Clock::now();
    for (std::size_t i = 0; i < count; ++i)
    {
        suite->AddTestLog("Port voltages");
        CTestLog& record = *suite->CurrentTestLog();
        record.IsActualTest(true);
        record.TestStatus(TS_PASS);
        record.Close();
    }
    const double seconds = bench::SecondsSince(start);
    bench::RemoveLogDirectory(*suite);
    return seconds;
}

// Argument: records per suite log and round.
void BM_JournalAddTestLogClose(benchmark::State& state)
{
    try
    {
        const auto count = static_cast<std::size_t>(state.range(0));
        Records(count, true); // warms the directory caches; not timed
        Records(count, false);
        double on = 0;
        double off = 0;
        std::size_t rounds = 0;
        for (auto _ : state)
        {
            double onSeconds = 0;
            if (rounds++ % 2 == 0)
            {
                onSeconds = Records(count, true);
                off += Records(count, false);
            }
            else
            {
                off += Records(count, false);
                onSeconds = Records(count, true);
            }
            on += onSeconds;
            state.SetIterationTime(onSeconds);
        }
        state.counters["ratio"] = on / off;
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

// Argument: records per suite log and round. Reports the milliseconds that the switch adds
// to each record's close, and the ratio.
void BM_SyncOnCloseAddTestLogClose(benchmark::State& state)
{
    try
    {
        const auto count = static_cast<std::size_t>(state.range(0));
        Records(count, true, true); // warms the directory caches; not timed
        Records(count, true, false);
        double on = 0;
        double off = 0;
        std::size_t rounds = 0;
        for (auto _ : state)
        {
            double onSeconds = 0;
            if (rounds++ % 2 == 0)
            {
                onSeconds = Records(count, true, true);
                off += Records(count, true, false);
            }
            else
            {
                off += Records(count, true, false);
                onSeconds = Records(count, true, true);
            }
            on += onSeconds;
            state.SetIterationTime(onSeconds);
        }
        const double closes = static_cast<double>(count) * static_cast<double>(rounds);
        state.counters["added_ms_per_close"] = (on - off) * 1000.0 / closes;
        state.counters["ratio"] = on / off;
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
    }
}

} // namespace

BENCHMARK(BM_SyncOnCloseAddTestLogClose)
    ->ArgNames({"records"})
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_JournalAddTestLogClose)
    ->ArgNames({"records"})
    ->Arg(2000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
