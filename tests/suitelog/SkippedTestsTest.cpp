// Skipped tests in the suite: neither passed nor failed in the counts, no change to the
// result, and in the report a badge of their own whose look leaves the style sheet as it is.
#include "suitelog/ReportExpectations.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace suitetest;
using testsupport::EnvGuard;

namespace
{

struct Entry
{
    bool actual;
    TEST_STATUS status;
    bool skip;
    int failuresCounted = 0;
};

void AddRecords(CTestSuiteLog& suite, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
    {
        suite.AddTestLog("T");
        CTestLog& record = *suite.CurrentTestLog();
        record.IsActualTest(entry.actual);
        record.TestStatus(entry.status);
        if (entry.skip)
            record.Skip("not wired");
        for (int i = 0; i < entry.failuresCounted; ++i)
            record.IncrFailures();
        record.GenerateTempHeader();
        record.Close();
    }
}

const std::string kSkipBadge =
    "<DIV class='test-skip' style='float: right; border-left: ridge 2px #FFFDD; min-width: "
    "6em; background-color: #C0C0C0;'";

} // namespace

TEST(SkippedTests, AreNeitherPassedNorFailedAndLeaveTheResult)
{
    const struct
    {
        const char* what;
        std::vector<Entry> entries;
        int tests, passed, failed, skipped;
        bool suitePassed;
    } rows[] = {
        {"one skipped test", {{true, TS_PASS, true}}, 1, 0, 0, 1, true},
        {"skipped with a passing status of warnings", {{true, TS_WARNING, true}}, 1, 0, 0, 1, true},
        {"skipped but failed: a failure", {{true, TS_FAIL, true}}, 1, 0, 1, 0, true},
        {"skipped but aborted: a failure", {{true, TS_ABORT, true}}, 1, 0, 1, 0, true},
        {"a skipped section is no test", {{false, TS_PASS, true}}, 0, 0, 0, 0, true},
        {"skipped, its failure counted: the suite fails",
         {{true, TS_PASS, true, 1}},
         1,
         0,
         0,
         1,
         false},
        {"mixed",
         {{true, TS_PASS, false},
          {true, TS_PASS, true},
          {true, TS_FAIL, false},
          {true, TS_INFO, true},
          {false, TS_PASS, false}},
         4,
         1,
         1,
         2,
         true},
    };
    SuiteSite site;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        auto suite = site.Make();
        AddRecords(*suite, row.entries);
        EXPECT_EQ(suite->TestCount(), row.tests);
        EXPECT_EQ(suite->PassedTestCount(), row.passed);
        EXPECT_EQ(suite->FailedTestCount(), row.failed);
        EXPECT_EQ(suite->SkippedTestCount(), row.skipped);
        EXPECT_EQ(suite->SuitePassed(), row.suitePassed);
    }
}

// The report of a suite with skips: the same head and style sheet as without them, a
// skipped test's header line with its badge, and links onward that pass over it.
TEST(SkippedTests, ReportShowsTheBadgeAndLinksPastIt)
{
    EnvGuard extended("ZK_SHOW_EXTENDED_SUMMARY", std::nullopt);
    EnvGuard junit("ZK_JUNIT_REPORT", std::nullopt);
    SuiteSite site;
    ClockWindow window;
    auto suite = site.Make();
    AddRecords(*suite, {{true, TS_FAIL, false}, {true, TS_PASS, true}, {true, TS_FAIL, false}});
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();
    const std::string log = suite->GetLogFileName();
    const std::string expected =
        ExpectedHead({"App",
                      false,
                      "",
                      "",
                      {},
                      3,
                      log,
                      "passed",
                      {MetaEntry("Log-Name", log + ".html"), MetaEntry("Test-Count", "3")}}) +
        "<DIV id='test-header'><A  name='anchor_1'><A href='#anchor_3'>T</A></A><DIV "
        "class='test-fail'>Failed</DIV></DIV>\n"
        "<DIV class='test-details'>\n</DIV>\n"
        "<DIV id='test-header'><A  name='anchor_2'>T</A>" +
        kSkipBadge +
        " title='not wired'>Skipped</DIV></DIV>\n"
        "<DIV class='test-details'>\n</DIV>\n"
        "<DIV id='test-header'><A  name='anchor_3'>T</A><DIV "
        "class='test-fail'>Failed</DIV></DIV>\n"
        "<DIV class='test-details'>\n</DIV>\n" +
        kReportTail;
    ExpectRunFile(ReportPath(*suite), expected, window);
}
