// The report file: one golden report of a small, hostile suite compared whole with
// tests/golden/hostile-suite-report.html, the empty suite, a second report of the same
// suite, and what a failing report leaves on disk.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace suitetest;
using Inspector = TestSuiteLogInspector;
using testsupport::EnvGuard;

namespace
{

const char* const kExtended = "ZK_SHOW_EXTENDED_SUMMARY";

class ReportFile : public ::testing::Test
{
protected:
    EnvGuard m_Extended{kExtended, std::nullopt};
    SuiteSite m_Site;
};

} // namespace

TEST_F(ReportFile, GoldenReportOfAHostileSuite)
{
    EnvGuard extended(kExtended, std::string("1"));
    auto suite = m_Site.Make("Bob's R&D: run", "Bench <App>");
    suite->SetSuiteName("Golden <suite> & 'co'");
    suite->SetOSVersion("Test OS 1.0");
    suite->AddMeta("Bench \"A\"", "rack 'B' <3>");
    suite->DUTInfoExists(true);
    suite->DUTInfoTID(L"TID-42");
    suite->DUTInfoRoomNumber(L"R 101");

    // 1: a section that is not an actual test.
    suite->AddTestLog("Setup <env>");
    CTestLog* record = suite->CurrentTestLog();
    record->GenerateTempHeader();
    record->Write(TS_INFO, "Preparing");
    record->IncrInfo();
    record->Close();

    // 2: a passing test with a message spanning lines, one of them empty.
    suite->AddTestLog("Power on");
    record = suite->CurrentTestLog();
    record->IsActualTest(true);
    record->GenerateTempHeader();
    record->Write(TS_INFO, "Voltage ok");
    record->Write(TS_WARNING, "line one\n\nline three");
    record->Write(TS_INFO, static_cast<const char*>(nullptr));
    record->Close();

    // 3: a failed test that links to the next failed one (5).
    suite->AddTestLog("Reset & <recover>");
    record = suite->CurrentTestLog();
    record->IsActualTest(true);
    record->TestStatus(TS_FAIL);
    record->IncrFailures();
    record->GenerateTempHeader();
    record->Write(TS_FAIL, "a<b & \"c\" 'd'");
    record->Close();

    // 4: passing with warnings: wide text, a style with apostrophes, an unclassified line.
    suite->AddTestLog("Warm-up");
    record = suite->CurrentTestLog();
    record->IsActualTest(true);
    record->TestStatus(TS_WARNING);
    record->GenerateTempHeader();
    record->Write(TS_INFO, L"Gr\u00FC\u00DFe 25 \u00B0C \u2013 ok");
    record->Write(TS_WARNING, "styled", "font-family: 'Courier New'");
    record->Write(TS_UNKNOWN, "odd");
    record->Close();

    // 5: aborted; links to 7.
    suite->AddTestLog("Aborted");
    record = suite->CurrentTestLog();
    record->IsActualTest(true);
    record->TestStatus(TS_ABORT);
    record->IncrAborts();
    record->GenerateTempHeader();
    record->Write(TS_ABORT, "user stop");
    record->Close();

    // 6: no fragment head at first: its first line is a message and stays; a head written
    // later is copied like any other line.
    suite->AddTestLog("No head");
    record = suite->CurrentTestLog();
    record->IsActualTest(true);
    record->Write(TS_INFO, "first line kept");
    record->GenerateTempHeader();
    record->Write(TS_PASS, "after head");
    record->Close();

    // 7: failed, last, with an empty fragment; still open when the report is written.
    suite->AddTestLog("Empty");
    record = suite->CurrentTestLog();
    record->IsActualTest(true);
    record->TestStatus(TS_FAIL);

    ClockWindow window;
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();

    const std::string logFileName = suite->GetLogFileName();
    ASSERT_EQ("Bob's R&D- run - " + std::string(suite->GetLogFileNameDateStamp()), logFileName);
    // The whole report, with the run's date stamp filled in and the workstation, date, time
    // and operator matched by pattern.
    const std::string expected =
        testsupport::FillPlaceholders(testsupport::ReadGolden("hostile-suite-report.html"),
                                      {{"@STYLE_SHEET@\n", kReportStyleSheet},
                                       {"@DATE_STAMP@", suite->GetLogFileNameDateStamp()}});
    ExpectRunFile(ReportPath(*suite), expected, window);

    // The fragments are only read.
    EXPECT_EQ(testsupport::OnDisk(InfoLine("first line kept") + FragmentHeadLine("No head") +
                                  "\n<DIV ><DIV class='label'>?\?\?</DIV><DIV "
                                  "class='content'>after head</DIV></DIV>\n"),
              testsupport::ReadFileBytes(TempDirectory(*suite) / "Test.6.html"));
}

TEST_F(ReportFile, EmptySuiteReportIsTheHeadAndTheTail)
{
    auto suite = m_Site.Make("Nothing", "App");
    ClockWindow window;
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();
    HeadFields fields;
    fields.application = "App";
    fields.logFileName = suite->GetLogFileName();
    fields.metaEntries = {MetaEntry("Log-Name", fields.logFileName + ".html"),
                          MetaEntry("Test-Count", "0")};
    ExpectRunFile(ReportPath(*suite), ExpectedHead(fields) + kReportTail, window);
    EXPECT_EQ(kReportTail, Inspector::ReportTail());
}

// A test name from a device reply may hold line breaks and markup: the report shows it only
// escaped, in the test's header, and its details hold the message lines and nothing else.
TEST_F(ReportFile, NameWithLineBreaksNeverReachesTheReportAsMarkup)
{
    auto suite = m_Site.Make();
    suite->AddTestLog("Probe\n<b>x</b>\r\n<I>end");
    CTestLog& record = *suite->CurrentTestLog();
    record.IsActualTest(true);
    record.GenerateTempHeader();
    record.Write(TS_INFO, "reply");
    record.Close();
    ClockWindow window;
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();
    HeadFields fields;
    fields.application = "App";
    fields.logFileName = suite->GetLogFileName();
    fields.testCount = 1;
    fields.metaEntries = {MetaEntry("Log-Name", fields.logFileName + ".html"),
                          MetaEntry("Test-Count", "1")};
    ExpectRunFile(ReportPath(*suite),
                  ExpectedHead(fields) +
                      PassedHeader(1, "Probe\n&lt;b&gt;x&lt;/b&gt;\r\n&lt;I&gt;end") +
                      "<DIV class='test-details'>\n" + InfoLine("reply") + "</DIV>\n" + kReportTail,
                  window);
}

TEST_F(ReportFile, FailedTestFollowedOnlyByPassingTestsHasNoLink)
{
    auto suite = m_Site.Make();
    const TEST_STATUS statuses[] = {TS_PASS, TS_FAIL, TS_PASS, TS_PASS};
    for (TEST_STATUS status : statuses)
    {
        suite->AddTestLog("T");
        suite->CurrentTestLog()->IsActualTest(true);
        suite->CurrentTestLog()->TestStatus(status);
        suite->CurrentTestLog()->Close();
    }
    ASSERT_TRUE(suite->CreateReportFile());
    EXPECT_TRUE(Inspector::Record(*suite, 1).PointsToFailedTest());
    const std::vector<std::string> lines =
        testsupport::SplitLines(testsupport::ReadFileBytes(ReportPath(*suite)));
    const std::string failedHeader = "<DIV id='test-header'><A  name='anchor_2'>T</A><DIV "
                                     "class='test-fail'>Failed</DIV></DIV>";
    int found = 0;
    for (std::string line : lines)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        found += line == failedHeader ? 1 : 0;
    }
    EXPECT_EQ(1, found);
}

// A report whose name fits the file system is written, also when its name and ".partial"
// would not fit: its new file takes a shorter name of its own.
TEST_F(ReportFile, ReportWithTheLongestNameThatFitsIsWritten)
{
    for (const std::size_t stemSize : {std::size_t(220), std::size_t(228)})
    {
        const std::string stem(stemSize, 'r');
        auto suite = m_Site.Make(stem.c_str());
        AddThreeTests(*suite);
        ASSERT_EQ(255u, fs::path(ReportPath(*suite)).filename().string().size() + 228 - stemSize);
        EXPECT_TRUE(suite->CreateReportFile());
        EXPECT_TRUE(fs::is_regular_file(ReportPath(*suite)));
        EXPECT_EQ(2, std::distance(fs::directory_iterator(suite->GetLogDirectoryName()),
                                   fs::directory_iterator()))
            << "the report and temp, no new file left";
    }
}

TEST_F(ReportFile, SecondReportRepeatsTheMetadataAndTheSameSections)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    ASSERT_TRUE(suite->CreateReportFile());
    const std::string first = testsupport::ReadFileBytes(ReportPath(*suite));
    ClockWindow window;
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();

    const std::string logName = std::string(suite->GetLogFileName()) + ".html";
    HeadFields fields;
    fields.application = "App";
    fields.logFileName = suite->GetLogFileName();
    fields.testCount = 3;
    fields.metaEntries = {MetaEntry("Log-Name", logName), MetaEntry("Test-Count", "3"),
                          MetaEntry("Log-Name", logName), MetaEntry("Test-Count", "3")};
    std::string sections;
    for (int i = 1; i <= 3; ++i)
        sections += PassedHeader(i, "T" + std::to_string(i)) + "<DIV class='test-details'>\n" +
                    InfoLine("message " + std::to_string(i)) + "</DIV>\n";
    ExpectRunFile(ReportPath(*suite), ExpectedHead(fields) + sections + kReportTail, window);

    const std::string second = testsupport::ReadFileBytes(ReportPath(*suite));
    const std::string output = testsupport::OnDisk("<DIV id='suite-output'>\n");
    ASSERT_NE(std::string::npos, first.find(output));
    EXPECT_EQ(first.substr(first.find(output)), second.substr(second.find(output)));
}

TEST_F(ReportFile, ReportThatCannotBeOpenedThrowsAfterAddingItsMetadata)
{
    // The run's lock, which Windows would not let go of while the run is alive, goes with
    // the temporary files, so that the log directory can be taken away.
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    suite->AttemptDeleteTempFiles();
    fs::remove_all(suite->GetLogDirectoryName());

    EXPECT_THROW(suite->CreateReportFile(), std::ios_base::failure);
    EXPECT_FALSE(fs::exists(ReportPath(*suite)));
    EXPECT_FALSE(fs::exists(suite->GetLogDirectoryName()));
    const std::string logName = std::string(suite->GetLogFileName()) + ".html";
    EXPECT_EQ("\t<META " + MetaEntry("Log-Name", logName) + " />\n\t<META " +
                  MetaEntry("Test-Count", "3") + " />\n",
              Inspector::GetMetaTags(*suite));
}

// A missing fragment fails the report: the report made before stays as it was, byte for
// byte, and the new one leaves nothing behind. Without a report before, none is left.
TEST_F(ReportFile, MissingFragmentFailsTheReportAndLeavesTheOneBefore)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    const fs::path fragment = TempDirectory(*suite) / "Test.2.html";
    const std::string reportName = fs::path(ReportPath(*suite)).filename().string();
    const std::string kept = testsupport::ReadFileBytes(fragment);
    ASSERT_TRUE(fs::remove(fragment));
    EXPECT_THROW(suite->CreateReportFile(), std::ios_base::failure);
    EXPECT_EQ(std::vector<std::string>{"temp"}, LogDirectoryEntries(*suite));

    // The report can be made again once the fragment is back.
    {
        std::ofstream(fragment, std::ios::binary) << kept;
    }
    EXPECT_TRUE(suite->CreateReportFile());
    const std::string before = testsupport::ReadFileBytes(ReportPath(*suite));
    const std::string tail = testsupport::OnDisk(kReportTail);
    ASSERT_GT(before.size(), tail.size());
    ASSERT_EQ(tail, before.substr(before.size() - tail.size()));

    ASSERT_TRUE(fs::remove(fragment));
    EXPECT_THROW(suite->CreateReportFile(), std::ios_base::failure);
    EXPECT_EQ((std::vector<std::string>{reportName, "temp"}), LogDirectoryEntries(*suite));
    EXPECT_EQ(before, testsupport::ReadFileBytes(ReportPath(*suite)));
}
