// The two headers of a test: the fragment head at the top of its fragment file and the
// header line of the report with its anchor, link and badge.
#include "testlog/TestLogSupport.h"

#include <testreport/TestLog.h>
#include <testreport/TestStatus.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ios>
#include <string>

using testlogtest::ExpectStreamFailure;
using testlogtest::FragmentFolder;
using testlogtest::FragmentHead;
using testsupport::OnDisk;

namespace
{

// Writes the record's report header into a fresh file through std::ofstream and returns the
// whole file.
std::string ReportHeaderOf(const FragmentFolder& folder, const std::string& file,
                           const CTestLog& log, const char* nextFailureAnchor)
{
    {
        // The inner block ends the stream's life before the file is read back. An ofstream buffers
        // its output, so a read while it is still open could miss the header line.
        std::ofstream report(folder.path(file));
        std::ofstream& returned = log.OutputTestHeader(report, nextFailureAnchor);
        // The header call hands back the very stream it was given, so a caller can go on writing
        // after the header in the same expression, as LinesOfSeveralRecordsFollowEachOther does.
        EXPECT_EQ(&returned, &report);
        EXPECT_TRUE(report.good());
    }
    return folder.read(file);
}

} // namespace

// The name goes into the head byte for byte, unlike in the report header, which escapes markup
// characters. The names here hold no line breaks, the one thing the head does replace; the next
// test covers those.
TEST(FragmentHead, IsOneLineWithTheNameUnescaped)
{
    const struct
    {
        const char* what;
        // The UTF-8 row splits its literal after \xBC because a hex escape takes in as many hex
        // digits as follow: the f of "fung" would otherwise become part of the escape.
        const char* name;
    } cases[] = {
        {"plain name", "Voltage test"},
        {"markup characters stay", "a<b> & \"c\" 'd'"},
        {"UTF-8 bytes stay", "Pr\xC3\xBC"
                             "fung \xE2\x82\xAC"},
        {"empty name", ""},
    };
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A file of its own for each row keeps the text of one case out of the comparison of the
        // next, since the folder is shared by the whole loop.
        const std::string file = "head" + std::to_string(++row) + ".html";
        CTestLog log(c.name, folder.path(file).c_str(), 1);
        log.Open();
        log.GenerateTempHeader();
        // Flushed: the head can be read while the record is still open.
        EXPECT_EQ(folder.read(file), OnDisk(FragmentHead(c.name)));
        log.Close();
    }
}

// The head stays one line, so that the report, which leaves out only that line, never
// copies the rest of a name as live markup: each CR and LF of the name is written as a blank.
TEST(FragmentHead, LineBreaksOfTheNameAreWrittenAsBlanks)
{
    const struct
    {
        const char* what;
        const char* name;
        // The replacement is one blank for one character, so a CR LF pair gives two blanks and the
        // three breaks of the last row give three. Runs are neither merged nor trimmed: "a\rb\n"
        // ends in a blank.
        const char* inHead;
    } cases[] = {
        {"LF", "Probe\n<b>x</b>", "Probe <b>x</b>"},
        {"CR LF", "Probe\r\n<b>x</b>", "Probe  <b>x</b>"},
        {"CR alone and trailing LF", "a\rb\n", "a b "},
        {"only line breaks", "\n\r\n", "   "},
    };
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string file = "broken" + std::to_string(++row) + ".html";
        CTestLog log(c.name, folder.path(file).c_str(), 1);
        log.Open();
        log.GenerateTempHeader();
        log.Close();
        EXPECT_EQ(folder.read(file), OnDisk(FragmentHead(c.inHead)));
        // Only the written head is changed. The record still returns the name with its line
        // breaks, so other users of the name have to deal with them on their own.
        EXPECT_STREQ(log.TestName(), c.name);
    }
}

// The head is appended like any other output and not moved to the top. It stands first in a
// fragment only if GenerateTempHeader is called right after Open, before the first Write; here the
// INFO line was written earlier and so comes before it.
TEST(FragmentHead, GoesWhereTheFileEndsAtThatMoment)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("late.html").c_str(), 1);
    log.Open();
    log.Write(TS_INFO, "first");
    log.GenerateTempHeader();
    log.Close();
    EXPECT_EQ(folder.read("late.html"),
              OnDisk("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>first</DIV></DIV>\n" +
                     FragmentHead("T")));
}

// Calling GenerateTempHeader before Open throws once, with a text built from the path, and leaves
// the record marked as failed. The order of calls therefore matters: the mark outlives a later
// Open.
TEST(FragmentHead, OnAClosedRecordFailsAndTheRecordWritesNothingMore)
{
    FragmentFolder folder;
    const std::string path = folder.path("closed.html");
    CTestLog log("T", path.c_str(), 1);
    ExpectStreamFailure([&] { log.GenerateTempHeader(); }, testlogtest::NoFileText(path));
    EXPECT_FALSE(log.IsOpen());

    // Opening does not clear the failed mark. From here on the head and the message are dropped
    // without an exception, so the file stays empty although the calls appear to succeed.
    log.Open();
    EXPECT_NO_THROW(log.GenerateTempHeader());
    EXPECT_NO_THROW(log.Write(TS_INFO, "silent"));
    log.Close();
    EXPECT_EQ(folder.read("closed.html"), "");
}

// For an actual test the name is wrapped in an anchor made from the index and followed by a badge.
// A link to the next failure is put inside the anchor only if the record points to a failed test
// and an anchor text was passed; either one alone gives no link. A record that is not an actual
// test gets its bare name and nothing else.
TEST(ReportHeader, LineFollowsActualTestLinkAndBadge)
{
    const struct
    {
        const char* what;
        const char* name;
        int index;
        bool actual;
        TEST_STATUS status;
        bool pointsToFailed;
        const char* nextFailure;
        // The expected text is compared character by character, including the two blanks between A
        // and name. The name is escaped, apart from its apostrophes, while the anchor text passed
        // in goes out as it is, so a caller must pass one that is fit for an attribute.
        const char* line;
    } cases[] = {
        {"failed test linking onward", "B", 3, true, TS_FAIL, true, "anchor_5",
         "<DIV id='test-header'><A  name='anchor_3'><A href='#anchor_5'>B</A></A><DIV "
         "class='test-fail'>Failed</DIV></DIV>"},
        {"passing test without link", "A", 2, true, TS_PASS, false, nullptr,
         "<DIV id='test-header'><A  name='anchor_2'>A</A><DIV "
         "class='test-pass'>Passed</DIV></DIV>"},
        {"not an actual test", "Setup", 1, false, TS_PASS, false, nullptr,
         "<DIV id='test-header'>Setup</DIV>"},
        {"not an actual test: no anchor, link or badge whatever its state", "Setup", 4, false,
         TS_FAIL | TS_ABORT, true, "anchor_9", "<DIV id='test-header'>Setup</DIV>"},
        {"not an actual test: name escaped", "a<b>&\"c\"'", 1, false, TS_PASS, false, nullptr,
         "<DIV id='test-header'>a&lt;b&gt;&amp;&quot;c&quot;'</DIV>"},
        {"actual test: name escaped", "a<b", 6, true, TS_PASS, false, nullptr,
         "<DIV id='test-header'><A  name='anchor_6'>a&lt;b</A><DIV "
         "class='test-pass'>Passed</DIV></DIV>"},
        {"points to a failed test but no anchor given", "F", 2, true, TS_FAIL, true, nullptr,
         "<DIV id='test-header'><A  name='anchor_2'>F</A><DIV "
         "class='test-fail'>Failed</DIV></DIV>"},
        {"anchor given but does not point to a failed test", "F", 2, true, TS_FAIL, false,
         "anchor_7",
         "<DIV id='test-header'><A  name='anchor_2'>F</A><DIV "
         "class='test-fail'>Failed</DIV></DIV>"},
        {"a passing test may link too", "P", 1, true, TS_INFO, true, "anchor_2",
         "<DIV id='test-header'><A  name='anchor_1'><A href='#anchor_2'>P</A></A><DIV "
         "class='test-pass'>Passed</DIV></DIV>"},
        {"anchors are not escaped", "N", -2, true, TS_ABORT, true, "a&b<c>",
         "<DIV id='test-header'><A  name='anchor_-2'><A href='#a&b<c>'>N</A></A><DIV "
         "class='test-fail'>Failed (Aborted)</DIV></DIV>"},
        {"empty name", "", 0, true, TS_WARNING, false, nullptr,
         "<DIV id='test-header'><A  name='anchor_0'></A><DIV "
         "class='test-pass'>Passed</DIV></DIV>"},
    };
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The path is a mere placeholder: the record is never opened, and the report header needs
        // no fragment file.
        CTestLog log(c.name, "unused.html", c.index);
        log.IsActualTest(c.actual);
        log.TestStatus(c.status);
        log.PointsToFailedTest(c.pointsToFailed);
        const std::string file = "header" + std::to_string(++row) + ".html";
        EXPECT_EQ(ReportHeaderOf(folder, file, log, c.nextFailure),
                  OnDisk(std::string(c.line) + "\n"));
    }
}

// The badge depends on the status alone. The abort bit is looked at first and adds "(Aborted)",
// whatever is combined with it; otherwise the passing rule picks Passed or Failed. TS_WARNING with
// TS_PASS passes, for example, but TS_WARNING with TS_FAIL_INFO fails.
TEST(ReportHeader, BadgeFollowsThePassingRuleAndTheAbortBit)
{
    const char* const passed = "<DIV class='test-pass'>Passed</DIV>";
    const char* const failed = "<DIV class='test-fail'>Failed</DIV>";
    const char* const aborted = "<DIV class='test-fail'>Failed (Aborted)</DIV>";
    const struct
    {
        const char* what;
        TEST_STATUS status;
        const char* badge;
    } cases[] = {
        {"TS_PASS", TS_PASS, passed},
        {"TS_INFO", TS_INFO, passed},
        {"TS_WARNING", TS_WARNING, passed},
        {"TS_PASS | TS_WARNING", TS_PASS | TS_WARNING, passed},
        {"TS_INFO | TS_WARNING", TS_INFO | TS_WARNING, passed},
        {"TS_FAIL", TS_FAIL, failed},
        {"TS_FAIL_INFO", TS_FAIL_INFO, failed},
        {"TS_UNKNOWN", TS_UNKNOWN, failed},
        {"TS_WARNING | TS_FAIL_INFO", TS_WARNING | TS_FAIL_INFO, failed},
        {"TS_INFO | TS_FAIL", TS_INFO | TS_FAIL, failed},
        {"TS_ABORT", TS_ABORT, aborted},
        {"TS_ABORT | TS_FAIL", TS_ABORT | TS_FAIL, aborted},
        {"TS_INFO | TS_ABORT", TS_INFO | TS_ABORT, aborted},
        {"TS_WARNING | TS_ABORT", TS_WARNING | TS_ABORT, aborted},
    };
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestLog log("T", "unused.html", 8);
        // Without this flag the header would have no badge at all and every row would fail.
        log.IsActualTest(true);
        log.TestStatus(c.status);
        const std::string file = "badge" + std::to_string(++row) + ".html";
        EXPECT_EQ(ReportHeaderOf(folder, file, log, nullptr),
                  OnDisk("<DIV id='test-header'><A  name='anchor_8'>T</A>" + std::string(c.badge) +
                         "</DIV>\n"));
    }
}

// A skipped test's badge has a look of its own in the badge itself, so that the style sheet
// stays the same; its reason is the badge's title. A failing status wins over the mark.
TEST(ReportHeader, SkippedBadgeShowsItsLookAndItsReasonAsTitle)
{
    // The text stops before the closing bracket of the tag, so that each row can either close it
    // directly or put a title attribute in first.
    const std::string skipped = "<DIV class='test-skip' style='float: right; border-left: "
                                "ridge 2px #FFFDD; min-width: 6em; background-color: #C0C0C0;'";
    const struct
    {
        const char* what;
        TEST_STATUS status;
        bool actual;
        // Null and empty both mean that no title is written, yet the test still counts as skipped.
        // The title stands in single quotes, so its apostrophes must become entities, which the
        // name in the header does not need. Each CR and LF turns into a blank, hence two blanks
        // after "it's".
        const char* reason; // given to Skip
        std::string line;
    } cases[] = {
        {"no reason", TS_PASS, true, nullptr,
         "<DIV id='test-header'><A  name='anchor_4'>T</A>" + skipped + ">Skipped</DIV></DIV>"},
        {"empty reason: no title", TS_INFO, true, "",
         "<DIV id='test-header'><A  name='anchor_4'>T</A>" + skipped + ">Skipped</DIV></DIV>"},
        {"reason as title", TS_WARNING, true, "no device",
         "<DIV id='test-header'><A  name='anchor_4'>T</A>" + skipped +
             " title='no device'>Skipped</DIV></DIV>"},
        {"reason escaped, apostrophes as entities, one line", TS_PASS, true,
         "<b> & \"q\" it's\r\nnext\nline",
         "<DIV id='test-header'><A  name='anchor_4'>T</A>" + skipped +
             " title='&lt;b&gt; &amp; &quot;q&quot; it&#39;s  next line'>Skipped</DIV></DIV>"},
        {"failing status wins", TS_FAIL, true, "no device",
         "<DIV id='test-header'><A  name='anchor_4'>T</A><DIV "
         "class='test-fail'>Failed</DIV></DIV>"},
        {"abort wins", TS_ABORT, true, "no device",
         "<DIV id='test-header'><A  name='anchor_4'>T</A><DIV "
         "class='test-fail'>Failed (Aborted)</DIV></DIV>"},
        {"not an actual test: no badge", TS_PASS, false, "no device",
         "<DIV id='test-header'>T</DIV>"},
    };
    FragmentFolder folder;
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestLog log("T", "unused.html", 4);
        log.IsActualTest(c.actual);
        log.TestStatus(c.status);
        // The mark does not replace the status set above: TS_FAIL and TS_ABORT keep their usual
        // badges and the reason is then not shown anywhere in the header.
        log.Skip(c.reason);
        const std::string file = "skip" + std::to_string(++row) + ".html";
        EXPECT_EQ(ReportHeaderOf(folder, file, log, nullptr), OnDisk(c.line + "\n"));
    }
}

// Each header ends its own line, so headers and other text can follow one another in one stream.
// The anchors also fit together: the first test links to anchor_3, which is the anchor the record
// with index 3 writes for itself.
TEST(ReportHeader, LinesOfSeveralRecordsFollowEachOther)
{
    FragmentFolder folder;
    CTestLog setup("Setup", "unused.html", 1);
    CTestLog first("First", "unused.html", 2);
    first.IsActualTest(true);
    first.TestStatus(TS_FAIL);
    first.PointsToFailedTest(true);
    CTestLog second("Second", "unused.html", 3);
    second.IsActualTest(true);
    second.TestStatus(TS_ABORT);
    {
        std::ofstream report(folder.path("report.html"));
        // An anchor is passed here on purpose: the setup record is not an actual test, so the text
        // must not show up in its line.
        setup.OutputTestHeader(report, "anchor_2");
        first.OutputTestHeader(report, "anchor_3") << "after\n";
        second.OutputTestHeader(report, nullptr);
    }
    EXPECT_EQ(folder.read("report.html"),
              OnDisk("<DIV id='test-header'>Setup</DIV>\n"
                     "<DIV id='test-header'><A  name='anchor_2'><A "
                     "href='#anchor_3'>First</A></A><DIV class='test-fail'>Failed</DIV></DIV>\n"
                     "after\n"
                     "<DIV id='test-header'><A  name='anchor_3'>Second</A><DIV "
                     "class='test-fail'>Failed (Aborted)</DIV></DIV>\n"));
}

// The record has its fragment open while the header goes to another stream. The two outputs must
// stay apart, so the fragment ends up with its one message and no header.
TEST(ReportHeader, DoesNotTouchTheFragmentFile)
{
    FragmentFolder folder;
    CTestLog log("T", folder.path("fragment.html").c_str(), 1);
    log.Open();
    log.Write(TS_INFO, "x");
    ReportHeaderOf(folder, "report.html", log, nullptr);
    log.Close();
    EXPECT_EQ(folder.read("fragment.html"),
              OnDisk("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>x</DIV></DIV>\n"));
}

TEST(ReportHeader, FailureOfTheReportStreamPassesThrough)
{
    FragmentFolder folder;
    CTestLog log("T", "unused.html", 1);
    // The folder "missing" does not exist and ofstream does not create folders, so the open fails
    // and leaves a stream without a file behind it.
    std::ofstream report((folder.dir() / "missing" / "report.html").string());
    ASSERT_FALSE(report.is_open());
    // The failed open has set failbit. Switching exceptions on with that bit still set would throw
    // at once, outside the EXPECT_THROW, so the state is cleared first.
    report.clear();
    report.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    // The write now fails because no file is behind the stream. The record lets the stream's own
    // exception through instead of swallowing it or turning it into another type.
    EXPECT_THROW(log.OutputTestHeader(report, nullptr), std::ios_base::failure);
}
