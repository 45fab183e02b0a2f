// The test registry: records with their numbered fragment files and anchors, the counts and
// totals over the array, the next-failure anchors and links, the suite's flags, and records
// that keep their open files while the array grows.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace suitetest;
using Inspector = TestSuiteLogInspector;

namespace
{

// Fills suites with records of chosen kind and status, then checks what the suite derives from
// them: counts, totals, anchors of the next failure and links. Two sources are kept apart
// throughout: a record's status and its actual-test flag decide the test counts, while its
// counters decide the totals and SuitePassed. The fixture's Add sets the former, and tests raise
// the counters themselves. Records live in an array that may move them as it grows, so references
// are used before the next AddTestLog or fetched again by index.
struct Totals
{
    std::uint32_t aborts = 99, failures = 99, warnings = 99, infos = 99, unknowns = 99;
};

Totals Stats(const CTestSuiteLog& suite)
{
    // Every field starts at 99, so an output that GetLogStats left unset, or added to instead of
    // assigning, shows up as a wrong number and not as a plausible 0.
    Totals totals;
    suite.GetLogStats(totals.aborts, totals.failures, totals.warnings, totals.infos,
                      totals.unknowns);
    return totals;
}

void ExpectTotals(const Totals& actual, std::uint32_t aborts, std::uint32_t failures,
                  std::uint32_t warnings, std::uint32_t infos, std::uint32_t unknowns)
{
    EXPECT_EQ(aborts, actual.aborts);
    EXPECT_EQ(failures, actual.failures);
    EXPECT_EQ(warnings, actual.warnings);
    EXPECT_EQ(infos, actual.infos);
    EXPECT_EQ(unknowns, actual.unknowns);
}

class SuiteRegistry : public ::testing::Test
{
protected:
    // The reference holds until the next AddTestLog, so callers finish with one record before they
    // add another.
    CTestLog& Add(const char* name, bool actual, TEST_STATUS status)
    {
        m_Suite->AddTestLog(name);
        CTestLog& record = *m_Suite->CurrentTestLog();
        record.IsActualTest(actual);
        record.TestStatus(status);
        return record;
    }
    // Counts from zero, unlike TestLogAt and the anchors: At(0) is the record of "anchor_1".
    CTestLog& At(std::size_t index) { return Inspector::Record(*m_Suite, index); }

    SuiteSite m_Site;
    std::unique_ptr<CTestSuiteLog> m_Suite = m_Site.Make();
};

} // namespace

TEST_F(SuiteRegistry, EmptySuiteHasNoCurrentTestAndPasses)
{
    EXPECT_EQ(nullptr, m_Suite->CurrentTestLog());
    EXPECT_EQ(0, m_Suite->TestCount());
    EXPECT_EQ(0, m_Suite->PassedTestCount());
    EXPECT_EQ(0, m_Suite->FailedTestCount());
    EXPECT_TRUE(m_Suite->SuitePassed());
    ExpectTotals(Stats(*m_Suite), 0, 0, 0, 0, 0);
    EXPECT_EQ(nullptr, Inspector::GetAnchorForNextFailure(*m_Suite, 0, 0));
    // Must cope with no records at all; a loop bound of count minus one would wrap around for an
    // unsigned zero.
    Inspector::SetTestsThatPointToOtherTests(*m_Suite);

    // The suite's own flag is set even though there is no current record to mark.
    m_Suite->SetAbortedByUser();
    EXPECT_TRUE(m_Suite->IsAbortedByUser());
    EXPECT_EQ(nullptr, m_Suite->CurrentTestLog());
}

TEST_F(SuiteRegistry, AddTestLogNumbersFragmentsAndAnchorsByPosition)
{
    const char* names[] = {"First", "Second", "Third"};
    for (const char* name : names)
        m_Suite->AddTestLog(name);

    const fs::path temp = TempDirectory(*m_Suite);
    ASSERT_EQ(3u, Inspector::RecordCount(*m_Suite));
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // File and anchor numbers count from one, so index 0 belongs to "Test.1.html" and
        // "anchor_1".
        const std::string number = std::to_string(i + 1);
        const CTestLog& record = At(i);
        EXPECT_STREQ(names[i], record.TestName());
        EXPECT_EQ((temp / ("Test." + number + ".html")).string(), record.TestFileName());
        EXPECT_EQ("anchor_" + number, record.Anchor());
        EXPECT_TRUE(record.IsOpen());
        EXPECT_FALSE(record.IsActualTest());
        // Added and opened, nothing written: the application writes the fragment head.
        ASSERT_TRUE(fs::is_regular_file(record.TestFileName()));
        EXPECT_EQ(0u, fs::file_size(record.TestFileName()));
    }
    EXPECT_EQ(&At(2), m_Suite->CurrentTestLog());
    EXPECT_STREQ("Third", m_Suite->CurrentTestLog()->TestName());
    // Three records but no test: a new record is not an actual test until the application says so.
    EXPECT_EQ(0, m_Suite->TestCount());
}

TEST_F(SuiteRegistry, TestLogAtNamesRecordsByPositionAndNothingOutsideThem)
{
    const CTestSuiteLog& constSuite = *m_Suite;
    EXPECT_EQ(0u, m_Suite->TestLogCount());
    // In an empty suite position 1 is already outside, just like 0, which is no position in any
    // suite.
    EXPECT_EQ(nullptr, m_Suite->TestLogAt(0));
    EXPECT_EQ(nullptr, m_Suite->TestLogAt(1));
    for (const char* name : {"First", "Second", "Third"})
        m_Suite->AddTestLog(name);

    ASSERT_EQ(3u, m_Suite->TestLogCount());
    for (std::size_t position = 1; position <= 3; ++position)
    {
        SCOPED_TRACE(position);
        EXPECT_EQ(&At(position - 1), m_Suite->TestLogAt(position));
        EXPECT_EQ(&At(position - 1), constSuite.TestLogAt(position));
        EXPECT_EQ("anchor_" + std::to_string(position), m_Suite->TestLogAt(position)->Anchor());
    }
    EXPECT_EQ(m_Suite->CurrentTestLog(), m_Suite->TestLogAt(3));
    // 0 lies before the first position and 4 just behind the last. The third value is the largest
    // std::size_t, which is also what 0 minus 1 wraps to.
    for (std::size_t outside : {std::size_t{0}, std::size_t{4}, static_cast<std::size_t>(-1)})
    {
        EXPECT_EQ(nullptr, m_Suite->TestLogAt(outside));
        EXPECT_EQ(nullptr, constSuite.TestLogAt(outside));
    }
}

TEST_F(SuiteRegistry, NullTestNameGivesEmptyNameAndThePositionsFile)
{
    m_Suite->AddTestLog("Named");
    m_Suite->AddTestLog(nullptr);
    CTestLog& record = *m_Suite->CurrentTestLog();
    // The null argument is stored as an empty text, so readers of the name need no null check.
    // File and anchor come from the position and do not depend on the name.
    ASSERT_NE(nullptr, record.TestName());
    EXPECT_STREQ("", record.TestName());
    EXPECT_EQ((TempDirectory(*m_Suite) / "Test.2.html").string(), record.TestFileName());
    EXPECT_STREQ("anchor_2", record.Anchor());
    EXPECT_TRUE(fs::is_regular_file(record.TestFileName()));
}

TEST_F(SuiteRegistry, AddTestLogAppendsToAFragmentThatAlreadyExists)
{
    {
        // The scope closes the stream before AddTestLog opens the same file, so its line is on
        // disk by then.
        std::ofstream existing(TempDirectory(*m_Suite) / "Test.1.html");
        existing << "earlier\n";
    }
    m_Suite->AddTestLog("Again");
    m_Suite->CurrentTestLog()->Write(TS_INFO, "later");
    m_Suite->CurrentTestLog()->Close();
    // The earlier line stands first and whole: the fragment is opened for appending, not
    // truncated.
    EXPECT_EQ(testsupport::OnDisk("earlier\n<DIV><DIV class='label'>INFO</DIV><DIV "
                                  "class='content'>later</DIV></DIV>\n"),
              testsupport::ReadFileBytes(TempDirectory(*m_Suite) / "Test.1.html"));
}

// A actual pass, B actual fail, C a section with a failing status, D actual warning,
// E actual abort.
TEST_F(SuiteRegistry, CountsFailuresAndNextFailureAnchorsOfTheFiveRecordExample)
{
    Add("A", true, TS_PASS);
    Add("B", true, TS_FAIL);
    Add("C", false, TS_FAIL);
    Add("D", true, TS_WARNING);
    Add("E", true, TS_ABORT);

    // A, B, D and E are actual tests, which makes 4. Of these B and E fail, so 2 failed and 4 - 2
    // = 2 passed; D's warning counts as passed. C has a failing status but is a section, so it
    // enters neither number.
    EXPECT_EQ(4, m_Suite->TestCount());
    EXPECT_EQ(2, m_Suite->FailedTestCount());
    EXPECT_EQ(2, m_Suite->PassedTestCount());
    EXPECT_TRUE(m_Suite->SuitePassed()); // no counter was incremented

    const bool failed[] = {false, true, false, false, true};
    const bool isTest[] = {true, true, false, true, true};
    for (std::size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(failed[i], Inspector::is_failed(At(i)));
        EXPECT_EQ(isTest[i], Inspector::is_test(At(i)));
    }

    struct Range
    {
        std::size_t first, end;
        const char* anchor;
    };
    // The ranges are half-open and include their first record: {1, 5} finds B itself. {2, 5}
    // passes over the section C and the warning D and arrives at E, "anchor_5". {2, 4} stops
    // before E and gives null, as do the empty ranges {3, 3} and {5, 5}.
    const Range ranges[] = {
        {0, 5, "anchor_2"}, {1, 5, "anchor_2"}, {2, 5, "anchor_5"}, {3, 5, "anchor_5"},
        {5, 5, nullptr},    {0, 1, nullptr},    {2, 4, nullptr},    {3, 3, nullptr},
    };
    for (const Range& range : ranges)
    {
        SCOPED_TRACE(std::to_string(range.first) + ".." + std::to_string(range.end));
        const char* anchor = Inspector::GetAnchorForNextFailure(*m_Suite, range.first, range.end);
        if (range.anchor)
        {
            ASSERT_NE(nullptr, anchor);
            EXPECT_STREQ(range.anchor, anchor);
        }
        else
            EXPECT_EQ(nullptr, anchor);
    }

    // The application's own flag on A stays; the last record is never marked.
    At(0).PointsToFailedTest(true);
    // The call itself marks B alone, a failed test with the failing E after it. A is true through
    // the flag set just above, C and D are not failed tests, and E has no record behind it.
    const bool points[] = {true, true, false, false, false};
    // The second round shows that repeating the call changes nothing.
    for (int run = 0; run < 2; ++run)
    {
        Inspector::SetTestsThatPointToOtherTests(*m_Suite);
        for (std::size_t i = 0; i < 5; ++i)
        {
            SCOPED_TRACE("run " + std::to_string(run) + " record " + std::to_string(i));
            EXPECT_EQ(points[i], At(i).PointsToFailedTest());
        }
    }
}

TEST_F(SuiteRegistry, CountsFollowStatusChangesMadeAfterAnEarlierAnswer)
{
    CTestLog& first = Add("Only", true, TS_PASS);
    EXPECT_EQ(1, m_Suite->PassedTestCount());
    // The counts are worked out from the present status at each call, so the record moves from
    // passed to failed without being added again.
    first.TestStatus(TS_FAIL_INFO);
    EXPECT_EQ(1, m_Suite->FailedTestCount());
    EXPECT_EQ(0, m_Suite->PassedTestCount());
    // Turning the record into a section takes it out of every count, although its failing status
    // remains.
    first.IsActualTest(false);
    EXPECT_EQ(0, m_Suite->TestCount());
    EXPECT_EQ(0, m_Suite->FailedTestCount());
}

TEST_F(SuiteRegistry, StatusesDecideFailedCountsWhileCountersDecideSuitePassed)
{
    struct Case
    {
        const char* what;
        bool actual;
        TEST_STATUS status;
        int aborts, failures;
        bool suitePassed;
        int failedTests;
    };
    // In the fourth row the two measures part: the status passes, so no failed test is counted,
    // yet the one counted failure makes SuitePassed false. The first row is the reverse. Statuses
    // are combined as bits: TS_PASS with TS_WARNING still passes, TS_INFO with TS_ABORT fails.
    const Case cases[] = {
        {"failing status, nothing counted", true, TS_FAIL, 0, 0, true, 1},
        {"section counted one abort", false, TS_PASS, 1, 0, false, 0},
        {"section counted one failure", false, TS_FAIL, 0, 1, false, 0},
        {"passing test counted a failure", true, TS_PASS, 0, 1, false, 0},
        {"combined passing status", true, TS_PASS | TS_WARNING, 0, 0, true, 0},
        {"info with abort bit fails", true, TS_INFO | TS_ABORT, 0, 0, true, 1},
        {"unknown status fails", true, TS_UNKNOWN, 0, 0, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A suite of its own for each row, as counters and records would otherwise add up from row
        // to row.
        auto suite = m_Site.Make();
        suite->AddTestLog(c.what);
        CTestLog& record = *suite->CurrentTestLog();
        record.IsActualTest(c.actual);
        record.TestStatus(c.status);
        for (int i = 0; i < c.aborts; ++i)
            record.IncrAborts();
        for (int i = 0; i < c.failures; ++i)
            record.IncrFailures();
        EXPECT_EQ(c.suitePassed, suite->SuitePassed());
        EXPECT_EQ(c.failedTests, suite->FailedTestCount());
        // A suite of one actual test has either one failed or one passed; a section adds to
        // neither, so 0 is expected there.
        EXPECT_EQ(c.actual ? 1 - c.failedTests : 0, suite->PassedTestCount());
        Totals totals = Stats(*suite);
        EXPECT_EQ(static_cast<std::uint32_t>(c.aborts), totals.aborts);
        EXPECT_EQ(static_cast<std::uint32_t>(c.failures), totals.failures);
    }
}

TEST_F(SuiteRegistry, GetLogStatsAddsTheCountersOfEveryRecord)
{
    CTestLog& section = Add("Setup", false, TS_PASS);
    section.IncrInfo();
    section.IncrUnknowns();
    section.IncrWarnings();
    CTestLog& test = Add("Test", true, TS_FAIL);
    test.IncrAborts();
    test.IncrFailures();
    test.IncrFailures();
    test.IncrInfo();
    test.IncrInfo();
    test.IncrInfo();
    CTestLog& last = Add("Last", true, TS_PASS);
    for (int i = 0; i < 4; ++i)
        last.IncrWarnings();
    last.IncrUnknowns();

    // Sections count here as well: warnings are 1 + 0 + 4 = 5, infos 1 + 3 + 0 = 4 and unknowns 1
    // + 0 + 1 = 2. The abort and the two failures come from the middle record.
    ExpectTotals(Stats(*m_Suite), 1, 2, 5, 4, 2);
    EXPECT_FALSE(m_Suite->SuitePassed());
}

TEST_F(SuiteRegistry, SetAbortedByUserMarksOnlyTheCurrentRecord)
{
    Add("One", true, TS_PASS);
    Add("Two", true, TS_PASS);
    EXPECT_FALSE(m_Suite->IsAbortedByUser());
    // "Two" is the current record at this moment. "Three" is added afterwards and starts unmarked,
    // while the suite's flag stays set.
    m_Suite->SetAbortedByUser();
    Add("Three", true, TS_PASS);

    EXPECT_TRUE(m_Suite->IsAbortedByUser());
    EXPECT_FALSE(At(0).IsAbortedByUser());
    EXPECT_TRUE(At(1).IsAbortedByUser());
    EXPECT_FALSE(At(2).IsAbortedByUser());
}

TEST_F(SuiteRegistry, TestSuitePhaseIsStoredUnchanged)
{
    EXPECT_EQ(0u, static_cast<std::uint32_t>(m_Suite->TestSuitePhase()));
    // The middle value needs all 32 bits, and the closing 0 shows that a set phase can go back to
    // the initial one.
    const std::uint32_t values[] = {3, 0xFFFFFFFFu, 0};
    for (std::uint32_t value : values)
    {
        m_Suite->TestSuitePhase(static_cast<ETestSuitePhase>(value));
        EXPECT_EQ(value, static_cast<std::uint32_t>(m_Suite->TestSuitePhase()));
    }
}

// Many more records than the array's first capacity, none closed: every moved record keeps a
// usable open file, and destruction closes each file once (the sanitizer builds catch a double
// close) and leaves every fragment whole.
TEST(SuiteRegistryGrowth, RecordsKeepTheirOpenFilesWhileTheArrayGrows)
{
    SuiteSite site;
    std::vector<std::string> expected;
    std::vector<fs::path> files;
    {
        auto suite = site.Make();
        const int count = 300;
        for (int i = 1; i <= count; ++i)
        {
            const std::string name = "Record " + std::to_string(i);
            suite->AddTestLog(name.c_str());
            CTestLog& record = *suite->CurrentTestLog();
            record.GenerateTempHeader();
            const std::string message = "first line of " + std::to_string(i);
            record.Write(TS_INFO, message.c_str());
            // The expected text is kept per record, so that the lines written after the growth can
            // be appended to the right entry.
            expected.push_back(FragmentHeadLine(name) + "\n<DIV><DIV class='label'>INFO</DIV>" +
                               "<DIV class='content'>" + message + "</DIV></DIV>\n");
            files.push_back(record.TestFileName());
        }
        // Records moved by the growth go on writing to their own files.
        for (std::size_t index : {std::size_t(0), std::size_t(150), std::size_t(count - 1)})
        {
            // Fetched afresh by index, because references taken in the first loop do not survive
            // the growth of the array.
            CTestLog& record = Inspector::Record(*suite, index);
            ASSERT_TRUE(record.IsOpen());
            record.Write(TS_FAIL, "after growth");
            expected[index] += "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV "
                               "class='content'>after growth</DIV></DIV>\n";
        }
        // Readable from outside while still open: every line was flushed.
        EXPECT_EQ(testsupport::OnDisk(expected[0]), testsupport::ReadFileBytes(files[0]));
    }
    // The suite is gone by now, but the site outside the block still exists and nothing has
    // deleted the fragments, so they can be read in their final state.
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(files[i].string());
        EXPECT_EQ(testsupport::OnDisk(expected[i]), testsupport::ReadFileBytes(files[i]));
        // Closed by the destruction: a file that is still open cannot be removed on Windows.
        std::error_code error;
        // remove() also returns false, without an error, when there is no such file, so a true
        // result shows that the fragment existed and could be deleted.
        EXPECT_TRUE(fs::remove(files[i], error)) << error.message();
    }
}
