// Rebuilding the report of a run whose application died: the round trip of a finished run,
// runs left alone, and the marks a recovered report carries for what was lost. A dead run is
// made by copying a live run's log directory: the copy's lock is held by nobody.
#include "suitelog/ReportExpectations.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using suitetest::SuiteSite;
using testsupport::EnvGuard;
using testsupport::TempDir;

namespace
{

const std::string kUnfinishedLine =
    "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>The run ended "
    "here: the application stopped before this test finished.</DIV></DIV>";

// The report's lines, without line ends.
std::vector<std::string> Lines(const fs::path& file)
{
    std::vector<std::string> lines = testsupport::SplitLines(testsupport::ReadFileBytes(file));
    for (std::string& line : lines)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

// The lines after the opening of the suite-output block: the sections and the tail.
std::vector<std::string> Sections(const std::vector<std::string>& lines)
{
    const auto open = std::find(lines.begin(), lines.end(), "<DIV id='suite-output'>");
    return open == lines.end() ? std::vector<std::string>()
                               : std::vector<std::string>(open + 1, lines.end());
}

std::string Row(const std::vector<std::string>& lines, const std::string& label)
{
    const std::string opening = "\t<DIV><STRONG>" + label + "</STRONG>: ";
    for (const std::string& line : lines)
    {
        if (line.compare(0, opening.size(), opening) == 0)
            return line.substr(opening.size(), line.size() - opening.size() - 10);
    }
    return "(no " + label + " row)";
}

// A copy of the run's log directory under `into`, with the same last level (the date stamp).
fs::path DeadCopy(const CTestSuiteLog& suite, const TempDir& into)
{
    const fs::path from(suite.GetLogDirectoryName());
    const fs::path to = into.path() / from.filename();
    fs::copy(from, to, fs::copy_options::recursive);
    return to;
}

void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::out | std::ios::app | std::ios::binary);
    out << bytes;
}

std::string Recover(const fs::path& logDirectory)
{
    return CTestSuiteLog::RecoverReport(logDirectory.string().c_str());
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

    suite.AddTestLog("Setup");
    suite.CurrentTestLog()->GenerateTempHeader();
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
    test->StartTime(ZkTimePoint(std::chrono::seconds(1715954589)));
    test->StopTime(ZkTimePoint(std::chrono::seconds(1715954601)));
    test->TestStatus(TS_FAIL);
    test->Close();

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
        fs::remove(report);
        fs::remove(junitFile);

        EXPECT_EQ(report.string(), Recover(logDirectory));
        // The JUnit file comes back as it was (names, statuses, counters and times), with
        // the "Recovered" item as one more property.
        std::vector<std::string> junitLines =
            testsupport::SplitLines(testsupport::ReadFileBytes(junitFile));
        const auto isRecoveredProperty = [](const std::string& line)
        { return line.find("<property name=\"Recovered\" value=\"") != std::string::npos; };
        EXPECT_EQ(1, std::count_if(junitLines.begin(), junitLines.end(), isRecoveredProperty));
        junitLines.erase(std::remove_if(junitLines.begin(), junitLines.end(), isRecoveredProperty),
                         junitLines.end());
        EXPECT_EQ(testsupport::SplitLines(junit), junitLines);
        std::vector<std::string> recovered = Lines(report);
        // The recovered report adds its "Recovered" item (a META line, and a line of the
        // visible block); DATE and TIME are those of the recovery.
        const auto isRecoveredItem = [](const std::string& line)
        { return line.find("name='Recovered' content='") != std::string::npos; };
        EXPECT_EQ(extended ? 2 : 1,
                  std::count_if(recovered.begin(), recovered.end(), isRecoveredItem));
        recovered.erase(std::remove_if(recovered.begin(), recovered.end(), isRecoveredItem),
                        recovered.end());
        ASSERT_EQ(original.size(), recovered.size());
        for (std::size_t i = 0; i < original.size(); ++i)
        {
            const bool runValue = original[i].find("<STRONG>DATE</STRONG>") != std::string::npos ||
                                  original[i].find("<STRONG>TIME</STRONG>") != std::string::npos;
            if (!runValue)
            {
                EXPECT_EQ(original[i], recovered[i]) << "line " << i + 1;
            }
        }
    }
}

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
    suite.reset();
    EXPECT_EQ(report.string(), Recover(logDirectory));
    EXPECT_EQ(finished, testsupport::ReadFileBytes(report));

    TempDir empty;
    EXPECT_THROW(Recover(empty.path()), CZKRunTimeException);
}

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
    std::ofstream(report, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);

    Recover(logDirectory);
    // The run had finished its tests: the sections are those of the finished report, and
    // the report's own metadata items stand once.
    EXPECT_EQ(Sections(original), Sections(Lines(report)));
    const std::vector<std::string> lines = Lines(report);
    EXPECT_EQ(1,
              std::count(lines.begin(), lines.end(), "\t<META name='Test-Count' content='3' />"));
}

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
    test->Write(TS_FAIL, "f1\nf2");
    test->Close();
    suite->AddTestLog("Beta");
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
        "<DIV id='test-header'><A  name='anchor_1'><A href='#anchor_2'>Alpha</A></A><DIV "
        "class='test-fail'>Failed</DIV></DIV>",
        "<DIV class='test-details'>",
        "<DIV class='warn_log'><DIV class='label'>WARNING</DIV><DIV class='content'>w</DIV></DIV>",
        "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>f1",
        "f2</DIV></DIV>",
        "</DIV>",
        "<DIV id='test-header'><A  name='anchor_2'>Test 2</A><DIV class='test-fail'>Failed "
        "(Aborted)</DIV></DIV>",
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
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(logDirectory))
            files.push_back(fs::relative(entry.path(), logDirectory).generic_string());
        std::sort(files.begin(), files.end());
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
