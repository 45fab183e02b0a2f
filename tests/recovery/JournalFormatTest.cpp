// Reading the run journal's versions: a dead run whose journal is replaced by one written by
// hand recovers the settings and records that journal holds. Version 2 lines name their
// fields, so a missing field takes its default and an unknown one is skipped; a version 1
// journal, positional, is still read. The record line's skip mark, elapsed time and JUnit
// identity go through the line and back.
#include "recovery/JournalFormat.h"
#include "suitelog/ReportExpectations.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using suitetest::SuiteSite;
using suitetest::SummaryRow;
using testsupport::TempDir;

namespace
{

using Fields = std::vector<std::pair<std::string, std::string>>;

const std::string kLogFileName = "Hand - 2024-05-17 14-03-09";

// Every field of the suite line, as the table of the format names them.
const Fields kSuiteFields = {
    {"logFileName", kLogFileName},
    {"logFileNameStem", "Hand"},
    {"dateStamp", "2024-05-17 14-03-09"},
    {"applicationName", "Rig"},
    {"suiteName", "Hub\\tA"},
    {"osVersion", "OS 2"},
    {"dutInfoExists", "1"},
    {"dutInfoTID", "TID=7"},
    {"dutInfoRoomNumber", "\\-"},
    {"dutInfoTestBed", "Bed"},
    {"dutInfoComments", "\\-"},
    {"releaseBuild", "0"},
    {"hasTestsToRun", "1"},
    {"abortedByUser", "0"},
    {"phase", "3"},
    {"vifFileName", "\\-"},
};

const Fields kRecordFields = {
    {"position", "1"},      {"name", "Probe"},  {"status", "1"},       {"aborts", "0"},
    {"failures", "0"},      {"warnings", "0"},  {"infos", "1"},        {"unknowns", "0"},
    {"startTicks", "0"},    {"stopTicks", "0"}, {"isActualTest", "1"}, {"abortedByUser", "0"},
    {"fragmentSize", "-1"},
};

// The placeholder of the time the recovery made the report.
const std::string kRecovered = "@RECOVERED@";

const std::string kPassedHeader =
    "<DIV id='test-header'><A  name='anchor_1'>Probe</A><DIV class='test-pass'>Passed</DIV></DIV>";

// The header line of a skipped, passing actual test named "Probe" at index 1 with
// `reason` (null: none), as a live record writes it: the badge's look is the record
// header's own.
std::string SkippedHeader(const char* reason)
{
    TempDir folder;
    const fs::path file = folder.path() / "header.html";
    CTestLog record("Probe", (folder.path() / "Test.1.html").string().c_str(), 1);
    record.IsActualTest(true);
    record.Skip(reason);
    {
        std::ofstream out(file, std::ios::binary);
        record.OutputTestHeader(out, nullptr);
    }
    std::vector<std::string> lines = testsupport::ReadFileLines(file);
    return lines.empty() ? std::string("(no header)") : lines.front();
}

// One journal, written from the full field lists, and what its recovered report shows.
struct Row
{
    const char* what;
    int version;
    const char* dropSuite;  // a suite field left out
    const char* dropRecord; // a record field left out
    const char* extra;      // a field of a later writer, appended to both lines
    bool reversed;          // the fields in the opposite order
    // Shown: the APPLICATION row in red (not a release build), the TEST SUITE row, the DUT
    // rows, the NUMBER OF TESTS and the first section's header.
    bool applicationRed;
    const char* suite;
    bool dutRows;
    int testCount;
    std::string header;
};

std::string Line(const std::string& kind, Fields fields, const Row& row, const std::string& drop)
{
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const auto& field) { return field.first == drop; }),
                 fields.end());
    if (row.reversed)
        std::reverse(fields.begin(), fields.end());
    std::string line = kind;
    for (const auto& [name, value] : fields)
        line += "\t" + (row.version == 1 ? value : name + "=" + value);
    if (*row.extra)
        line += std::string("\t") + row.extra;
    return line + "\n";
}

std::string Journal(const Row& row)
{
    return "testreport-journal " + std::to_string(row.version) + "\n" +
           Line("suite", kSuiteFields, row, row.dropSuite) +
           Line("record", kRecordFields, row, row.dropRecord);
}

std::vector<std::string> ExpectedSummary(const Row& row)
{
    std::string rows =
        SummaryRow("APPLICATION", "Rig", row.applicationRed) + SummaryRow("TEST SUITE", row.suite) +
        SummaryRow("OPERATING SYSTEM", "OS 2") +
        SummaryRow("WORKSTATION", suitetest::kWorkstation) + SummaryRow("DATE", suitetest::kDate) +
        SummaryRow("TIME", suitetest::kTime) + SummaryRow("OPERATOR", suitetest::kOperator);
    if (row.dutRows)
        rows += SummaryRow("TEST ID NUMBER (TID)", "TID=7") + SummaryRow("TEST-BED", "Bed");
    rows += SummaryRow("NUMBER OF TESTS", std::to_string(row.testCount)) +
            SummaryRow("LOG NAME", kLogFileName) + SummaryRow("RESULT", "failed") +
            SummaryRow("RECOVERED", kRecovered);
    return testsupport::SplitLines(rows);
}

std::vector<std::string> Lines(const fs::path& file)
{
    return testsupport::ReadFileLines(file);
}

// The summary rows, the values that only the recovery's run knows as their placeholders
// (a journal without the run's head rows shows the recovery's); with `recoveryOnly` only the
// RECOVERED row's.
std::vector<std::string> Summary(const std::vector<std::string>& lines, bool recoveryOnly = false)
{
    const std::pair<std::string, std::string> runValues[] = {
        {"RECOVERED", kRecovered},          {"WORKSTATION", suitetest::kWorkstation},
        {"DATE", suitetest::kDate},         {"TIME", suitetest::kTime},
        {"OPERATOR", suitetest::kOperator},
    };
    std::vector<std::string> rows;
    for (const std::string& line : lines)
    {
        if (line.rfind("\t<DIV", 0) != 0 || line.find("<STRONG>") == std::string::npos)
            continue;
        std::string row = line;
        for (const auto& [label, placeholder] : runValues)
        {
            if (recoveryOnly && label != "RECOVERED")
                break;
            const std::string opening = "\t<DIV><STRONG>" + label + "</STRONG>: ";
            if (row.rfind(opening, 0) == 0)
                row = opening + placeholder + "<BR></DIV>";
        }
        rows.push_back(row);
    }
    return rows;
}

std::string FirstSectionHeader(const std::vector<std::string>& lines)
{
    const auto open = std::find(lines.begin(), lines.end(), "<DIV id='suite-output'>");
    return open == lines.end() || open + 1 == lines.end() ? std::string() : *(open + 1);
}

} // namespace

TEST(JournalFormat, EachVersionAndEveryMissingOrUnknownFieldIsReadAsItSays)
{
    const Row rows[] = {
        {"version 2, every field", 2, "", "", "", false, true, "Hub\tA", true, 1, kPassedHeader},
        {"version 2, the fields in the opposite order", 2, "", "", "", true, true, "Hub\tA", true,
         1, kPassedHeader},
        {"version 1, positional", 1, "", "", "", false, true, "Hub\tA", true, 1, kPassedHeader},
        {"version 2 without releaseBuild: a release build", 2, "releaseBuild", "", "", false, false,
         "Hub\tA", true, 1, kPassedHeader},
        {"version 2 without dutInfoExists: no DUT rows", 2, "dutInfoExists", "", "", false, true,
         "Hub\tA", false, 1, kPassedHeader},
        {"version 2 without suiteName: none", 2, "suiteName", "", "", false, true, "", true, 1,
         kPassedHeader},
        {"version 2 record without isActualTest: a section", 2, "", "isActualTest", "", false, true,
         "Hub\tA", true, 0, "<DIV id='test-header'>Probe</DIV>"},
        {"version 2 record without name: none", 2, "", "name", "", false, true, "Hub\tA", true, 1,
         "<DIV id='test-header'><A  name='anchor_1'></A><DIV class='test-pass'>Passed</DIV></DIV>"},
        {"version 2 with an unknown field", 2, "", "", "laterField=x\\q=y", false, true, "Hub\tA",
         true, 1, kPassedHeader},
        {"version 2 with an unknown field without value", 2, "", "", "laterFlag=", false, true,
         "Hub\tA", true, 1, kPassedHeader},
        {"version 2 record skipped: the Skipped badge", 2, "", "",
         "skipped=1\tskipReason=not\\twired\telapsedMicroseconds=900000", false, true, "Hub\tA",
         true, 1, SkippedHeader("not\twired")},
        {"version 2 record skipped without reason", 2, "", "", "skipped=1", false, true, "Hub\tA",
         true, 1, SkippedHeader(nullptr)},
        {"version 2 record not skipped", 2, "", "",
         "skipped=0\tskipReason=\\-\tjunitClassName=A.B\tjunitCaseName=c", false, true, "Hub\tA",
         true, 1, kPassedHeader},
    };

    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Journal format", "Rig");
    suite->AddTestLog("Head name");
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_INFO, "one");
    suite->CurrentTestLog()->Close();
    const fs::path from(suite->GetLogDirectoryName());
    int copies = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path copy = dead.path() / std::to_string(++copies) / from.filename();
        fs::create_directories(copy.parent_path());
        fs::copy(from, copy, fs::copy_options::recursive);
        std::ofstream(copy / "temp" / "run.journal", std::ios::binary | std::ios::trunc)
            << Journal(row);

        const fs::path report = CTestSuiteLog::RecoverReport(copy.string().c_str());
        EXPECT_EQ(copy / (kLogFileName + ".html"), report);
        const std::vector<std::string> lines = Lines(report);
        EXPECT_EQ(ExpectedSummary(row), Summary(lines));
        EXPECT_EQ(row.header, FirstSectionHeader(lines));
        // A journal read in full is not marked broken.
        EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(),
                                   [](const std::string& line) {
                                       return line.find("Recovered-Journal") != std::string::npos;
                                   }));
    }
}

// The head rows that name the run are the run's, as its journal keeps them (texts escaped as
// every journal text is); a journal of an older writer, without them, gives this process's,
// as an ordinary report made now shows them. Either way the summary says when the report
// was recovered, as the "Recovered" item does.
TEST(JournalFormat, TheHeadRowsThatNameTheRunComeFromItsJournal)
{
    SuiteSite site;
    TempDir dead;
    auto suite = site.Make("Run head", "Rig");
    suite->AddTestLog("Head name");
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_INFO, "one");
    suite->CurrentTestLog()->Close();
    const fs::path from(suite->GetLogDirectoryName());
    const auto deadCopy = [&](const std::string& name, const Row& row)
    {
        const fs::path copy = dead.path() / name / from.filename();
        fs::create_directories(copy.parent_path());
        fs::copy(from, copy, fs::copy_options::recursive);
        std::ofstream(copy / "temp" / "run.journal", std::ios::binary | std::ios::trunc)
            << Journal(row);
        return copy;
    };
    const Row kept = {"kept",
                      2,
                      "",
                      "",
                      "workstation=Bench\\tPC 7\toperator=Ana \\\\ B\trunDate=Friday, May 17, "
                      "2024\trunTime=02:03:09 PM",
                      false,
                      true,
                      "Hub\tA",
                      true,
                      1,
                      kPassedHeader};
    const Row older = {"older", 2, "", "", "", false, true, "Hub\tA", true, 1, kPassedHeader};
    const fs::path keptCopy = deadCopy("kept", kept);
    const fs::path olderCopy = deadCopy("older", older);
    suite->CreateReportFile();
    const std::vector<std::string> ordinary = Lines(suitetest::ReportPath(*suite));

    const auto recoveredItem = [](const std::vector<std::string>& lines)
    {
        const std::string opening = "\t<META name='Recovered' content='";
        for (const std::string& line : lines)
        {
            if (line.rfind(opening, 0) == 0)
                return line.substr(opening.size(), line.size() - opening.size() - 4);
        }
        return std::string("(no Recovered item)");
    };
    const auto row = [](const std::vector<std::string>& lines, const std::string& label)
    {
        const std::string opening = "\t<DIV><STRONG>" + label + "</STRONG>: ";
        for (const std::string& line : lines)
        {
            if (line.rfind(opening, 0) == 0)
                return line;
        }
        return "(no " + label + " row)";
    };

    const std::vector<std::string> keptLines =
        Lines(CTestSuiteLog::RecoverReport(keptCopy.string().c_str()));
    const std::vector<std::string> expected = testsupport::SplitLines(
        SummaryRow("APPLICATION", "Rig", true) + SummaryRow("TEST SUITE", "Hub\tA") +
        SummaryRow("OPERATING SYSTEM", "OS 2") + SummaryRow("WORKSTATION", "Bench\tPC 7") +
        SummaryRow("DATE", "Friday, May 17, 2024") + SummaryRow("TIME", "02:03:09 PM") +
        SummaryRow("OPERATOR", "Ana \\ B") + SummaryRow("TEST ID NUMBER (TID)", "TID=7") +
        SummaryRow("TEST-BED", "Bed") + SummaryRow("NUMBER OF TESTS", "1") +
        SummaryRow("LOG NAME", kLogFileName) + SummaryRow("RESULT", "failed") +
        SummaryRow("RECOVERED", kRecovered));
    EXPECT_EQ(expected, Summary(keptLines, true));
    EXPECT_EQ(SummaryRow("RECOVERED", recoveredItem(keptLines)),
              row(keptLines, "RECOVERED") + "\n");

    const std::vector<std::string> olderLines =
        Lines(CTestSuiteLog::RecoverReport(olderCopy.string().c_str()));
    EXPECT_EQ(ExpectedSummary(older), Summary(olderLines));
    EXPECT_EQ(row(ordinary, "WORKSTATION"), row(olderLines, "WORKSTATION"));
    EXPECT_EQ(row(ordinary, "OPERATOR"), row(olderLines, "OPERATOR"));
    EXPECT_EQ(SummaryRow("RECOVERED", recoveredItem(olderLines)),
              row(olderLines, "RECOVERED") + "\n");
    // An ordinary report says nothing of a recovery.
    EXPECT_EQ("(no RECOVERED row)", row(ordinary, "RECOVERED"));
}

namespace
{

using testreport::recovery::OptionalText;
using testreport::recovery::RecordState;

RecordState ProbeState()
{
    RecordState state;
    state.position = 1;
    state.name = "Probe";
    state.status = TS_PASS;
    state.isActualTest = true;
    return state;
}

// The record of a journal that holds exactly this one line after its header.
std::optional<RecordState> ReadBack(const std::string& line)
{
    const testreport::recovery::JournalContents journal = testreport::recovery::ParseJournal(
        std::string(testreport::recovery::kJournalHeader) + line);
    if (journal.broken || journal.records.size() != 1)
        return std::nullopt;
    return journal.records.front();
}

std::string Describe(const OptionalText& text)
{
    return text ? "\"" + *text + "\"" : std::string("absent");
}

} // namespace

// Each new field of the record line, written and read back: texts that need escaping, an
// absent text, the elapsed time at its limits; the line is compared whole.
TEST(JournalFormat, TheRecordLineKeepsTheSkipTheElapsedTimeAndTheJUnitIdentity)
{
    struct Case
    {
        const char* what;
        bool skipped;
        OptionalText reason;
        std::int64_t elapsed;
        OptionalText className;
        OptionalText caseName;
        const char* fields; // the new fields as the line holds them
    };
    const Case cases[] = {
        {"not skipped, nothing set", false, std::nullopt, 0, std::nullopt, std::nullopt,
         "skipped=0\tskipReason=\\-\telapsedMicroseconds=0\tjunitClassName=\\-\t"
         "junitCaseName=\\-"},
        {"skipped with a reason that needs escaping", true, std::string("no DUT\tport 3\\4\n"),
         900000, std::nullopt, std::nullopt,
         "skipped=1\tskipReason=no DUT\\tport 3\\\\4\\n\telapsedMicroseconds=900000\t"
         "junitClassName=\\-\tjunitCaseName=\\-"},
        {"skipped with an empty reason", true, std::string(), 1, std::nullopt, std::nullopt,
         "skipped=1\tskipReason=\telapsedMicroseconds=1\tjunitClassName=\\-\t"
         "junitCaseName=\\-"},
        {"a JUnit identity", false, std::nullopt, 9223372036854775807, std::string("Hub.Power"),
         std::string("Reset/0 \"a\" <b>"),
         "skipped=0\tskipReason=\\-\telapsedMicroseconds=9223372036854775807\t"
         "junitClassName=Hub.Power\tjunitCaseName=Reset/0 \"a\" <b>"},
        {"only the case name", false, std::nullopt, 123456, std::nullopt, std::string("case"),
         "skipped=0\tskipReason=\\-\telapsedMicroseconds=123456\tjunitClassName=\\-\t"
         "junitCaseName=case"},
    };
    const std::string fixed = "record\tposition=1\tname=Probe\tstatus=1\taborts=0\tfailures=0\t"
                              "warnings=0\tinfos=0\tunknowns=0\tstartTicks=0\tstopTicks=0\t"
                              "isActualTest=1\tabortedByUser=0\tfragmentSize=-1\t";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordState state = ProbeState();
        state.skipped = c.skipped;
        state.skipReason = c.reason;
        state.elapsedMicroseconds = c.elapsed;
        state.junitClassName = c.className;
        state.junitCaseName = c.caseName;
        const std::string line = testreport::recovery::RecordLine(state);
        EXPECT_EQ(fixed + c.fields + "\n", line);

        const std::optional<RecordState> read = ReadBack(line);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->SameAs(state));
        EXPECT_EQ(c.skipped, read->skipped);
        EXPECT_EQ(Describe(c.reason), Describe(read->skipReason));
        EXPECT_EQ(c.elapsed, read->elapsedMicroseconds);
        EXPECT_EQ(Describe(c.className), Describe(read->junitClassName));
        EXPECT_EQ(Describe(c.caseName), Describe(read->junitCaseName));
    }
}

// A record line of an older writer, without the new fields, reads as a record that is not
// skipped, whose elapsed time the journal did not keep and whose JUnit identity is the
// default; a changed new field makes the state another.
TEST(JournalFormat, ARecordLineWithoutTheNewFieldsTakesTheirDefaults)
{
    const std::optional<RecordState> read =
        ReadBack("record\tposition=1\tname=Probe\tstatus=1\tisActualTest=1\n");
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->skipped);
    EXPECT_EQ("absent", Describe(read->skipReason));
    EXPECT_EQ(-1, read->elapsedMicroseconds);
    EXPECT_EQ("absent", Describe(read->junitClassName));
    EXPECT_EQ("absent", Describe(read->junitCaseName));

    const RecordState probe = ProbeState();
    RecordState other = probe;
    other.skipped = true;
    EXPECT_FALSE(other.SameAs(probe));
    other = probe;
    other.elapsedMicroseconds = 5;
    EXPECT_FALSE(other.SameAs(probe));
    other = probe;
    other.junitCaseName = "c";
    EXPECT_FALSE(other.SameAs(probe));
}
