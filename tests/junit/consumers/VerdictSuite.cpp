// Writes the suite whose JUnit file the consumer checks compare with its HTML report, test by
// test: passes, failures, aborts, a user's abort, skips with and without a reason, sections,
// repeated names (one of them looking like a suffix), a JUnit identity of its own, metadata,
// and sub-second times, measured with a clock this program moves or set as they are. Run
// with HOME pointing at a scratch folder and ZK_JUNIT_REPORT set; prints the JUnit file's
// path, then the report's.
#include <testreport/TestSuiteLog.h>

#include "testlog/MonotonicClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace
{

std::atomic<std::int64_t> g_Clock{1000000};

std::int64_t TestClock() noexcept
{
    return g_Clock.load();
}

ZkTimePoint Now()
{
    return std::chrono::time_point_cast<ZkTimePoint::duration>(std::chrono::system_clock::now());
}

CTestLog& AddTest(CTestSuiteLog& suite, const char* name, bool actual)
{
    suite.AddTestLog(name);
    CTestLog& record = *suite.CurrentTestLog();
    record.IsActualTest(actual);
    record.GenerateTempHeader();
    return record;
}

// A test that took `micros` on the clock this program moves.
void Measure(CTestLog& record, std::int64_t micros)
{
    record.StartTime(Now());
    g_Clock += micros;
    record.StopTime(Now());
}

void Fail(CTestLog& record, const char* message, TEST_STATUS status = TS_FAIL)
{
    record.Write(status, message);
    if (status == TS_ABORT)
        record.IncrAborts();
    else
        record.IncrFailures();
    record.TestStatus(status);
}

} // namespace

int main()
{
    testreport::SetMonotonicClockForTesting(&TestClock);
    try
    {
        CTestSuiteLog suite("Verdict suite", "JUnit\\Verdicts", nullptr, true,
                            "Verdict runner 2.0");
        suite.SetSuiteName("Verdicts <all> & \"kinds\"");
        suite.SetOSVersion("Verdict OS 3");
        suite.AddMeta("Station", "Bench 3");
        suite.AddMeta("APPLICATION", "an item named as a head row");

        CTestLog* record = &AddTest(suite, "Setup", false);
        record->Write(TS_INFO, "Bench ready");
        record->Close();

        record = &AddTest(suite, "Pass", true);
        Measure(*record, 900000);
        record->Write(TS_INFO, "ok");
        record->Close();

        record = &AddTest(suite, "Fail", true);
        Fail(*record, "Expected 5 V, got 4.4 V");
        record->ElapsedTime(std::chrono::microseconds(12034000));
        record->Close();

        record = &AddTest(suite, "Abort", true);
        Measure(*record, 999400);
        Fail(*record, "Device gone", TS_ABORT);
        record->Close();

        record = &AddTest(suite, "User abort", true);
        Measure(*record, 1500);
        Fail(*record, "Operator pressed Stop");
        suite.SetAbortedByUser();
        record->Close();

        record = &AddTest(suite, "Skip with reason", true);
        record->Skip("no rig <B> & \"C\"");
        record->Write(TS_INFO, "checked the rig");
        record->Close();

        AddTest(suite, "Skip without reason", true).Skip(nullptr);

        record = &AddTest(suite, "Repeat", true);
        record->ElapsedTime(std::chrono::microseconds(400));
        record->Close();
        record = &AddTest(suite, "Repeat", true);
        Fail(*record, "second run failed");
        record->ElapsedTime(std::chrono::microseconds(500));
        record->Close();
        AddTest(suite, "Repeat #2", true).Close();
        AddTest(suite, "Repeat", true).Skip("once is enough");

        record = &AddTest(suite, "Rails.Power", true);
        record->JUnitIdentity("Rails", "Power");
        record->ElapsedTime(std::chrono::microseconds(2345678));
        record->Close();

        record = &AddTest(suite, "Teardown", false);
        Fail(*record, "Could not power off");
        record->TestStatus(TS_PASS);
        record->Close();

        suite.CreateReportFile();
        std::printf("%s/%s.xml\n", suite.GetLogDirectoryName(), suite.GetLogFileName());
        std::printf("%s/%s.html\n", suite.GetLogDirectoryName(), suite.GetLogFileName());
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "junit_verdict_suite: %s\n", error.what());
        return 1;
    }
}
