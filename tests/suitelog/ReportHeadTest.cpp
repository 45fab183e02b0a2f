// The report head: its fixed pieces, the style sheet, the summary rows with the device rows
// and the result, the extended summary switch, compared as whole texts.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace suitetest;
using Inspector = TestSuiteLogInspector;
using testsupport::EnvGuard;

namespace
{

// Compares the report head as whole text with what ExpectedHead builds from a HeadFields. A
// typical test sets up a suite from m_Site, describes the expected rows through FieldsOf, and
// passes the result of Head to ExpectRunText. Head also renews m_Window, against which the date
// and time rows are checked, so the window belongs to the latest head. The last test goes through
// CreateReportFile instead and checks the complete file with its sections.
const char* const kExtended = "ZK_SHOW_EXTENDED_SUMMARY";

// Gives each test its own suite site and starts it with the extended summary switch unset, so that
// a value in the surrounding environment cannot change the expected head.
class ReportHead : public ::testing::Test
{
protected:
    std::string Head(const CTestSuiteLog& suite)
    {
        // The window is opened anew for each head, so its date and time must come from this call.
        // Tests may call Head inside the argument list of ExpectRunText: m_Window is passed by
        // reference and read after all arguments are evaluated.
        m_Window = ClockWindow();
        std::string head = Inspector::ReportHead(suite);
        m_Window.Close();
        return head;
    }
    // Fields left at their defaults describe a fresh suite: empty suite and system names, no
    // tests, no metadata, result "passed". A test changes just what it sets on the suite.
    HeadFields FieldsOf(const CTestSuiteLog& suite, const char* application = "App")
    {
        HeadFields fields;
        fields.application = application;
        fields.logFileName = suite.GetLogFileName();
        return fields;
    }

    EnvGuard m_Extended{kExtended, std::nullopt};
    SuiteSite m_Site;
    ClockWindow m_Window;
};

} // namespace

TEST(ReportStyleSheet, HasItsSeventySevenLinesAndTwoOddValues)
{
    EXPECT_EQ(1272u, kReportStyleSheet.size());
    EXPECT_EQ(77, std::count(kReportStyleSheet.begin(), kReportStyleSheet.end(), '\n'));
    // The colour with five digits and the declaration without a semicolon are pinned as they
    // stand, so tidying the golden file fails here.
    EXPECT_NE(std::string::npos, kReportStyleSheet.find("border-left: ridge 2px #FFFDD;\n"));
    EXPECT_NE(std::string::npos, kReportStyleSheet.find("empty-cells: hide\n"));
}

TEST_F(ReportHead, FreshSuiteShowsTenRowsAndNoMetaLines)
{
    auto suite = m_Site.Make("Hub: Power/Reset", "Demo App");
    const std::string head = Head(*suite);
    HeadFields fields = FieldsOf(*suite, "Demo App");
    ExpectRunText(head, ExpectedHead(fields), m_Window);

    // The head's fixed frame, spelled out once here; the rest comes from ExpectedHead.
    const std::vector<std::string> lines = testsupport::SplitLines(head);
    // The sum follows the order of the head: 3 opening lines, 77 of style sheet, the title, 2 for
    // the change from head to body, 10 summary rows, 3 closing the summary and 1 opening the
    // output. That makes 97, so the last index is 96.
    ASSERT_EQ(3u + 77u + 1u + 2u + 10u + 3u + 1u, lines.size());
    EXPECT_EQ("<HTML><HEAD>", lines[0]);
    EXPECT_EQ("\t<META http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />", lines[1]);
    EXPECT_EQ("\t<META charset=\"UTF-8\" />", lines[2]);
    EXPECT_EQ("\t<STYLE type='text/css'>", lines[3]);
    // The style sheet starts at index 3, so its 77th line is at 3 + 76 = 79.
    EXPECT_EQ("\t</STYLE>", lines[79]);
    EXPECT_EQ("\t<TITLE>" + std::string(suite->GetLogFileName()) + "</TITLE>", lines[80]);
    EXPECT_EQ("</HEAD>", lines[81]);
    EXPECT_EQ("<BODY><DIV id='suite-summary'>", lines[82]);
    EXPECT_EQ("\t<DIV><STRONG>TEST SUITE</STRONG>: <BR></DIV>", lines[84]);
    EXPECT_EQ("\t<DIV><STRONG>OPERATING SYSTEM</STRONG>: <BR></DIV>", lines[85]);
    EXPECT_EQ("\t<DIV><STRONG>NUMBER OF TESTS</STRONG>: 0<BR></DIV>", lines[90]);
    EXPECT_EQ("\t<DIV><STRONG>RESULT</STRONG>: passed<BR></DIV>", lines[92]);
    // Two breaks share this line because the summary ends with a break without a line end. The
    // extended summary, when shown, goes between them.
    EXPECT_EQ("<BR><BR>", lines[95]);
    EXPECT_EQ("<DIV id='suite-output'>", lines[96]);
    EXPECT_EQ('\n', head.back());
}

TEST_F(ReportHead, ShowsSuiteOsAndTexts)
{
    auto suite = m_Site.Make("R&D's run", "<b>App</b> & 'co'");
    suite->SetSuiteName("Hub <tests> & 'more'");
    suite->SetOSVersion("Windows 10 <x64>");
    HeadFields fields = FieldsOf(*suite, "<b>App</b> & 'co'");
    fields.suite = "Hub <tests> & 'more'";
    fields.os = "Windows 10 <x64>";
    // Setting the suite name also adds this metadata entry. Its content stands between
    // apostrophes, so the apostrophes inside become &#39; while the ampersand and angle brackets
    // stay. The summary row shows the same name unchanged.
    fields.metaEntries = {MetaEntry("Suite-Name", "Hub <tests> & &#39;more&#39;")};
    EXPECT_STREQ("R&D's run", suite->GetLogFileNameStem());
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
}

TEST_F(ReportHead, NullApplicationNameGivesAnEmptyApplicationRow)
{
    auto suite = m_Site.Make("Suite", nullptr);
    ExpectRunText(Head(*suite), ExpectedHead(FieldsOf(*suite, "")), m_Window);
}

TEST_F(ReportHead, DebugBuildMakesOnlyTheApplicationRowRed)
{
    auto suite = m_Site.Make("Suite", "Demo App");
    suite->ReleaseBuild(false);
    suite->AddTestLog("Failing");
    suite->CurrentTestLog()->IsActualTest(true);
    suite->CurrentTestLog()->TestStatus(TS_FAIL);
    // The status alone would leave the result at "passed"; the counted failure turns it to
    // "failed", and the failing status supplies the link target.
    suite->CurrentTestLog()->IncrFailures();

    HeadFields fields = FieldsOf(*suite, "Demo App");
    fields.applicationRed = true;
    fields.testCount = 1;
    fields.result = "<A href='#anchor_1'>failed</A>";
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);

    // The same suite is switched back: the colour must go while the failed result and its link
    // stay.
    suite->ReleaseBuild(true);
    fields.applicationRed = false;
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
}

TEST_F(ReportHead, ExtendedSummaryIsOnForEveryNonEmptyValue)
{
    struct Case
    {
        std::optional<std::string> value;
        bool on;
    };
    // What counts is whether the value is empty, not what it says, so "0" and "false" switch the
    // summary on too.
    const Case cases[] = {
        {std::nullopt, false},    {std::string(""), false},     {std::string("0"), true},
        {std::string("1"), true}, {std::string("false"), true},
    };
    auto suite = m_Site.Make();
    suite->AddMeta("Rack", "B's <7>");
    suite->AddMeta("Lab", "North");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : std::string("unset"));
        // Lives for one turn of the loop and overrides the fixture's unset value for that case.
        EnvGuard extended(kExtended, c.value);
        HeadFields fields = FieldsOf(*suite);
        // These entries are expected as META lines in every case; the switch decides only whether
        // they are listed again below the summary. They keep the order in which they were added.
        fields.metaEntries = {MetaEntry("Rack", "B&#39;s <7>"), MetaEntry("Lab", "North")};
        fields.extended = c.on;
        ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
    }
}

TEST_F(ReportHead, ExtendedSummaryWithoutItemsAddsNothing)
{
    EnvGuard extended(kExtended, std::string("1"));
    auto suite = m_Site.Make();
    // Even with the switch on, a suite without metadata gets no empty display block.
    ExpectRunText(Head(*suite), ExpectedHead(FieldsOf(*suite)), m_Window);
}

TEST_F(ReportHead, DeviceRowsFollowTheirOwnOrderWhenSwitchedOn)
{
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* what;
        std::optional<bool> exists; // nullopt: DUTInfoExists never called
        const wchar_t* tid;
        const wchar_t* testBed;
        const wchar_t* room;
        const wchar_t* comments;
        Rows rows;
    };
    // The rows keep the order TID, test bed, room, comments, whichever of them are present. Texts
    // alone are not enough: without the switch, or with it off, no row appears although all four
    // are set.
    const Case cases[] = {
        {"TID and comments",
         true,
         L"T-1",
         nullptr,
         nullptr,
         L"ok",
         {{"TEST ID NUMBER (TID)", "T-1"}, {"COMMENTS", "ok"}}},
        {"all four",
         true,
         L"T-2",
         L"Bed <3>",
         L"R&D 101",
         L"it's \u00FC\u2013",
         {{"TEST ID NUMBER (TID)", "T-2"},
          {"TEST-BED", "Bed <3>"},
          {"ROOM NUMBER", "R&D 101"},
          {"COMMENTS", "it's \xC3\xBC\xE2\x80\x93"}}},
        {"switch never set", std::nullopt, L"T-3", L"B", L"R", L"C", {}},
        {"switched off", false, L"T-4", L"B", L"R", L"C", {}},
        {"empty texts are left out", true, L"", L"Bed", L"", nullptr, {{"TEST-BED", "Bed"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new suite for each case, so that no device text or switch carries over from the one
        // before.
        auto suite = m_Site.Make();
        if (c.exists)
            suite->DUTInfoExists(*c.exists);
        suite->DUTInfoTID(c.tid);
        suite->DUTInfoTestBed(c.testBed);
        suite->DUTInfoRoomNumber(c.room);
        suite->DUTInfoComments(c.comments);
        HeadFields fields = FieldsOf(*suite);
        fields.dutRows = c.rows;
        ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
    }
}

TEST_F(ReportHead, DeviceTextSetAgainToNullOrEmptyLeavesItsRowOut)
{
    auto suite = m_Site.Make();
    suite->DUTInfoExists(true);
    suite->DUTInfoTID(L"T-9");
    suite->DUTInfoComments(L"first");
    HeadFields fields = FieldsOf(*suite);
    fields.dutRows = {{"TEST ID NUMBER (TID)", "T-9"}, {"COMMENTS", "first"}};
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);

    // Null and the empty string must both clear a text that was already shown, not leave the old
    // one in place.
    suite->DUTInfoTID(nullptr);
    suite->DUTInfoComments(L"");
    fields.dutRows.clear();
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);

    // A cleared text can be set again, and its row returns.
    suite->DUTInfoComments(L"again");
    fields.dutRows = {{"COMMENTS", "again"}};
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
}

// UTF-8 and wide text give the same rows; ill-formed UTF-8 shows U+FFFD for each bad part,
// as the C interface stores it; nullptr (for either overload) leaves the row out.
TEST_F(ReportHead, DeviceTextsAsUtf8GiveTheRowsOfTheWideTexts)
{
    struct Case
    {
        const char* what;
        const char* utf8;
        const wchar_t* wide;
        const char* shown;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x93"
    // directly before "2" would be read as one longer escape. In the ill-formed text, FF can never
    // occur in UTF-8 and the final C3 lacks its second byte, so each becomes U+FFFD, the bytes EF
    // BF BD. The text with markup is expected in its row character for character.
    const Case cases[] = {
        {"plain", "TID-0042", L"TID-0042", "TID-0042"},
        {"beyond ASCII",
         "R\xC3\xBC 1\xE2\x80\x93"
         "2 \xF0\x9F\x94\x8C",
         L"R\u00FC 1\u2013"
         L"2 \U0001F50C",
         "R\xC3\xBC 1\xE2\x80\x93"
         "2 \xF0\x9F\x94\x8C"},
        {"escaped in the head", "<b>&'", L"<b>&'", "<b>&'"},
        {"ill-formed",
         "a\xFF"
         "b\xC3",
         L"a\uFFFD"
         L"b\uFFFD",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
    };
    using Setter = void (CTestSuiteLog::*)(const char*);
    using WideSetter = void (CTestSuiteLog::*)(const wchar_t*);
    // The type of each member pointer picks the overload, so the same name in both columns stands
    // for two different functions.
    const struct
    {
        const char* label;
        Setter narrow;
        WideSetter wide;
    } setters[] = {
        {"TEST ID NUMBER (TID)", &CTestSuiteLog::DUTInfoTID, &CTestSuiteLog::DUTInfoTID},
        {"TEST-BED", &CTestSuiteLog::DUTInfoTestBed, &CTestSuiteLog::DUTInfoTestBed},
        {"ROOM NUMBER", &CTestSuiteLog::DUTInfoRoomNumber, &CTestSuiteLog::DUTInfoRoomNumber},
        {"COMMENTS", &CTestSuiteLog::DUTInfoComments, &CTestSuiteLog::DUTInfoComments},
    };
    for (const Case& c : cases)
    {
        for (const auto& setter : setters)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + setter.label);
            // Two suites get the same text, one as UTF-8 and one as wide characters, and both must
            // show the same row.
            auto narrow = m_Site.Make();
            auto wide = m_Site.Make();
            narrow->DUTInfoExists(true);
            wide->DUTInfoExists(true);
            ((*narrow).*setter.narrow)(c.utf8);
            ((*wide).*setter.wide)(c.wide);
            HeadFields fields = FieldsOf(*narrow);
            fields.dutRows = {{setter.label, c.shown}};
            ExpectRunText(Head(*narrow), ExpectedHead(fields), m_Window);
            // The fields are taken anew because the head also contains the log file name, which
            // belongs to the suite.
            fields = FieldsOf(*wide);
            fields.dutRows = {{setter.label, c.shown}};
            ExpectRunText(Head(*wide), ExpectedHead(fields), m_Window);
        }
    }

    auto suite = m_Site.Make();
    suite->DUTInfoExists(true);
    suite->DUTInfoTID("TID-0042");
    suite->DUTInfoTestBed("Bed 2");
    suite->DUTInfoRoomNumber("R 1");
    suite->DUTInfoComments("ok");
    // A bare nullptr converts equally well to both pointer types, so these calls need an overload
    // that fits it better than either. Three of the four texts are cleared, to show that the
    // remaining row is untouched.
    suite->DUTInfoTID(nullptr);
    suite->DUTInfoTestBed(nullptr);
    suite->DUTInfoRoomNumber(nullptr);
    HeadFields fields = FieldsOf(*suite);
    fields.dutRows = {{"COMMENTS", "ok"}};
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
    // The getter reports a cleared text as null, not as an empty string.
    EXPECT_EQ(nullptr, suite->DUTInfoTID());
    suite->DUTInfoComments(nullptr);
    fields.dutRows.clear();
    ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
}

TEST_F(ReportHead, ResultFollowsTheCountersAndLinksToTheFirstFailedTest)
{
    // Status and counters are set separately, so a case can let them disagree.
    struct Record
    {
        bool actual;
        TEST_STATUS status;
        bool countsFailure;
        bool countsAbort;
    };
    struct Case
    {
        const char* what;
        std::vector<Record> records;
        std::string result;
    };
    // The counters decide between "passed" and "failed"; the statuses only choose the link. A
    // failing status that nobody counted still gives "passed", and a count without a failed actual
    // test gives "failed" without a link. In the last case the first record raised the count, but
    // it passed and is not the target, and the failed section is skipped as well.
    const Case cases[] = {
        {"no tests", {}, "passed"},
        {"failing statuses, nothing counted",
         {{true, TS_FAIL, false, false}, {true, TS_ABORT, false, false}},
         "passed"},
        {"a section counted a failure", {{false, TS_FAIL, true, false}}, "failed"},
        {"a passing test counted an abort", {{true, TS_PASS, false, true}}, "failed"},
        {"second test failed and counted",
         {{true, TS_PASS, false, false}, {true, TS_FAIL, true, false}},
         "<A href='#anchor_2'>failed</A>"},
        {"link goes to the first failed status, not to the counting record",
         {{true, TS_PASS, true, false},
          {false, TS_FAIL, false, false},
          {true, TS_FAIL_INFO, false, false},
          {true, TS_FAIL, false, false}},
         "<A href='#anchor_3'>failed</A>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto suite = m_Site.Make();
        int tests = 0;
        for (const Record& r : c.records)
        {
            suite->AddTestLog("T");
            CTestLog& record = *suite->CurrentTestLog();
            record.IsActualTest(r.actual);
            record.TestStatus(r.status);
            if (r.countsFailure)
                record.IncrFailures();
            if (r.countsAbort)
                record.IncrAborts();
            // Sections are left out of the number of tests: the last case has four records but
            // three tests.
            tests += r.actual ? 1 : 0;
        }
        HeadFields fields = FieldsOf(*suite);
        fields.testCount = tests;
        fields.result = c.result;
        ExpectRunText(Head(*suite), ExpectedHead(fields), m_Window);
    }
}

// The example of a complete head: two tests, the second failed, reported by CreateReportFile.
TEST_F(ReportHead, ReportOfTheExampleSuiteStartsWithItsFullHead)
{
    auto suite = m_Site.Make("Hub: Power/Reset", "Demo App");
    suite->SetSuiteName("Hub tests");
    suite->SetOSVersion("Windows 10");
    suite->ReleaseBuild(false);
    for (int i = 1; i <= 2; ++i)
    {
        suite->AddTestLog(i == 1 ? "Power" : "Reset");
        CTestLog& record = *suite->CurrentTestLog();
        // The fragment head is written before the record is marked as a test. Its line is dropped
        // when the fragment is copied, so it does not show in the expected sections.
        record.GenerateTempHeader();
        record.IsActualTest(true);
        if (i == 2)
        {
            record.TestStatus(TS_FAIL);
            record.IncrFailures();
            record.Write(TS_FAIL, "no response");
        }
        else
            record.Write(TS_INFO, "ok");
        record.Close();
    }
    // Opened only around the call that writes the head, since that is when the date and time rows
    // are filled in.
    ClockWindow window;
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();

    const std::string logFileName = suite->GetLogFileName();
    // Characters that a Windows file name cannot hold become hyphens: "Hub: Power/Reset" gives
    // "Hub- Power-Reset", followed by the date stamp.
    EXPECT_EQ("Hub- Power-Reset - " + std::string(suite->GetLogFileNameDateStamp()), logFileName);
    HeadFields fields = FieldsOf(*suite, "Demo App");
    fields.applicationRed = true;
    fields.suite = "Hub tests";
    fields.os = "Windows 10";
    fields.testCount = 2;
    fields.result = "<A href='#anchor_2'>failed</A>";
    // SetSuiteName added its entry earlier, so it stands first; CreateReportFile then adds the log
    // name and the test count before the head is written.
    fields.metaEntries = {MetaEntry("Suite-Name", "Hub tests"),
                          MetaEntry("Log-Name", logFileName + ".html"),
                          MetaEntry("Test-Count", "2")};
    // The sections are spelled out rather than built with the helpers. The failed test is the last
    // one, so its header has no link onward, and its message line carries the class err_log, which
    // the INFO line does not have.
    const std::string expected =
        ExpectedHead(fields) +
        "<DIV id='test-header'><A  name='anchor_1'>Power</A><DIV "
        "class='test-pass'>Passed</DIV></DIV>\n"
        "<DIV class='test-details'>\n"
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>ok</DIV></DIV>\n"
        "</DIV>\n"
        "<DIV id='test-header'><A  name='anchor_2'>Reset</A><DIV "
        "class='test-fail'>Failed</DIV></DIV>\n"
        "<DIV class='test-details'>\n"
        "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>no "
        "response</DIV></DIV>\n"
        "</DIV>\n" +
        kReportTail;
    ExpectRunFile(ReportPath(*suite), expected, window);
}
