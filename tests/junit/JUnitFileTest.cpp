// The JUnit file through the public API: a whole file, verdicts, names and times by table,
// messages read back from fragments, the size caps, the environment switch and failures.
#include "junit/JUnitFileSupport.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace junittest;
using suitetest::SuiteSite;
using testsupport::EnvGuard;
using testsupport::ReadFileBytes;

namespace
{

class JUnitFile : public ::testing::Test
{
protected:
    std::string Write(CTestSuiteLog& suite)
    {
        const CSafeString path = suite.CreateJUnitFile();
        EXPECT_EQ(fs::path(path.get()), JUnitPath(suite));
        return ReadFileBytes(JUnitPath(suite));
    }

    // The one case element of a suite with one record.
    std::string OnlyCase(CTestSuiteLog& suite)
    {
        const std::vector<std::string> cases = CaseElements(Write(suite));
        EXPECT_EQ(cases.size(), 1u);
        return cases.empty() ? std::string() : cases.front();
    }

    EnvGuard m_JUnit{"ZK_JUNIT_REPORT", std::nullopt};
    SuiteSite m_Site;
};

std::string Case(const std::string& name, const std::string& time, const std::string& body)
{
    const std::string open =
        "    <testcase classname=\"Suite\" name=\"" + name + "\" time=\"" + time + "\"";
    return body.empty() ? open + "/>\n" : open + ">\n" + body + "    </testcase>\n";
}

} // namespace

TEST_F(JUnitFile, WholeFileOfASmallSuite)
{
    auto suite = m_Site.Make("Unit", "App <1>");
    suite->SetSuiteName("Unit & suite");
    suite->AddMeta("Bench \"A\"", "rack 'B'");
    CTestLog* record = &AddRecord(*suite, "Setup", false);
    record->Write(TS_INFO, "ready");
    record->Close();
    record = &AddRecord(*suite, "A", true);
    record->StartTime(At(10));
    record->StopTime(At(12));
    record->Write(TS_INFO, "a<b & \"c\" it's");
    record->Close();
    record = &AddRecord(*suite, "B", true);
    record->Write(TS_FAIL, "bad\nsecond line");
    record->Write(TS_WARNING, "w");
    record->IncrFailures();
    record->TestStatus(TS_FAIL);
    record->Close();

    const std::string log = suite->GetLogFileName();
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"Unit &amp; suite\" tests=\"2\" failures=\"1\" errors=\"0\" "
        "skipped=\"0\" time=\"2.000\">\n"
        "  <testsuite name=\"Unit &amp; suite\" tests=\"2\" failures=\"1\" errors=\"0\" "
        "skipped=\"0\" time=\"2.000\" timestamp=\"" +
        IsoStamp(*suite) +
        "\" hostname=\"HOST\">\n"
        "    <properties>\n"
        "      <property name=\"Bench &quot;A&quot;\" value=\"rack 'B'\"/>\n"
        "      <property name=\"APPLICATION\" value=\"App &lt;1&gt;\"/>\n"
        "      <property name=\"OPERATING SYSTEM\" value=\"\"/>\n"
        "      <property name=\"OPERATOR\" value=\"USER\"/>\n"
        "      <property name=\"REPORT FILE\" value=\"" +
        log +
        ".html\"/>\n"
        "    </properties>\n"
        "    <testcase classname=\"Unit &amp; suite\" name=\"A\" time=\"2.000\">\n"
        "      <system-out>INFO: a&lt;b &amp; \"c\" it's\n"
        "</system-out>\n"
        "    </testcase>\n"
        "    <testcase classname=\"Unit &amp; suite\" name=\"B\" time=\"0.000\">\n"
        "      <failure type=\"FAIL\" message=\"bad\">FAIL: bad\n"
        "second line\n"
        "</failure>\n"
        "      <system-out>FAIL: bad\n"
        "second line\n"
        "WARNING: w\n"
        "</system-out>\n"
        "    </testcase>\n"
        "    <system-out>[section] Setup\n"
        "INFO: ready\n"
        "</system-out>\n"
        "  </testsuite>\n"
        "</testsuites>\n";
    EXPECT_EQ(RunNeutral(Write(*suite)), expected);
}

// The properties hold the metadata items as AddMeta was given them, not as their META
// attributes spell them: an entity in a content stays the text it is, and a name that holds
// what an attribute looks like stays whole.
TEST_F(JUnitFile, PropertiesHoldTheMetadataItemsAsGiven)
{
    struct Row
    {
        const char* name;
        const char* content;
        const char* line;
    };
    const Row rows[] = {
        {"Entity", "it&#39;s", "      <property name=\"Entity\" value=\"it&amp;#39;s\"/>\n"},
        {"Markup", "&lt;b&gt; &amp;",
         "      <property name=\"Markup\" value=\"&amp;lt;b&amp;gt; &amp;amp;\"/>\n"},
        {"Rack content=7", "r", "      <property name=\"Rack content=7\" value=\"r\"/>\n"},
        {"Rack' content='7", "r' content='s",
         "      <property name=\"Rack' content='7\" value=\"r' content='s\"/>\n"},
        {"it&#39;s", "", "      <property name=\"it&amp;#39;s\" value=\"\"/>\n"},
    };
    auto suite = m_Site.Make();
    std::string expected = "    <properties>\n";
    for (const Row& row : rows)
    {
        suite->AddMeta(row.name, row.content);
        expected += row.line;
    }
    const std::string text = Write(*suite);
    const std::size_t start = text.find("    <properties>\n");
    const std::size_t end = text.find("      <property name=\"APPLICATION\"");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(start, end - start), expected);
}

// The properties are the application's items and the head's rows: not the items the
// library adds itself, however the application names its own; an item named as a head row
// gives way to the row.
TEST_F(JUnitFile, PropertiesLeaveOutTheReportsOwnItemsAndRepeatNoRow)
{
    auto suite = m_Site.Make("Unit", "App 1");
    suite->SetSuiteName("First name");
    suite->AddMeta("Station", "Bench 3");
    suite->AddMeta("APPLICATION", "my own");
    suite->SetSuiteName("Second name");
    suite->AddMeta("Suite-Name", "the application's own");
    suite->AddMeta("Test-Count", "7 planned");
    suite->AddMeta("REPORT FILE", "elsewhere.html");
    suite->AddMeta("TEST-BED", "no DUT rows: kept");
    suite->AddMeta("Application", "another name: kept");
    suite->SetOSVersion("OS 2");
    AddRecord(*suite, "T", true).Close();
    EnvGuard junit("ZK_JUNIT_REPORT", std::string("1"));
    ASSERT_TRUE(suite->CreateReportFile());
    ASSERT_TRUE(suite->CreateReportFile()); // a second report adds its items again
    const std::string text = RunNeutral(ReadFileBytes(JUnitPath(*suite)));
    const std::size_t start = text.find("    <properties>\n");
    const std::size_t end = text.find("    </properties>\n");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(start, end - start),
              "    <properties>\n"
              "      <property name=\"Station\" value=\"Bench 3\"/>\n"
              "      <property name=\"Suite-Name\" value=\"the application's own\"/>\n"
              "      <property name=\"Test-Count\" value=\"7 planned\"/>\n"
              "      <property name=\"TEST-BED\" value=\"no DUT rows: kept\"/>\n"
              "      <property name=\"Application\" value=\"another name: kept\"/>\n"
              "      <property name=\"APPLICATION\" value=\"App 1\"/>\n"
              "      <property name=\"OPERATING SYSTEM\" value=\"OS 2\"/>\n"
              "      <property name=\"OPERATOR\" value=\"USER\"/>\n"
              "      <property name=\"REPORT FILE\" value=\"" +
                  std::string(suite->GetLogFileName()) + ".html\"/>\n");
    // The report's META lines still hold every item.
    const std::string report = ReadFileBytes(suitetest::ReportPath(*suite));
    for (const char* meta :
         {"name='Suite-Name' content='First name'", "name='Suite-Name' content='Second name'",
          "name='Log-Name'", "name='APPLICATION' content='my own'"})
        EXPECT_NE(report.find(meta), std::string::npos) << meta;
}

// The case element follows the report's badge: status first, counters only for sections.
TEST_F(JUnitFile, VerdictsFollowTheBadge)
{
    struct Row
    {
        const char* what;
        TEST_STATUS status;
        bool actual;
        bool abortedByUser;
        bool countFailure;
        const char* message; // a FAIL message written to the record, or null
        std::string element; // expected case element, without the system-out
        // When given, the badge that the record's header line in the report must show.
        std::string badge = {};
        bool skip = false;
        const char* skipReason = nullptr;
    };
    const std::string fail = "      <failure type=\"FAIL\" message=\"Failed\"/>\n";
    const std::string abort = "      <error type=\"ABORT\" message=\"Failed (Aborted)\"/>\n";
    const std::string byUser = "      <properties>\n"
                               "        <property name=\"aborted-by-user\" value=\"true\"/>\n"
                               "      </properties>\n";
    const std::string skipBadge = "<DIV class='test-skip' style='float: right; border-left: ridge "
                                  "2px #FFFDD; min-width: 6em; background-color: #C0C0C0;'";
    const Row rows[] = {
        {"passing", TS_PASS, true, false, false, nullptr, Case("T", "0.000", "")},
        {"information", TS_INFO, true, false, false, nullptr, Case("T", "0.000", "")},
        {"warnings only", TS_WARNING, true, false, false, nullptr, Case("T", "0.000", "")},
        {"passing, aborted by the user", TS_PASS, true, true, false, nullptr,
         Case("T", "0.000", byUser), "<DIV class='test-pass'>Passed</DIV>"},
        {"failed, nothing counted", TS_FAIL, true, false, false, nullptr, Case("T", "0.000", fail)},
        {"failed information", TS_FAIL_INFO, true, false, true, nullptr, Case("T", "0.000", fail)},
        {"unclassified", TS_UNKNOWN, true, false, false, nullptr, Case("T", "0.000", fail)},
        {"warning with information in the error style", TS_WARNING | TS_FAIL_INFO, true, false,
         false, nullptr, Case("T", "0.000", fail)},
        {"aborted", TS_ABORT, true, false, false, nullptr, Case("T", "0.000", abort)},
        {"aborted and failed", TS_ABORT | TS_FAIL, true, false, false, nullptr,
         Case("T", "0.000", abort)},
        {"information with the abort bit", TS_INFO | TS_ABORT, true, false, false, nullptr,
         Case("T", "0.000", abort)},
        {"failed, aborted by the user", TS_FAIL, true, true, true, nullptr,
         Case("T", "0.000", byUser + fail)},
        {"failed, aborted by the user, as its badge shows it", TS_FAIL, true, true, false, nullptr,
         Case("T", "0.000", byUser + fail), "<DIV class='test-fail'>Failed</DIV>"},
        {"aborted, and by the user", TS_ABORT, true, true, false, nullptr,
         Case("T", "0.000", byUser + abort), "<DIV class='test-fail'>Failed (Aborted)</DIV>"},
        {"skipped without a reason", TS_PASS, true, false, false, nullptr,
         Case("T", "0.000", "      <skipped/>\n"), skipBadge + ">Skipped</DIV>", true},
        {"skipped with an empty reason", TS_PASS, true, false, false, nullptr,
         Case("T", "0.000", "      <skipped/>\n"), skipBadge + ">Skipped</DIV>", true, ""},
        {"skipped, its reason escaped", TS_INFO, true, false, false, nullptr,
         Case("T", "0.000",
              "      <skipped message=\"no &lt;dev&gt; &amp; &quot;rig&quot;&#10;it's\"/>\n"),
         skipBadge + " title='no &lt;dev&gt; &amp; &quot;rig&quot; it&#39;s'>Skipped</DIV>", true,
         "no <dev> & \"rig\"\nit's"},
        {"skipped, as its badge shows it", TS_WARNING, true, false, false, nullptr,
         Case("T", "0.000", "      <skipped message=\"no rig\"/>\n"),
         skipBadge + " title='no rig'>Skipped</DIV>", true, "no rig"},
        {"skipped and aborted by the user", TS_PASS, true, true, false, nullptr,
         Case("T", "0.000", byUser + "      <skipped message=\"stop\"/>\n"),
         skipBadge + " title='stop'>Skipped</DIV>", true, "stop"},
        {"skipped but failed: the failure wins", TS_FAIL, true, false, false, nullptr,
         Case("T", "0.000", fail), "<DIV class='test-fail'>Failed</DIV>", true, "no rig"},
        {"skipped but aborted", TS_ABORT, true, false, false, nullptr, Case("T", "0.000", abort),
         "<DIV class='test-fail'>Failed (Aborted)</DIV>", true},
        {"skipped section: no case", TS_PASS, false, false, false, nullptr, "", "", true},
        {"section with a failing status only", TS_FAIL, false, false, false, nullptr, ""},
        {"section that counted a failure", TS_PASS, false, false, true, nullptr,
         Case("[section] T", "0.000", "      <error type=\"SECTION\" message=\"Failed\"/>\n")},
        {"section that counted a failure, with its message", TS_PASS, false, false, true,
         "no power",
         Case("[section] T", "0.000",
              "      <error type=\"SECTION\" message=\"no power\">FAIL: no power\n</error>\n")},
    };
    for (const Row& row : rows)
    {
        auto suite = m_Site.Make();
        CTestLog& record = AddRecord(*suite, "T", row.actual);
        if (row.message)
            record.Write(TS_FAIL, row.message);
        record.TestStatus(row.status);
        if (row.countFailure)
            record.IncrFailures();
        if (row.abortedByUser)
            suite->SetAbortedByUser();
        if (row.skip)
            record.Skip(row.skipReason);
        record.Close();
        const std::vector<std::string> cases = CaseElements(Write(*suite));
        const std::vector<std::string> expected = row.element.empty()
                                                      ? std::vector<std::string>{}
                                                      : std::vector<std::string>{row.element};
        EXPECT_EQ(cases, expected) << row.what;
        if (!row.badge.empty())
        {
            const fs::path header = fs::path(suite->GetLogDirectoryName()) / "header.html";
            {
                std::ofstream report(header, std::ios::binary);
                record.OutputTestHeader(report, nullptr);
            }
            EXPECT_EQ(ReadFileBytes(header),
                      "<DIV id='test-header'><A  name='anchor_1'>T</A>" + row.badge + "</DIV>\n")
                << row.what;
        }
    }
}

TEST_F(JUnitFile, CountsOfTheRootAndTheSuiteAgreeWithTheCases)
{
    auto suite = m_Site.Make();
    AddRecord(*suite, "pass", true).Close();
    AddRecord(*suite, "fail", true).TestStatus(TS_FAIL);
    AddRecord(*suite, "abort", true).TestStatus(TS_ABORT);
    CTestLog& section = AddRecord(*suite, "setup", false);
    section.IncrAborts();
    AddRecord(*suite, "quiet section", false).Close();
    AddRecord(*suite, "skipped", true).Skip("no rig");
    AddRecord(*suite, "skipped too", true).Skip(nullptr);
    CTestLog& skippedButFailed = AddRecord(*suite, "skipped, failed", true);
    skippedButFailed.Skip("no rig");
    skippedButFailed.TestStatus(TS_FAIL);
    AddRecord(*suite, "timed", true).ElapsedTime(std::chrono::microseconds(1234567));
    AddRecord(*suite, "timed too", true).ElapsedTime(std::chrono::microseconds(900500));
    const std::string text = Write(*suite);
    EXPECT_NE(text.find("<testsuites name=\"Suite\" tests=\"9\" failures=\"2\" errors=\"2\" "
                        "skipped=\"2\" time=\"2.136\">\n"),
              std::string::npos);
    EXPECT_NE(text.find("  <testsuite name=\"Suite\" tests=\"9\" failures=\"2\" errors=\"2\" "
                        "skipped=\"2\" time=\"2.136\" timestamp="),
              std::string::npos);
    EXPECT_EQ(CaseElements(text).size(), 9u);
    // The suite's own counts say the same.
    EXPECT_EQ(suite->TestCount(), 8);
    EXPECT_EQ(suite->FailedTestCount(), 3);
    EXPECT_EQ(suite->SkippedTestCount(), 2);
    EXPECT_EQ(suite->PassedTestCount(), 3);
}

TEST_F(JUnitFile, NamesAreTrimmedNumberedWhenEmptyAndMadeUnique)
{
    auto suite = m_Site.Make();
    const char* const recordNames[] = {"Same",  "Same",    "Same #2",   "  Same\t", "",
                                       nullptr, "a\tb\nc", "\x01x\xFF", "Same"};
    for (const char* name : recordNames)
        AddRecord(*suite, name, true).Close();
    AddRecord(*suite, "Same", false).IncrFailures();
    AddRecord(*suite, "", false).IncrFailures();
    const std::string fffd = "\xEF\xBF\xBD";
    // The record's own "Same #2" keeps its name; the repeats take the free suffixes.
    const std::vector<std::string> names = {"Same",
                                            "Same #3",
                                            "Same #2",
                                            "Same #4",
                                            "Test 5",
                                            "Test 6",
                                            "a b c",
                                            fffd + "x" + fffd,
                                            "Same #5",
                                            "[section] Same",
                                            "[section] Section 11"};
    const std::vector<std::string> cases = CaseElements(Write(*suite));
    ASSERT_EQ(cases.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(cases[i].substr(0, cases[i].find(" time=")),
                  "    <testcase classname=\"Suite\" name=\"" + names[i] + "\"")
            << i;
}

// A record's JUnit identity names its case: the classname per case (else the suite's name),
// the name (else the record's), and names are unique within their class only.
TEST_F(JUnitFile, CasesTakeTheRecordsJUnitIdentity)
{
    struct Row
    {
        const char* record;
        const char* className;
        const char* caseName;
        bool actual;
        const char* element; // up to the time
    };
    const Row rows[] = {
        {"Basics.Add", "Basics", "Add", true, "classname=\"Basics\" name=\"Add\""},
        {"Rails/Power.Add/0", "Rails/Power", "Add", true, "classname=\"Rails/Power\" name=\"Add\""},
        {"Basics.Add", "Basics", "Add", true, "classname=\"Basics\" name=\"Add #2\""},
        {"Only class", "Basics", nullptr, true, "classname=\"Basics\" name=\"Only class\""},
        {"Only name", nullptr, "Named", true, "classname=\"Suite\" name=\"Named\""},
        {"Blank class", " \t", "Add", true, "classname=\"Suite\" name=\"Add\""},
        {"Escaped", "A<&>\"", " b\tc ", true, "classname=\"A&lt;&amp;&gt;&quot;\" name=\"b c\""},
        {"Empty name", "Basics", "", true, "classname=\"Basics\" name=\"Test 8\""},
        {"setup", "Fixture", "SetUp", false, "classname=\"Fixture\" name=\"[section] SetUp\""},
    };
    auto suite = m_Site.Make();
    for (const Row& row : rows)
    {
        CTestLog& record = AddRecord(*suite, row.record, row.actual);
        record.JUnitIdentity(row.className, row.caseName);
        if (!row.actual)
            record.IncrFailures();
        record.Close();
    }
    const std::vector<std::string> cases = CaseElements(Write(*suite));
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].substr(0, cases[i].find(" time=")),
                  std::string("    <testcase ") + rows[i].element)
            << i;
}

TEST_F(JUnitFile, SuiteWithoutANameIsNamedByTheLogNameStem)
{
    auto suite = m_Site.Make("Hub: Power/Reset");
    AddRecord(*suite, "T", true).Close();
    EXPECT_EQ(OnlyCase(*suite),
              "    <testcase classname=\"Hub- Power-Reset\" name=\"T\" time=\"0.000\"/>\n");
}

// A case's time is the record's ElapsedTime to the millisecond, in one format of three
// decimals; the suite's is the sum of its cases'. Without a value set or measured, the whole
// seconds between the times; 0 whenever a time is unset or the stop is before the start.
TEST_F(JUnitFile, TimesAreElapsedTimesToTheMillisecond)
{
    struct Row
    {
        std::optional<long long> start, stop;
        std::optional<long long> elapsedMicros;
        const char* time;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, "0.000"},
        {1000, std::nullopt, std::nullopt, "0.000"},
        {std::nullopt, 1003, std::nullopt, "0.000"},
        {1000, 1003, std::nullopt, "3.000"},
        {5000, 4000, std::nullopt, "0.000"},
        {7, 7, std::nullopt, "0.000"},
        {6000, 6001, std::nullopt, "1.000"},
        {std::nullopt, std::nullopt, 900000, "0.900"},
        {std::nullopt, std::nullopt, 12034000, "12.034"},
        {std::nullopt, std::nullopt, 499, "0.000"},
        {std::nullopt, std::nullopt, 500, "0.001"},
        {std::nullopt, std::nullopt, 1999500, "2.000"},
        {std::nullopt, std::nullopt, 86400123456, "86400.123"},
        {1000, 1003, 1500, "0.002"},
        {5000, 4000, 250000, "0.250"},
    };
    for (const Row& row : rows)
    {
        auto suite = m_Site.Make();
        CTestLog& record = AddRecord(*suite, "T", true);
        if (row.start)
            record.StartTime(At(*row.start));
        if (row.stop)
            record.StopTime(At(*row.stop));
        if (row.elapsedMicros)
            record.ElapsedTime(std::chrono::microseconds(*row.elapsedMicros));
        record.Close();
        const std::string text = Write(*suite);
        EXPECT_EQ(CaseElements(text).at(0), Case("T", row.time, "")) << row.time;
        EXPECT_NE(text.find("skipped=\"0\" time=\"" + std::string(row.time) + "\">"),
                  std::string::npos);
    }
    // Fractions are truncated when the times are stored.
    auto suite = m_Site.Make();
    CTestLog& record = AddRecord(*suite, "T", true);
    record.StartTime(At(1000) + std::chrono::milliseconds(900));
    record.StopTime(At(1003) + std::chrono::milliseconds(200));
    record.Close();
    EXPECT_EQ(OnlyCase(*suite), Case("T", "3.000", ""));
}

// The suite's time is the sum of the times its cases show, rounded as they are.
TEST_F(JUnitFile, SuiteTimeIsTheSumOfItsCases)
{
    auto suite = m_Site.Make();
    for (const long long micros : {900400LL, 900400LL, 2500LL, 0LL})
        AddRecord(*suite, "T", true).ElapsedTime(std::chrono::microseconds(micros));
    CTestLog& section = AddRecord(*suite, "section", false);
    section.ElapsedTime(std::chrono::seconds(5));
    section.IncrFailures();
    const std::string text = Write(*suite);
    EXPECT_NE(text.find(" skipped=\"0\" time=\"6.803\">\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" skipped=\"0\" time=\"6.803\" timestamp="), std::string::npos);
}

// Times far apart, as the C API or a journal can give them (stored as -922337203685 s and
// 922337203685 s): the distance in whole seconds, with no overflow on the way.
TEST_F(JUnitFile, TimesFarApartAreTheirWholeDistance)
{
    constexpr long long kMin = INT64_MIN;
    constexpr long long kMax = INT64_MAX;
    struct Row
    {
        long long startTicks, stopTicks;
        const char* time;
    };
    const Row rows[] = {
        {kMin, kMax, "1844674407370.000"},
        {kMin, 10000000, "922337203686.000"},
        {-10000000, kMax, "922337203686.000"},
        {kMax, kMin, "0.000"},
        {kMin, kMin, "0.000"},
        {kMax, kMax, "0.000"},
    };
    for (const Row& row : rows)
    {
        auto suite = m_Site.Make();
        CTestLog& record = AddRecord(*suite, "T", true);
        record.StartTime(ZkTimePoint(ZkTimePoint::duration(row.startTicks)));
        record.StopTime(ZkTimePoint(ZkTimePoint::duration(row.stopTicks)));
        record.Close();
        const std::string text = Write(*suite);
        EXPECT_EQ(CaseElements(text).at(0), Case("T", row.time, "")) << row.time;
        EXPECT_NE(text.find("skipped=\"0\" time=\"" + std::string(row.time) + "\">"),
                  std::string::npos);
    }
}

// Each status's message line comes back with its label and its text as written.
TEST_F(JUnitFile, MessagesComeBackWithTheirLabelsAndTexts)
{
    auto suite = m_Site.Make();
    CTestLog& record = AddRecord(*suite, "T", true);
    record.Write(TS_FAIL, "f<&>\"'");
    record.Write(TS_FAIL_INFO, "fi", "color: 'red'; x: \"<DIV class='content'>\"");
    record.Write(TS_ABORT, "ab");
    record.Write(TS_WARNING, "w");
    record.Write(TS_INFO, "i &amp; &#39;");
    record.Write(TS_UNKNOWN, "u");
    record.Write(TS_PASS, "p", "");
    record.Write(static_cast<TEST_STATUS>(TS_FAIL | TS_WARNING), "c");
    record.Write(TS_INFO, L"wide \u00e4\u20ac");
    record.Write(TS_INFO, "two\n\nlines, the empty one left out as in the report");
    record.TestStatus(TS_FAIL);
    record.Close();
    const std::string lines = "FAIL: f&lt;&amp;&gt;\"'\n"
                              "INFO: fi\n"
                              "ABORT: ab\n";
    const std::string rest = "WARNING: w\n"
                             "INFO: i &amp;amp; &amp;#39;\n"
                             "&lt;UNKNOWN&gt;: u\n"
                             "???: p\n"
                             "???: c\n"
                             "INFO: wide \xC3\xA4\xE2\x82\xAC\n"
                             "INFO: two\n"
                             "lines, the empty one left out as in the report\n";
    EXPECT_EQ(OnlyCase(*suite),
              Case("T", "0.000",
                   "      <failure type=\"FAIL\" message=\"f&lt;&amp;&gt;&quot;'\">" + lines +
                       "</failure>\n      <system-out>" + lines + rest + "</system-out>\n"));
}

// Lines that no Write made (a fragment edited by hand, a last write cut off) still show.
TEST_F(JUnitFile, ForeignAndCutOffLinesOfAFragmentShowAsText)
{
    auto suite = m_Site.Make();
    CTestLog& record = AddRecord(*suite, "T", true);
    record.Write(TS_INFO, "first");
    record.Close();
    {
        std::ofstream fragment(record.TestFileName(), std::ios::app | std::ios::binary);
        fragment << "plain <b>text</b> &amp;\n"
                 << "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>after</DIV></DIV>"
                    " trailing\n"
                 << "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>cut "
                    "&lt;off";
    }
    record.TestStatus(TS_FAIL);
    const std::string lines = "INFO: first\n"
                              "plain &lt;b&gt;text&lt;/b&gt; &amp;amp;\n"
                              "INFO: after\n"
                              " trailing\n"
                              "FAIL: cut &lt;off\n";
    EXPECT_EQ(OnlyCase(*suite),
              Case("T", "0.000",
                   "      <failure type=\"FAIL\" message=\"cut &lt;off\">FAIL: cut &lt;off\n"
                   "</failure>\n      <system-out>" +
                       lines + "</system-out>\n"));
}

// A long message whose entities and multi-byte characters straddle every read block comes
// back whole when it stays below the cap.
TEST_F(JUnitFile, LongMessageBelowTheCapComesBackWhole)
{
    std::string message;
    while (message.size() < 300 * 1000)
        message += "<&>\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 ";
    auto suite = m_Site.Make();
    CTestLog& record = AddRecord(*suite, "T", true);
    record.Write(TS_FAIL, message.c_str());
    record.TestStatus(TS_FAIL);
    record.Close();
    std::string escaped;
    for (char c : message)
    {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    const std::string text = Write(*suite);
    EXPECT_NE(text.find("<system-out>FAIL: " + escaped + "\n</system-out>"), std::string::npos);
    EXPECT_NE(text.find("\">FAIL: " + escaped + "\n</failure>"), std::string::npos);
}

// Bodies are capped per case, the message to 1,000 characters; the note names the report.
TEST_F(JUnitFile, BodiesAreCappedAndTheMessageShortened)
{
    const std::string huge(12 * 1000 * 1000, 'x');
    auto suite = m_Site.Make();
    CTestLog* record = &AddRecord(*suite, "passing", true);
    record->Write(TS_INFO, huge.c_str());
    record->Close();
    record = &AddRecord(*suite, "failing", true);
    record->Write(TS_FAIL, huge.c_str());
    record->TestStatus(TS_FAIL);
    record->Close();
    const std::string text = Write(*suite);
    const std::vector<std::string> cases = CaseElements(text);
    ASSERT_EQ(cases.size(), 2u);

    const std::string note = " bytes cut, see " + std::string(suite->GetLogFileName()) + ".html]\n";
    auto body = [](const std::string& element, const std::string& open, const std::string& close)
    {
        const std::size_t start = element.find(open);
        const std::size_t end = element.find(close);
        EXPECT_NE(start, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        return element.substr(start + open.size(), end - start - open.size());
    };
    const std::string passingOut = body(cases[0], "<system-out>", "</system-out>");
    EXPECT_LE(passingOut.size(), 64u * 1024);
    EXPECT_GT(passingOut.size(), 60u * 1024);
    EXPECT_NE(passingOut.find(note), std::string::npos);
    EXPECT_EQ(passingOut.substr(0, 11), "INFO: xxxxx");

    const std::string failingOut = body(cases[1], "<system-out>", "</system-out>");
    const std::string failureElement = cases[1].substr(cases[1].find("<failure "));
    const std::string failure = body(failureElement, "\">", "</failure>");
    for (const std::string& part : {failingOut, failure})
    {
        EXPECT_LE(part.size(), 1024u * 1024);
        EXPECT_GT(part.size(), 1000u * 1024);
        EXPECT_NE(part.find(note), std::string::npos);
    }
    EXPECT_NE(cases[1].find("<failure type=\"FAIL\" message=\"" + std::string(1000, 'x') +
                            "\xE2\x80\xA6\">FAIL: x"),
              std::string::npos);
}

// Past 25 MB, bodies become the note alone, and the file still closes properly.
TEST_F(JUnitFile, FileStaysWithinItsCap)
{
    const std::string message(70 * 1000, 'y');
    auto suite = m_Site.Make();
    const int count = 420;
    for (int i = 0; i < count; ++i)
    {
        CTestLog& record = AddRecord(*suite, ("T" + std::to_string(i)).c_str(), true);
        record.Write(TS_INFO, message.c_str());
        record.Close();
    }
    const std::string text = Write(*suite);
    EXPECT_LE(text.size(), 25u * 1000 * 1000);
    EXPECT_GT(text.size(), 24u * 1000 * 1000);
    EXPECT_EQ(text.substr(text.size() - 29), "  </testsuite>\n</testsuites>\n");
    const std::vector<std::string> cases = CaseElements(text);
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(cases.back(),
              Case("T" + std::to_string(count - 1), "0.000",
                   "      <system-out>[\xE2\x80\xA6 " + std::to_string(message.size() + 6 + 1) +
                       " bytes cut, see " + suite->GetLogFileName() + ".html]</system-out>\n"));
}

TEST_F(JUnitFile, ReportWritesTheFileOnlyWhenTheVariableIsOn)
{
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("0"), std::optional<std::string>("no"),
          std::optional<std::string>("OFF"), std::optional<std::string>("False")})
    {
        EnvGuard junit("ZK_JUNIT_REPORT", value);
        auto suite = m_Site.Make();
        AddRecord(*suite, "T", true).Close();
        EXPECT_TRUE(suite->CreateReportFile());
        EXPECT_FALSE(fs::exists(JUnitPath(*suite))) << value.value_or("(unset)");
    }
    for (const char* value : {"1", "yes", "TRUE", "On"})
    {
        EnvGuard junit("ZK_JUNIT_REPORT", std::string(value));
        auto suite = m_Site.Make();
        CTestLog& record = AddRecord(*suite, "T", true);
        record.Write(TS_FAIL, "f");
        record.TestStatus(TS_FAIL);
        record.Close();
        EXPECT_TRUE(suite->CreateReportFile());
        ASSERT_TRUE(fs::exists(JUnitPath(*suite))) << value;
        const std::string written = ReadFileBytes(JUnitPath(*suite));
        // The same bytes as a call of its own right after; the report's own items are no
        // properties.
        EXPECT_EQ(written, Write(*suite));
        EXPECT_EQ(written.find("<property name=\"Log-Name\""), std::string::npos);
    }
}

// A JUnit file that cannot be written leaves the report as it is and CreateReportFile true.
TEST_F(JUnitFile, FailureOfTheFileFromTheReportIsSwallowed)
{
    EnvGuard junit("ZK_JUNIT_REPORT", std::string("1"));
    auto suite = m_Site.Make();
    AddRecord(*suite, "T", true).Close();
    fs::create_directory(JUnitPath(*suite));
    EXPECT_TRUE(suite->CreateReportFile());
    EXPECT_NE(suite->JUnitFileError(), nullptr);
    const std::string report = ReadFileBytes(suitetest::ReportPath(*suite));
    const std::string tail = testsupport::OnDisk("</DIV>\n</BODY></HTML>\n");
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    EXPECT_TRUE(fs::is_directory(JUnitPath(*suite)));
}

// The failure of the JUnit file that ZK_JUNIT_REPORT asked for is kept for the application
// to ask after; the next report that writes the file, or asks for none, clears it.
TEST_F(JUnitFile, FailureOfTheFileFromTheReportIsKeptUntilTheNextReport)
{
    auto suite = m_Site.Make();
    AddRecord(*suite, "T", true).Close();
    EXPECT_EQ(suite->JUnitFileError(), nullptr);
    const fs::path missing = fs::path(suite->GetLogDirectoryName()) / "no such folder" / "r.xml";
    {
        EnvGuard junit("ZK_JUNIT_REPORT", missing.string());
        EXPECT_TRUE(suite->CreateReportFile());
        ASSERT_NE(suite->JUnitFileError(), nullptr);
        // The stream's own text, then the system's reason (its words are the system's) and
        // the file it names.
        const std::string error = suite->JUnitFileError();
        const std::string head = "basic_ios::clear: iostream error: ";
        const std::string tail = " (" + missing.string() + ")";
        EXPECT_EQ(error.substr(0, head.size()), head) << error;
        ASSERT_GT(error.size(), head.size() + tail.size()) << error;
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail) << error;
        EXPECT_FALSE(fs::exists(missing.parent_path()));
        EXPECT_TRUE(fs::exists(suitetest::ReportPath(*suite)));
    }
    {
        EnvGuard junit("ZK_JUNIT_REPORT", std::string("1"));
        EXPECT_TRUE(suite->CreateReportFile());
        EXPECT_EQ(suite->JUnitFileError(), nullptr);
        EXPECT_TRUE(fs::exists(JUnitPath(*suite)));
    }
    {
        EnvGuard junit("ZK_JUNIT_REPORT", missing.string());
        EXPECT_TRUE(suite->CreateReportFile());
        EXPECT_NE(suite->JUnitFileError(), nullptr);
    }
    EXPECT_TRUE(suite->CreateReportFile()); // the variable unset: no file asked for
    EXPECT_EQ(suite->JUnitFileError(), nullptr);
}

// Where CI collects it: a folder receives <log file name>.xml, any other path is the file;
// the same bytes as beside the report, and the path written is returned.
TEST_F(JUnitFile, FileGoesWhereThePathOrTheVariableSays)
{
    auto suite = m_Site.Make();
    AddRecord(*suite, "T", true).Close();
    const std::string beside = Write(*suite);
    const fs::path folder = fs::path(suite->GetLogDirectoryName()) / "ci";
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string inFolder = (folder / JUnitPath(*suite).filename()).string();
    const std::string asFile = (folder / "results.xml").string();

    EXPECT_EQ(inFolder, std::string(suite->CreateJUnitFile(folder.string().c_str()).get()));
    EXPECT_EQ(asFile, std::string(suite->CreateJUnitFile(asFile.c_str()).get()));
    EXPECT_EQ(beside, ReadFileBytes(inFolder));
    EXPECT_EQ(beside, ReadFileBytes(asFile));
    EXPECT_EQ(JUnitPath(*suite).string(), std::string(suite->CreateJUnitFile("").get()));

    fs::remove(inFolder);
    EnvGuard junit("ZK_JUNIT_REPORT", folder.string());
    EXPECT_TRUE(suite->CreateReportFile());
    EXPECT_TRUE(fs::exists(inFolder));
}

TEST_F(JUnitFile, MissingFragmentOrLogDirectoryThrows)
{
    auto suite = m_Site.Make();
    CTestLog& record = AddRecord(*suite, "T", true);
    record.Close();
    ASSERT_TRUE(fs::remove(record.TestFileName()));
    EXPECT_THROW(suite->CreateJUnitFile(), std::ios_base::failure);

    // The run's lock, which Windows would not let go of while the run is alive, goes with
    // the temporary files, so that the log directory can be taken away.
    auto gone = m_Site.Make();
    AddRecord(*gone, "T", true).Close();
    gone->AttemptDeleteTempFiles();
    fs::remove_all(gone->GetLogDirectoryName());
    EXPECT_THROW(gone->CreateJUnitFile(), std::ios_base::failure);
}
