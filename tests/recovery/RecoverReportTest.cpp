// Rebuilding the report of a run whose application died: the round trip of a finished run,
// runs left alone, and the marks a recovered report carries for what was lost. A dead run is
// made by copying a live run's log directory: the copy's lock is held by nobody.
#include "suitelog/ReportExpectations.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using suitetest::SuiteSite;
using testsupport::EnvGuard;
using testsupport::TempDir;

namespace
{

// The line a recovered report puts at the end of a section whose test was still open when the run
// died. The tests compare whole lines with it, so a change of wording in the recovery has to be
// made here too.
const std::string kUnfinishedLine =
    "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>The run ended "
    "here: the application stopped before this test finished.</DIV></DIV>";

// The badge of a recovered test whose verdict the journal does not hold, and the header's end.
const std::string kNotKnownBadge =
    "<DIV class='test-unknown' style='float: right; border-left: ridge 2px #FFFDD; min-width: "
    "6em; background-color: #FFFF88;'>Not known</DIV></DIV>";

// The report's lines, without line ends.
std::vector<std::string> Lines(const fs::path& file)
{
    return testsupport::ReadFileLines(file);
}

// The lines after the opening of the suite-output block: the sections and the tail.
std::vector<std::string> Sections(const std::vector<std::string>& lines)
{
    // With no opening line the result is empty instead of starting from a wrong place, so the
    // comparison that follows fails with readable output. The opening line itself is left out,
    // which is why the expected lists end with one more closing DIV than their sections need: it
    // closes the suite-output block.
    const auto open = std::find(lines.begin(), lines.end(), "<DIV id='suite-output'>");
    return open == lines.end() ? std::vector<std::string>()
                               : std::vector<std::string>(open + 1, lines.end());
}

// Gives the value of the first summary row with this label, or a text naming the missing label, so
// that a failed comparison says which row was absent. The label is matched together with the
// closing STRONG tag, so "TIME" does not match a longer label that starts with it.
std::string Row(const std::vector<std::string>& lines, const std::string& label)
{
    const std::string opening = "\t<DIV><STRONG>" + label + "</STRONG>: ";
    for (const std::string& line : lines)
    {
        // Besides the opening, ten characters are cut from the end of the line. The row's closing
        // text must keep that length, or the values returned here gain or lose characters.
        if (line.compare(0, opening.size(), opening) == 0)
            return line.substr(opening.size(), line.size() - opening.size() - 10);
    }
    return "(no " + label + " row)";
}

// A copy of the run's log directory under `into`, with the same last level (the date stamp).
fs::path DeadCopy(const CTestSuiteLog& suite, const TempDir& into)
{
    // The filename() call gives the last level only while the log directory's name has no
    // separator at its end. With one it would be empty, and the files would land directly in
    // `into`, without the date stamp as a level of their own.
    const fs::path from(suite.GetLogDirectoryName());
    const fs::path to = into.path() / from.filename();
    fs::copy(from, to, fs::copy_options::recursive);
    return to;
}

// The value of a field of the journal's last suite line, as it stands there.
std::string JournalField(const fs::path& logDirectory, const std::string& name)
{
    // Later suite lines overwrite the value, so the last one that holds the field wins. If none
    // does, this text is returned and shows up in the failed comparison.
    std::string value = "(no " + name + " field)";
    for (const std::string& line :
         testsupport::SplitLines(testsupport::ReadFileBytes(logDirectory / "temp" / "run.journal")))
    {
        if (line.rfind("suite\t", 0) != 0)
            continue;
        // The leading tab keeps a name from matching the end of a longer one.
        const std::string opening = "\t" + name + "=";
        const std::size_t at = line.find(opening);
        if (at != std::string::npos)
        {
            // The value runs up to the next tab. For the last field there is none: in
            // "suite\ta=1\tb=2" the field b is found at 9 and starts at 12, find gives npos, and
            // substr cuts the huge count down to the end of the line, giving "2".
            const std::size_t start = at + opening.size();
            value = line.substr(start, line.find('\t', start) - start);
        }
    }
    return value;
}

// Adds bytes at the end of a file as a process dying inside a write would leave them. Binary mode
// keeps line ends as given on every platform, and no line end is added, so the caller decides
// whether the last line is whole.
void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::out | std::ios::app | std::ios::binary);
    out << bytes;
}

// Runs the recovery under test and gives back the path of the report. A refusal comes out as an
// exception, which the tests for live and empty directories expect. The temporary string lives
// until the call has returned, so the pointer into it stays valid.
std::string Recover(const fs::path& logDirectory)
{
    return CTestSuiteLog::RecoverReport(logDirectory.string().c_str());
}

// The value of a field of the journal's last record line for `position`, as it stands there.
std::string JournalRecordField(const fs::path& logDirectory, std::uint64_t position,
                               const std::string& name)
{
    std::string value = "(no " + name + " field)";
    // The tab after the number ends it, so position 1 does not match the lines of positions 10 or
    // 100.
    const std::string opening = "record\tposition=" + std::to_string(position) + "\t";
    for (const std::string& line :
         testsupport::SplitLines(testsupport::ReadFileBytes(logDirectory / "temp" / "run.journal")))
    {
        if (line.rfind(opening, 0) != 0)
            continue;
        // The search covers the whole line, not just the part after the opening, because the tab
        // that ends the position is also the tab in front of the next field. Skipping the opening
        // would lose that field.
        const std::string field = "\t" + name + "=";
        const std::size_t at = line.find(field);
        if (at != std::string::npos)
        {
            const std::size_t start = at + field.size();
            value = line.substr(start, line.find('\t', start) - start);
        }
    }
    return value;
}

// The report's header line of the record with this anchor.
std::string HeaderLine(const std::vector<std::string>& lines, int anchor)
{
    // The quote after the number keeps anchor_1 from matching anchor_10. The match must be at the
    // start of the line, so links to the anchor elsewhere in the report are passed over.
    const std::string opening =
        "<DIV id='test-header'><A  name='anchor_" + std::to_string(anchor) + "'>";
    for (const std::string& line : lines)
    {
        if (line.rfind(opening, 0) == 0)
            return line;
    }
    return "(no header of anchor_" + std::to_string(anchor) + ")";
}

// The JUnit file's test cases, each its whole element (from its opening line to its end).
std::vector<std::string> JUnitCases(const fs::path& file)
{
    // A small state machine over the lines: `inside` is true between an opening line and its
    // closing line. It is set only after a case was pushed, so cases.back() below has an element
    // to add to.
    std::vector<std::string> cases;
    bool inside = false;
    for (const std::string& line : testsupport::SplitLines(testsupport::ReadFileBytes(file)))
    {
        if (line.rfind("    <testcase ", 0) == 0)
        {
            cases.push_back(line + "\n");
            // An opening line that ends with "/>" is the whole element, so nothing after it is
            // collected. The line starts with the prefix tested above and is therefore longer than
            // two characters.
            inside = line.compare(line.size() - 2, 2, "/>") != 0;
            continue;
        }
        if (!inside)
            continue;
        cases.back() += line + "\n";
        // The closing line is compared whole, indentation included. If the writer indented it
        // otherwise, a case would run on and take in the lines that follow it.
        inside = line != "    </testcase>";
    }
    return cases;
}

// A suite with every kind of record and head text the report shows.
void RunNastySuite(CTestSuiteLog& suite)
{
    suite.SetSuiteName("Hub <power> & \"reset\"");
    suite.SetOSVersion("Test OS 1.0");
    suite.AddMeta("Station's", "bench 'B'");
    suite.DUTInfoExists(true);
    suite.DUTInfoTID(L"TID-7");
    suite.DUTInfoComments(L"Gr\u00FC\u00DFe");
    suite.ReleaseBuild(false);

    // This record is not marked as an actual test, so the suite has four records but counts three
    // tests. The Test-Count line checked after a cut-short report relies on that.
    suite.AddTestLog("Setup");
    suite.CurrentTestLog()->GenerateTempHeader();
    // The message has a line break and an empty line inside it, so its text spreads over several
    // lines of the fragment and must still come back as one message.
    suite.CurrentTestLog()->Write(TS_INFO, "power on\nsecond line\n\nafter a gap");
    suite.CurrentTestLog()->Close();

    suite.AddTestLog("Voltage <5V>");
    CTestLog* test = suite.CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_FAIL, "3.1 V < 4.5 V", "color: 'blue'");
    test->Write(TS_WARNING, L"ripple \u00B1 5 %");
    test->IncrFailures();
    test->IncrWarnings();
    // Fixed times, twelve seconds apart (1715954601 - 1715954589), keep this record's values
    // independent of the clock of the test run.
    test->StartTime(ZkTimePoint(std::chrono::seconds(1715954589)));
    test->StopTime(ZkTimePoint(std::chrono::seconds(1715954601)));
    test->TestStatus(TS_FAIL);
    test->Close();

    // This record gets a status but no Close, so CreateReportFile meets a record that is still
    // open, and the recovery has to show it the way the finished report did.
    suite.AddTestLog("Left open");
    test = suite.CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_INFO, "fine");
    test->TestStatus(TS_PASS);

    suite.AddTestLog("Aborted");
    test = suite.CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_ABORT, "user stop");
    test->IncrAborts();
    test->TestStatus(TS_ABORT);
    test->Close();
}

} // namespace

// Finishes a run, deletes its report and JUnit file, recovers them, and compares line by line
// after taking out what a recovery adds. Both forms of the summary are run, since they differ in
// the lines they hold.
TEST(RecoverReport, AFinishedRunWhoseReportIsDeletedRecoversToTheSameBytes)
{
    for (const bool extended : {false, true})
    {
        SCOPED_TRACE(extended ? "extended summary" : "plain summary");
        EnvGuard summary("ZK_SHOW_EXTENDED_SUMMARY",
                         extended ? std::optional<std::string>("1") : std::nullopt);
        EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
        SuiteSite site;
        fs::path logDirectory;
        fs::path report;
        {
            // The suite lives only in this block. Recovering the directory of a live run throws,
            // so the run has to be gone before Recover is called, and the paths needed later are
            // taken while it still exists.
            auto suite = site.Make("Round trip", "Rig");
            RunNastySuite(*suite);
            suite->CreateReportFile();
            logDirectory = suite->GetLogDirectoryName();
            report = suitetest::ReportPath(*suite);
        }
        const std::vector<std::string> original = Lines(report);
        fs::path junitFile = report;
        junitFile.replace_extension(".xml");
        const std::string junit = testsupport::ReadFileBytes(junitFile);
        // Both outputs must be gone first: a complete report is left as it is, and the test would
        // then compare the original with itself.
        fs::remove(report);
        fs::remove(junitFile);

        EXPECT_EQ(report.string(), Recover(logDirectory));
        // The JUnit file comes back as it was (names, statuses, counters and times), with
        // the "Recovered" item as one more property.
        std::vector<std::string> junitLines =
            testsupport::SplitLines(testsupport::ReadFileBytes(junitFile));
        const auto isRecoveredProperty = [](const std::string& line)
        { return line.find("<property name=\"Recovered\" value=\"") != std::string::npos; };
        // The count is checked before the lines are erased. Otherwise a missing or doubled
        // property would be removed unseen, and the comparison below would still pass.
        EXPECT_EQ(1, std::count_if(junitLines.begin(), junitLines.end(), isRecoveredProperty));
        junitLines.erase(std::remove_if(junitLines.begin(), junitLines.end(), isRecoveredProperty),
                         junitLines.end());
        EXPECT_EQ(testsupport::SplitLines(junit), junitLines);
        std::vector<std::string> recovered = Lines(report);
        // The recovered report adds its "Recovered" item (a META line, and a line of the
        // visible block) and its RECOVERED summary row; DATE and TIME are those the run
        // noted in its journal when it started, the original's those of its report.
        const auto isRecoveredItem = [](const std::string& line)
        {
            return line.find("name='Recovered' content='") != std::string::npos ||
                   line.rfind("\t<DIV><STRONG>RECOVERED</STRONG>: ", 0) == 0;
        };
        // The extended summary holds one more of these lines than the plain one. They are counted
        // here and then erased, so that the remaining lines pair up by index with the original's.
        EXPECT_EQ(extended ? 3 : 2,
                  std::count_if(recovered.begin(), recovered.end(), isRecoveredItem));
        EXPECT_EQ(JournalField(logDirectory, "runDate"), Row(recovered, "DATE"));
        EXPECT_EQ(JournalField(logDirectory, "runTime"), Row(recovered, "TIME"));
        EXPECT_EQ(Row(original, "WORKSTATION"), JournalField(logDirectory, "workstation"));
        EXPECT_EQ(Row(original, "OPERATOR"), JournalField(logDirectory, "operator"));
        recovered.erase(std::remove_if(recovered.begin(), recovered.end(), isRecoveredItem),
                        recovered.end());
        // The loop below reads `recovered` with the indexes of `original`, so differing sizes must
        // end the test here rather than lead to a read past the end.
        ASSERT_EQ(original.size(), recovered.size());
        for (std::size_t i = 0; i < original.size(); ++i)
        {
            // The two rows are recognised by their label with its tags, so another line that
            // merely contains the word DATE or TIME is still compared.
            const bool runValue = original[i].find("<STRONG>DATE</STRONG>") != std::string::npos ||
                                  original[i].find("<STRONG>TIME</STRONG>") != std::string::npos;
            if (!runValue)
            {
                EXPECT_EQ(original[i], recovered[i]) << "line " << i + 1;
            }
        }
    }
}

// A run killed inside its last test: the journal kept each closed record's skip mark and
// reason, the elapsed time its record gave (one set, one measured) and its JUnit identity, so
// the recovered report and JUnit file show those records as the run itself would have.
TEST(RecoverReport, AKilledRunKeepsItsSkipsElapsedTimesAndJUnitIdentities)
{
    EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Skips and times", "Rig");
    const ZkTimePoint second(std::chrono::seconds(1715954589));

    suite->AddTestLog("Skipped probe");
    CTestLog* test = suite->CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_INFO, "no DUT on port 3");
    // The reason contains characters that are special in HTML. The journal is expected to hold it
    // raw, while its display is checked by comparing the header with the live report's.
    test->Skip("no DUT & <port 3>");
    test->JUnitIdentity("Hub.Power", "skipped_probe");
    test->Close();

    suite->AddTestLog("Quick probe");
    test = suite->CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->StartTime(second);
    test->Write(TS_INFO, "0.9 s");
    test->StopTime(second);
    // Start and stop are the same second, so their difference is zero. The 900123 microseconds
    // expected in the journal can therefore come only from this call.
    test->ElapsedTime(std::chrono::microseconds(900123));
    test->Close();

    suite->AddTestLog("Measured probe");
    test = suite->CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->StartTime(ZkTimePoint(std::chrono::seconds(1715954600)));
    test->Write(TS_INFO, "measured");
    test->StopTime(ZkTimePoint(std::chrono::seconds(1715954600)));
    test->JUnitIdentity(nullptr, "measured");
    test->Close();
    // No elapsed time was set for this record, and the measured one differs from run to run. It is
    // read back after the close and compared with the journal instead of with a constant.
    const std::int64_t measured = test->ElapsedTime().count();

    suite->AddTestLog("Left open");
    test = suite->CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_INFO, "the run dies here");
    // The copy is taken while the fourth record is open, and the live suite goes on afterwards.
    // Taken after the Close further down, it would hold four finished records and nothing would be
    // left to mark as aborted.
    const fs::path copy = DeadCopy(*suite, dead);

    const std::pair<const char*, std::string> journaled[] = {
        {"skipped", "1"},
        {"skipReason", "no DUT & <port 3>"},
        {"elapsedMicroseconds", "0"},
        {"junitClassName", "Hub.Power"},
        {"junitCaseName", "skipped_probe"},
    };
    for (const auto& [name, value] : journaled)
        EXPECT_EQ(value, JournalRecordField(copy, 1, name)) << name;
    EXPECT_EQ("0", JournalRecordField(copy, 2, "skipped"));
    EXPECT_EQ("900123", JournalRecordField(copy, 2, "elapsedMicroseconds"));
    EXPECT_EQ(std::to_string(measured), JournalRecordField(copy, 3, "elapsedMicroseconds"));
    // The C++ literal is a backslash followed by a hyphen. That is what the journal holds for the
    // class name given as nullptr above, while the case name of the same record was set.
    EXPECT_EQ("\\-", JournalRecordField(copy, 3, "junitClassName"));

    // The run as it would have ended: its own report and JUnit file, for comparison.
    suite->CurrentTestLog()->Close();
    suite->CreateReportFile();
    const std::vector<std::string> live = Lines(suitetest::ReportPath(*suite));
    fs::path liveJUnit = suitetest::ReportPath(*suite);
    liveJUnit.replace_extension(".xml");
    const std::vector<std::string> liveCases = JUnitCases(liveJUnit);

    const fs::path report = Recover(copy);
    const std::vector<std::string> lines = Lines(report);
    // Finding the text at 0 means the header starts with it. This also keeps the loop below honest
    // for the first anchor: if both reports lacked the header, HeaderLine would return the same
    // placeholder twice and the two would compare equal.
    EXPECT_EQ(0u, HeaderLine(live, 1).find("<DIV id='test-header'><A  name='anchor_1'>Skipped "
                                           "probe</A><DIV class='test-skip'"));
    for (int anchor = 1; anchor <= 3; ++anchor)
        EXPECT_EQ(HeaderLine(live, anchor), HeaderLine(lines, anchor)) << "anchor " << anchor;
    EXPECT_EQ("4", Row(lines, "NUMBER OF TESTS"));
    // The fourth header is checked against its own text and not against the live report, because
    // the live run closed this record and the killed one did not.
    EXPECT_EQ("<DIV id='test-header'><A  name='anchor_4'>Left open</A><DIV "
              "class='test-fail'>Failed (Aborted)</DIV></DIV>",
              HeaderLine(lines, 4));

    fs::path junit = report;
    junit.replace_extension(".xml");
    const std::vector<std::string> cases = JUnitCases(junit);
    // Both sizes are asserted before the loop indexes the lists. Only the first three cases are
    // compared, since the fourth ended differently in the two runs.
    ASSERT_EQ(4u, liveCases.size());
    ASSERT_EQ(4u, cases.size());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(liveCases[i], cases[i]) << "case " << i + 1;
}

// Covers three directories in turn: that of a live run, which is refused with no report made; that
// of a finished run, whose report path comes back with its bytes unchanged; and an empty one,
// which is refused as well.
TEST(RecoverReport, LeavesALiveRunAndACompleteReportAlone)
{
    SuiteSite site;
    auto suite = site.Make("Alive", "Rig");
    suite->AddTestLog("Running");
    suite->CurrentTestLog()->Write(TS_INFO, "still here");
    const fs::path report = suitetest::ReportPath(*suite);
    EXPECT_THROW(Recover(suite->GetLogDirectoryName()), CZKRunTimeException);
    EXPECT_FALSE(fs::exists(report));

    suite->CreateReportFile();
    const std::string finished = testsupport::ReadFileBytes(report);
    const fs::path logDirectory = suite->GetLogDirectoryName();
    // Ends the run, so that the next call meets a dead run with a complete report. The directory
    // name had to be copied before this, as the suite is gone afterwards.
    suite.reset();
    EXPECT_EQ(report.string(), Recover(logDirectory));
    EXPECT_EQ(finished, testsupport::ReadFileBytes(report));

    TempDir empty;
    EXPECT_THROW(Recover(empty.path()), CZKRunTimeException);
}

// A report file that exists but breaks off must not be taken for a complete one. Here the run had
// finished its tests, so the rebuilt sections equal the original's, with no mark of an early end.
TEST(RecoverReport, RebuildsAReportCutShortInsideCreateReportFile)
{
    SuiteSite site;
    fs::path logDirectory;
    fs::path report;
    {
        auto suite = site.Make("Cut short", "Rig");
        RunNastySuite(*suite);
        suite->CreateReportFile();
        logDirectory = suite->GetLogDirectoryName();
        report = suitetest::ReportPath(*suite);
    }
    const std::vector<std::string> original = Lines(report);
    const std::string bytes = testsupport::ReadFileBytes(report);
    // Keeps the first half of the bytes, rounded down: 10001 bytes become 5000. The stream is a
    // temporary and closes at the end of this statement, so the short file is on disk before the
    // recovery reads it.
    std::ofstream(report, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);

    Recover(logDirectory);
    // The run had finished its tests: the sections are those of the finished report, and
    // the report's own metadata items stand once.
    EXPECT_EQ(Sections(original), Sections(Lines(report)));
    const std::vector<std::string> lines = Lines(report);
    EXPECT_EQ(1,
              std::count(lines.begin(), lines.end(), "\t<META name='Test-Count' content='3' />"));
}

// The first test was closed, the second was not. The second section is expected to show its whole
// message, then the torn one as an incomplete message, then the mark of the unfinished test, in
// that order.
TEST(RecoverReport, MarksTheUnfinishedTestAndShowsItsTornMessage)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Torn", "Rig");
    suite->AddTestLog("Probe A");
    suite->CurrentTestLog()->IsActualTest(true);
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_INFO, "one");
    suite->CurrentTestLog()->Close();
    suite->AddTestLog("Probe <B>");
    suite->CurrentTestLog()->IsActualTest(true);
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_FAIL, "two");
    const fs::path copy = DeadCopy(*suite, dead);
    // The process died inside a write of a message and inside a write of the journal.
    Append(copy / "temp" / "Test.2.html",
           "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>half \"a\n"
           "mess\xC3");
    // This tail has no line end, so it is not a whole journal line. The section below is expected
    // to keep the name "Probe <B>", which shows that nothing of "Renamed" was taken over.
    Append(copy / "temp" / "run.journal", "record\t1\tRenamed\t1\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0");

    const fs::path report = Recover(copy);
    const std::vector<std::string> lines = Lines(report);
    EXPECT_EQ("<A href='#anchor_2'>failed</A>", Row(lines, "RESULT"));
    EXPECT_EQ("2", Row(lines, "NUMBER OF TESTS"));
    const std::vector<std::string> expected = {
        "<DIV id='test-header'><A  name='anchor_1'>Probe A</A><DIV "
        "class='test-pass'>Passed</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>one</DIV></DIV>",
        "</DIV>",
        "<DIV id='test-header'><A  name='anchor_2'>Probe &lt;B&gt;</A><DIV "
        "class='test-fail'>Failed (Aborted)</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>two</DIV></DIV>",
        "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>Incomplete "
        "message: &lt;DIV class='err_log'&gt;&lt;DIV class='label'&gt;FAIL&lt;/DIV&gt;&lt;DIV "
        "class='content'&gt;half &quot;a",
        "mess</DIV></DIV>",
        kUnfinishedLine,
        "</DIV>",
        "</DIV>",
        "</BODY></HTML>",
    };
    EXPECT_EQ(expected, Sections(lines));
    // The recovery's own files are gone again.
    EXPECT_FALSE(fs::exists(copy / "temp" / "Recovered.2.html"));
}

// With its one record closed, no test can carry the blame for the early end, so the report gets a
// section of its own for it. That section has no anchor, and the RESULT row accordingly says
// "failed" without a link.
TEST(RecoverReport, ARunThatDiedBetweenTestsEndsWithAnAbortedSection)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Between", "Rig");
    suite->AddTestLog("Only");
    suite->CurrentTestLog()->IsActualTest(true);
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_INFO, "done");
    suite->CurrentTestLog()->Close();
    const fs::path copy = DeadCopy(*suite, dead);

    const std::vector<std::string> lines = Lines(Recover(copy));
    EXPECT_EQ("failed", Row(lines, "RESULT"));
    const std::vector<std::string> expected = {
        "<DIV id='test-header'><A  name='anchor_1'>Only</A><DIV "
        "class='test-pass'>Passed</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>done</DIV></DIV>",
        "</DIV>",
        "<DIV id='test-header'>Run ended early</DIV>",
        "<DIV class='test-details'>",
        "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>The run ended "
        "here: the application stopped before the suite finished.</DIV></DIV>",
        "</DIV>",
        "</DIV>",
        "</BODY></HTML>",
    };
    EXPECT_EQ(expected, Sections(lines));
}

// The close noted before the second Open must not count any more, or the section would be shown as
// passed. Messages from before and after the reopening belong to the same section, and the mark of
// the unfinished test stands after both.
TEST(RecoverReport, ARecordOpenedAgainAfterItsCloseIsUnfinished)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Reopened", "Rig");
    suite->AddTestLog("Again");
    CTestLog* test = suite->CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_INFO, "first");
    test->Close();
    test->Open();
    test->Write(TS_INFO, "second");
    const fs::path copy = DeadCopy(*suite, dead);

    const std::vector<std::string> expected = {
        "<DIV id='test-header'><A  name='anchor_1'>Again</A><DIV class='test-fail'>Failed "
        "(Aborted)</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>first</DIV></DIV>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>second</DIV></DIV>",
        kUnfinishedLine,
        "</DIV>",
        "</DIV>",
        "</BODY></HTML>",
    };
    EXPECT_EQ(expected, Sections(Lines(Recover(copy))));
}

// With the journal switched off, the fragments are what is left to rebuild from. A test's verdict
// is then "Not known" even where a FAIL message was written, and the report is named after the
// date stamp because the suite's name is not available.
TEST(RecoverReport, WithoutJournalCountsMessagesAndTakesNamesFromTheFragments)
{
    EnvGuard off("ZK_RECOVERY_STATE", "0");
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("No journal", "Rig");
    suite->AddTestLog("Alpha");
    CTestLog* test = suite->CurrentTestLog();
    test->GenerateTempHeader();
    test->Write(TS_WARNING, "w");
    // One message over two lines. The line break must not split it into two messages or make its
    // first line look torn.
    test->Write(TS_FAIL, "f1\nf2");
    test->Close();
    suite->AddTestLog("Beta");
    // No GenerateTempHeader call for this record, so its fragment holds messages but no head with
    // the name. It is expected under its number, as "Test 2", while Alpha keeps its name.
    suite->CurrentTestLog()->Write(TS_INFO, "no head");
    suite->CurrentTestLog()->Write(TS_INFO, "kept");
    const fs::path copy = DeadCopy(*suite, dead);

    const fs::path report = Recover(copy);
    const std::string stamp = suite->GetLogFileNameDateStamp();
    EXPECT_EQ("Recovered - " + stamp + ".html", report.filename().string());
    const std::vector<std::string> lines = Lines(report);
    EXPECT_EQ("Recovered - " + stamp, Row(lines, "LOG NAME"));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            "\t<META name='Recovered-Journal' content='none: the run kept no "
                            "journal' />"));
    const std::vector<std::string> expected = {
        "<DIV id='test-header'><A  name='anchor_1'><A href='#anchor_2'>Alpha</A></A>" +
            kNotKnownBadge,
        "<DIV class='test-details'>",
        "<DIV class='warn_log'><DIV class='label'>WARNING</DIV><DIV class='content'>w</DIV></DIV>",
        "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>f1",
        "f2</DIV></DIV>",
        "</DIV>",
        "<DIV id='test-header'><A  name='anchor_2'>Test 2</A>" + kNotKnownBadge,
        "<DIV class='test-details'>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>no head</DIV></DIV>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>kept</DIV></DIV>",
        kUnfinishedLine,
        "</DIV>",
        "</DIV>",
        "</BODY></HTML>",
    };
    EXPECT_EQ(expected, Sections(lines));
}

// The run kept a journal and the file is gone, which must read differently from a run that was
// told to keep none: "broken" here, "none" in the test before. The file is missing in both cases,
// so its absence alone does not decide.
TEST(RecoverReport, SaysSoWhenTheJournalIsBroken)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Broken", "Rig");
    suite->AddTestLog("One");
    const fs::path copy = DeadCopy(*suite, dead);
    fs::remove(copy / "temp" / "run.journal");

    const std::vector<std::string> lines = Lines(Recover(copy));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            "\t<META name='Recovered-Journal' content='broken: settings and "
                            "records after its last line are rebuilt from the fragments' />"));
}

// Lists the whole log directory with the journal on and off; the two runs may differ by the
// journal file alone. It then checks that clean-up leaves no temp directory.
TEST(RunJournal, OffLeavesExactlyTheFilesOfARunWithoutIt)
{
    for (const bool journal : {false, true})
    {
        SCOPED_TRACE(journal ? "journal on" : "journal off");
        EnvGuard state("ZK_RECOVERY_STATE",
                       journal ? std::optional<std::string>() : std::optional<std::string>("0"));
        SuiteSite site;
        auto suite = site.Make("Files", "Rig");
        suitetest::AddThreeTests(*suite);
        suite->CreateReportFile();
        const fs::path logDirectory = suite->GetLogDirectoryName();
        std::vector<std::string> files;
        // The iterator visits directories too, hence the entry "temp" in the expected list. Its
        // order is unspecified, so the names are sorted, and generic_string gives forward slashes
        // on every platform.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(logDirectory))
            files.push_back(fs::relative(entry.path(), logDirectory).generic_string());
        std::sort(files.begin(), files.end());
        // This list has to be in sorted order as written, since it is not sorted itself.
        // Upper-case letters sort before lower-case ones, so the Test fragments come before
        // run.journal, and the journal must be pushed before run.lock.
        std::vector<std::string> expected = {std::string(suite->GetLogFileName()) + ".html", "temp",
                                             "temp/Test.1.html", "temp/Test.2.html",
                                             "temp/Test.3.html"};
        // The lock tells a live run from a dead one whatever the switch says.
        if (journal)
            expected.push_back("temp/run.journal");
        expected.push_back("temp/run.lock");
        EXPECT_EQ(expected, files);

        // Clean-up removes the journal and the lock with the fragments.
        suite->AttemptDeleteTempFiles();
        EXPECT_FALSE(fs::exists(logDirectory / "temp"));
    }
}

namespace
{

// Creates the file or replaces its content. The temporary stream closes at the end of the
// statement, so the bytes can be read as soon as this returns.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::out | std::ios::binary | std::ios::trunc) << bytes;
}

// Callers pass a size no greater than the present one. With a greater one resize_file would extend
// the file with zero bytes instead of cutting it.
void Truncate(const fs::path& file, std::uintmax_t size)
{
    fs::resize_file(file, size);
}

// A link at `link` to `target`; false on Windows, where links need privileges that a test
// run does not have, and where links cannot be made.
bool MakeLink(const fs::path& target, const fs::path& link)
{
    if (fs::path::preferred_separator != '/')
        return false;
    std::error_code error;
    // The overload with an error code does not throw when the link cannot be made, so the caller
    // can skip its test. It also fails when `link` already exists, which is why an existing file
    // must be removed first.
    fs::create_symlink(target, link, error);
    return !error;
}

// Counts occurrences, moving on by one character after a hit, so overlapping ones would count too:
// "aa" stands twice in "aaa". The tests use it to compare "<DIV" with "</DIV>"; the slash keeps a
// closing tag from counting as an opening one.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Every section's header line, in order.
std::vector<std::string> Headers(const std::vector<std::string>& lines)
{
    std::vector<std::string> headers;
    for (const std::string& line : Sections(lines))
    {
        // Headers without an anchor match as well, so the "Run ended early" section is included.
        // That is why a dead copy of three closed tests can give four headers.
        if (line.rfind("<DIV id='test-header'>", 0) == 0)
            headers.push_back(line);
    }
    return headers;
}

// Three closed tests: passed, failed, passed, two messages each.
void RunThreeClosed(CTestSuiteLog& suite)
{
    const char* names[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i)
    {
        suite.AddTestLog(names[i]);
        CTestLog* test = suite.CurrentTestLog();
        test->IsActualTest(true);
        test->GenerateTempHeader();
        test->Write(TS_INFO, (std::string(names[i]) + " a").c_str());
        // Every second message has a line break in it, so a cut can fall between the two lines of
        // one message. The second test's is the FAIL that makes its verdict.
        test->Write(i == 1 ? TS_FAIL : TS_INFO, (std::string(names[i]) + " b\nline").c_str());
        if (i == 1)
            test->IncrFailures();
        test->TestStatus(i == 1 ? TS_FAIL : TS_PASS);
        test->Close();
    }
}

} // namespace

// Replaces first a fragment and then the journal by a link to a file outside the run. The report
// must still be made, without the outside text; for the journal it also says why the file was not
// read.
TEST(RecoverReport, NeverReadsAFragmentOrJournalThroughALink)
{
    TempDir outside;
    const fs::path secret = outside.path() / "secret.txt";
    // The outside file holds a well-formed message line. If it were read as a fragment it would
    // appear in the report like any other message, so the search for its text would find it.
    WriteBytes(secret,
               "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>SECRET</DIV></DIV>\n");
    for (const char* linked : {"Test.2.html", "run.journal"})
    {
        SCOPED_TRACE(linked);
        SuiteSite site;
        TempDir dead;
        auto suite = site.Make("Linked", "Rig");
        RunThreeClosed(*suite);
        const fs::path copy = DeadCopy(*suite, dead);
        fs::remove(copy / "temp" / linked);
        if (!MakeLink(secret, copy / "temp" / linked))
            GTEST_SKIP() << "symbolic links cannot be made here";

        const std::string report = testsupport::ReadFileBytes(Recover(copy));
        EXPECT_EQ(std::string::npos, report.find("SECRET"));
        if (std::string(linked) == "run.journal")
        {
            EXPECT_EQ(1u, Count(report, "\t<META name='Recovered-Journal' content='broken: it is "
                                        "not a regular file and was not read; settings and "
                                        "records are rebuilt from the fragments' />"));
        }
    }
}

// Puts a link at the name the recovery uses for the work file of record 1. The outside file must
// keep its bytes, and the open test must still be shown with its message and its unfinished mark.
TEST(RecoverReport, NeverWritesAWorkFileThroughALink)
{
    TempDir outside;
    const fs::path target = outside.path() / "target.txt";
    WriteBytes(target, "untouched\n");
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Work link", "Rig");
    suite->AddTestLog("Open");
    suite->CurrentTestLog()->IsActualTest(true);
    suite->CurrentTestLog()->Write(TS_INFO, "running");
    const fs::path copy = DeadCopy(*suite, dead);
    if (!MakeLink(target, copy / "temp" / "Recovered.1.html"))
        GTEST_SKIP() << "symbolic links cannot be made here";

    const std::vector<std::string> lines = Lines(Recover(copy));
    EXPECT_EQ("untouched\n", testsupport::ReadFileBytes(target));
    const std::vector<std::string> sections = Sections(lines);
    // Guards the indexes below. Entries 0 and 1 are the header and the opening of the details, so
    // the first message is at 2 and the mark follows at 3.
    ASSERT_GE(sections.size(), 4u);
    EXPECT_EQ("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>running</DIV></DIV>",
              sections[2]);
    EXPECT_EQ(kUnfinishedLine, sections[3]);
}

// A link (or a hard link) at the report's or the JUnit file's name, to a file outside the run:
// the outputs are made new in the log directory and the outside file stays as it was.
TEST(RecoverReport, NeverWritesTheReportOrJUnitFileThroughALink)
{
    EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
    for (const bool hard : {false, true})
    {
        for (const char* extension : {".html", ".xml"})
        {
            SCOPED_TRACE(std::string(hard ? "hard link at " : "link at ") + extension);
            TempDir outside;
            const fs::path target = outside.path() / "target.txt";
            WriteBytes(target, "untouched\n");
            SuiteSite site;
            TempDir dead;
            auto suite = site.Make("Output link", "Rig");
            RunThreeClosed(*suite);
            const fs::path copy = DeadCopy(*suite, dead);
            // The run made no report of its own, so this name is still free in the copy, and the
            // link can be put where the recovery will write its output.
            fs::path output = copy / suitetest::ReportPath(*suite).filename();
            output.replace_extension(extension);
            std::error_code error;
            // Both ways of linking end in the same error code, so one check below skips the test
            // when links are not available.
            if (hard)
                fs::create_hard_link(target, output, error);
            else if (!MakeLink(target, output))
                error = std::make_error_code(std::errc::operation_not_supported);
            if (error)
                GTEST_SKIP() << "links cannot be made here";

            const fs::path report = Recover(copy);
            EXPECT_EQ("untouched\n", testsupport::ReadFileBytes(target));
            // A hard link raises this count to 2, so 1 afterwards shows that the output no longer
            // shares the outside file. For a symbolic link the count was 1 all along, and the next
            // check decides.
            EXPECT_EQ(1u, fs::hard_link_count(target));
            // symlink_status does not follow links. A link left at the output's name would show as
            // a symlink here, even if it led to a regular file.
            EXPECT_EQ(fs::file_type::regular, fs::symlink_status(output).type());
            const std::vector<std::string> lines = Lines(report);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ("</BODY></HTML>", lines.back());
            EXPECT_EQ(3u, Headers(lines).size() - 1); // the three tests and "Run ended early"
            fs::path junit = report;
            junit.replace_extension(".xml");
            const std::vector<std::string> junitLines =
                testsupport::SplitLines(testsupport::ReadFileBytes(junit));
            ASSERT_FALSE(junitLines.empty());
            EXPECT_EQ("</testsuites>", junitLines.back());
        }
    }
}

TEST(RecoverReport, AHugePositionOnDiskMakesNoWorkOfItsOwn)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Huge", "Rig");
    RunThreeClosed(*suite);
    const fs::path copy = DeadCopy(*suite, dead);
    // An empty fragment at a position above 2147483647, so it does not fit a signed 32-bit number.
    // The expected header shows the full number.
    WriteBytes(copy / "temp" / "Test.3000000000.html", "");
    // Unlike the torn tails in other tests, this line ends with a line end and counts as whole. It
    // names a record at position 50000000 that has no fragment at all.
    Append(copy / "temp" / "run.journal", "record\tposition=50000000\tname=Far\tstatus=0\n");

    const std::vector<std::string> lines = Lines(Recover(copy));
    // The three tests and the two far records, the last one unfinished: no gap is filled.
    const std::vector<std::string> headers = Headers(lines);
    ASSERT_EQ(5u, headers.size());
    EXPECT_EQ("<DIV id='test-header'>Far</DIV>", headers[3]);
    // The anchor counts sections, not positions: the record at 3000000000 is the fifth section, so
    // it gets anchor_5.
    EXPECT_EQ("<DIV id='test-header'><A  name='anchor_5'>Test 3000000000</A>" + kNotKnownBadge,
              headers[4]);
    // Work files made for the gap between the positions and left behind would raise this count, so
    // it must come out at exactly the files listed below.
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(copy / "temp"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(7u, files); // the four fragments, the journal, the lock, the recovery's lock
}

TEST(RecoverReport, ATornLastLineOfAnyRecordIsShownAsIncomplete)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Torn first", "Rig");
    RunThreeClosed(*suite);
    const fs::path copy = DeadCopy(*suite, dead);
    const fs::path first = copy / "temp" / "Test.1.html";
    // Cut inside the closing of its last message, whatever line ends the file has.
    const std::string fragment = testsupport::ReadFileBytes(first);
    // Searching from the end finds the last message of the fragment, "One b" with its second line.
    // The offset is in bytes because the file was read whole, without changing line ends.
    const std::size_t closing = fragment.rfind("line</DIV></DIV>");
    ASSERT_NE(std::string::npos, closing);
    // Keeps nine more bytes from the match, the text "line</DIV", so the cut falls just before a
    // closing bracket. The report is expected to show exactly this rest, escaped.
    Truncate(first, closing + std::string("line</DIV").size());

    const fs::path report = Recover(copy);
    const std::string bytes = testsupport::ReadFileBytes(report);
    // If any of the torn tag reached the report unescaped, the opening and closing tags would no
    // longer balance.
    EXPECT_EQ(Count(bytes, "<DIV"), Count(bytes, "</DIV>"));
    const std::vector<std::string> sections = Sections(Lines(report));
    // The test keeps its "Passed" badge, because the journal still holds the verdict of its close.
    // The damage shows as an incomplete message inside the section, with no unfinished mark. The
    // six lines listed here are the whole first section.
    const std::vector<std::string> expected = {
        "<DIV id='test-header'><A  name='anchor_1'>One</A><DIV "
        "class='test-pass'>Passed</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>One a</DIV></DIV>",
        "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>Incomplete "
        "message: &lt;DIV&gt;&lt;DIV class='label'&gt;INFO&lt;/DIV&gt;&lt;DIV "
        "class='content'&gt;One b",
        "line&lt;/DIV</DIV></DIV>",
        "</DIV>",
    };
    ASSERT_GE(sections.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(sections.begin(), sections.begin() + 6));
    // The three tests and the mark of the run's early end.
    EXPECT_EQ(4u, Headers(Lines(report)).size());
}

TEST(RecoverReport, RecordsPastTheJournalsEndAreNotKnown)
{
    for (const bool tornLine : {true, false})
    {
        SCOPED_TRACE(tornLine ? "its last line torn" : "its lines whole");
        EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
        SuiteSite site;
        TempDir dead;
        auto suite = site.Make("Cut journal", "Rig");
        RunThreeClosed(*suite);
        const fs::path copy = DeadCopy(*suite, dead);
        // The journal as a power cut leaves it: its lines up to record 1's first, the next one
        // torn or gone.
        const fs::path journal = copy / "temp" / "run.journal";
        const std::string text = testsupport::ReadFileBytes(journal);
        const std::size_t record = text.find("record\tposition=1\t");
        ASSERT_NE(std::string::npos, record);
        // One past the line end of record 1's first journal line, so the text up to here consists
        // of whole lines.
        const std::size_t end = text.find('\n', record) + 1;
        // The torn variant adds nine bytes of the next line, without a line end. Both variants are
        // expected to give the same report, so those bytes must have no effect.
        WriteBytes(journal, text.substr(0, end) + (tornLine ? text.substr(end, 9) : ""));

        const fs::path report = Recover(copy);
        const std::vector<std::string> lines = Lines(report);
        const std::vector<std::string> headers = Headers(lines);
        // Three headers and not four: with the journal cut, these records are the ones marked, and
        // no "Run ended early" section is added.
        ASSERT_EQ(3u, headers.size());
        EXPECT_EQ("<DIV id='test-header'><A  name='anchor_2'><A href='#anchor_3'>Two</A></A>" +
                      kNotKnownBadge,
                  headers[1]);
        EXPECT_EQ("<DIV id='test-header'><A  name='anchor_3'>Three</A>" + kNotKnownBadge,
                  headers[2]);
        // The link goes to the first record whose verdict is not known. An unknown verdict thus
        // keeps the run from being reported as passed.
        EXPECT_EQ("<A href='#anchor_2'>failed</A>", Row(lines, "RESULT"));
        EXPECT_EQ(1,
                  std::count(lines.begin(), lines.end(),
                             "\t<META name='Recovered-Journal' content='truncated: records after "
                             "its last whole line are rebuilt from the fragments, their verdicts "
                             "not known' />"));
        fs::path junit = report;
        junit.replace_extension(".xml");
        const std::string xml = testsupport::ReadFileBytes(junit);
        EXPECT_EQ(2u, Count(xml, "type=\"NOT-KNOWN\""));
        // Neither passed nor failed: errors of their own type.
        EXPECT_EQ(2u, Count(xml, " tests=\"3\" failures=\"0\" errors=\"2\""));
    }
}

TEST(RecoverReport, MarksAFragmentShorterThanTheJournalSaw)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Shorter", "Rig");
    suite->AddTestLog("Left open");
    CTestLog* test = suite->CurrentTestLog();
    test->IsActualTest(true);
    test->GenerateTempHeader();
    test->Write(TS_INFO, "kept");
    test->Write(TS_INFO, "lost");
    suite->AddTestLog("Next"); // the journal notes the open fragment's size
    const fs::path copy = DeadCopy(*suite, dead);
    const fs::path first = copy / "temp" / "Test.1.html";
    // The last message line gone whole, as a lost page takes it.
    const std::size_t lost = testsupport::ReadFileBytes(first).rfind(
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>lost</DIV></DIV>");
    ASSERT_NE(std::string::npos, lost);
    Truncate(first, lost);

    const std::vector<std::string> sections = Sections(Lines(Recover(copy)));
    const std::vector<std::string> expected = {
        "<DIV id='test-header'><A  name='anchor_1'>Left open</A><DIV "
        "class='test-pass'>Passed</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>kept</DIV></DIV>",
        "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>Lines of this "
        "test were lost: its fragment is shorter than the run had written it.</DIV></DIV>",
        "</DIV>",
    };
    ASSERT_GE(sections.size(), expected.size());
    // Only the first section, five lines long, is compared. The record "Next" was added just to
    // make the journal note the size, and its section is not checked.
    EXPECT_EQ(expected, std::vector<std::string>(sections.begin(), sections.begin() + 5));
}

// Torn persistence: the journal and every fragment of a dead run cut at random offsets, each
// on its own, as a power cut may leave them. TESTREPORT_TORN_CASES sets the number of cases
// (by hand: 300 or more).
TEST(RecoverReport, RandomlyTornFilesGiveNoRawMarkupAndNoInventedPass)
{
    const char* wanted = std::getenv("TESTREPORT_TORN_CASES");
    // Unset or empty gives 50 trials. Text that atoi cannot read as a number gives 0, and then the
    // loop does not run.
    const int cases = wanted && *wanted ? std::atoi(wanted) : 50;
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Torn at random", "Rig");
    RunThreeClosed(*suite);
    // A fourth test, left open: of the four, the first and the third were closed as passed.
    suite->AddTestLog("Four");
    suite->CurrentTestLog()->IsActualTest(true);
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_INFO, "four\nlines <of> text");
    const fs::path base = DeadCopy(*suite, dead);
    const std::vector<std::string> files = {"run.journal", "Test.1.html", "Test.2.html",
                                            "Test.3.html", "Test.4.html"};

    // The fixed seed gives the same number sequence in each run. The cuts can still differ between
    // standard libraries, since the distribution's algorithm is left to the implementation; adding
    // a file or changing their order also shifts the cuts that follow.
    std::mt19937 random(20261225);
    for (int trial = 0; trial < cases; ++trial)
    {
        TempDir place;
        const fs::path copy = place.path() / base.filename();
        // Each trial cuts a fresh copy, so damage does not add up from one trial to the next and
        // `base` stays whole.
        fs::copy(base, copy, fs::copy_options::recursive);
        std::string cuts;
        for (const std::string& name : files)
        {
            const fs::path file = copy / "temp" / name;
            const std::uintmax_t size = fs::file_size(file);
            // Half of the files stay whole, the others are cut anywhere.
            const std::uintmax_t cut =
                random() % 2 == 0 ? size
                                  : std::uniform_int_distribution<std::uintmax_t>(0, size)(random);
            Truncate(file, cut);
            cuts += " " + name + "=" + std::to_string(cut) + "/" + std::to_string(size);
        }
        // Set after the cuts are known, so a failure prints entries such as "Test.1.html=57/120",
        // the bytes kept of the bytes there were. With them the damage can be made again by hand.
        SCOPED_TRACE("trial " + std::to_string(trial) + ":" + cuts);

        const fs::path report = Recover(copy);
        const std::string bytes = testsupport::ReadFileBytes(report);
        ASSERT_EQ(Count(bytes, "<DIV"), Count(bytes, "</DIV>"));
        const std::vector<std::string> lines = Lines(report);
        // The run had a failed test and one left open, so whichever parts are lost, "passed" would
        // be an invented result.
        EXPECT_NE("passed", Row(lines, "RESULT"));
        for (const std::string& header : Headers(lines))
        {
            const bool passed =
                header.find("<DIV class='test-pass'>Passed</DIV>") != std::string::npos;
            const bool closedAsPassed = header.find("name='anchor_1'") != std::string::npos ||
                                        header.find("name='anchor_3'") != std::string::npos;
            // Reads as: if a header shows the pass badge, it must be that of test 1 or 3. Those
            // two may lose their badge to a cut, which is accepted; the failed test, the open one
            // and sections without an anchor must not gain one.
            EXPECT_TRUE(!passed || closedAsPassed) << header;
        }
    }
}
