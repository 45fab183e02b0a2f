// The kill test: the crash driver is killed the hard way, at random moments and at chosen
// points, and what it leaves is checked against an undisturbed run of the same plan:
// - every fragment is a prefix of the undisturbed one and holds every acknowledged message
//   whole and once;
// - the recovered report holds every acknowledged message in its test's section, once and in
//   order, nothing that was not written, marks only the last test unfinished (or ends with
//   the "Run ended early" section), shows the closed tests as the driver left them, and ends
//   with the tail.
//
// TESTREPORT_KILLS sets the number of kills, TESTREPORT_KILL_SEED the first seed; a failure
// names the seed and the kind of kill, so that it can be run again alone.
#include "DriverPlan.h"
#include "DriverProcess.h"
#include "ReportSections.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace killtest;

namespace
{

const std::string kUnfinishedLine =
    "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>The run ended "
    "here: the application stopped before this test finished.</DIV></DIV>";
const std::string kIncompleteOpening = "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV "
                                       "class='content'>Incomplete message: ";
const std::string kEndedEarlyHeader = "<DIV id='test-header'>Run ended early</DIV>";
const std::vector<std::string> kEndedEarlyDetails = {
    "<DIV class='err_log'><DIV class='label'>ABORT</DIV><DIV class='content'>The run ended here: "
    "the application stopped before the suite finished.</DIV></DIV>"};

enum class Mode
{
    Random,       // after a random number of events and a random delay
    Added,        // at a chosen record, after AddTestLog and before its head
    Closed,       // at a chosen record, between Close and the next AddTestLog
    Construction, // shortly after construction began
    Report,       // once the report file has its first bytes
    Delete,       // once the clean-up has removed its first file
};

const char* ModeName(Mode mode)
{
    switch (mode)
    {
    case Mode::Random:
        return "random moment";
    case Mode::Added:
        return "after AddTestLog";
    case Mode::Closed:
        return "after Close";
    case Mode::Construction:
        return "inside construction";
    case Mode::Report:
        return "inside CreateReportFile";
    case Mode::Delete:
        return "inside AttemptDeleteTempFiles";
    }
    return "?";
}

// The kind of kill follows from the seed, so that a seed alone repeats a failure.
Mode ModeOf(std::uint32_t seed)
{
    static const Mode cycle[] = {Mode::Random, Mode::Added,  Mode::Random,       Mode::Closed,
                                 Mode::Random, Mode::Report, Mode::Construction, Mode::Random,
                                 Mode::Delete, Mode::Random};
    return cycle[seed % (sizeof cycle / sizeof cycle[0])];
}

std::size_t EnvNumber(const char* name, std::size_t fallback)
{
    const std::optional<std::string> value = testsupport::GetEnv(name);
    return value && !value->empty() ? std::stoul(*value) : fallback;
}

// What an undisturbed run of the plan leaves: each fragment, its size after the head and
// after each message, and the report's sections.
struct Reference
{
    std::vector<std::string> fragments;                  // by record - 1
    std::vector<std::uint64_t> headEnds;                 // by record - 1
    std::vector<std::vector<std::uint64_t>> messageEnds; // by record - 1, then message
    ParsedReport report;
    // The details lines up to the end of each message: lineEnds[r][m] lines hold messages
    // 0 to m - 1 of record r + 1.
    std::vector<std::vector<std::size_t>> lineEnds;
};

class SizeRecorder : public Progress
{
public:
    explicit SizeRecorder(Reference& reference) : m_Reference(reference) {}

    void At(Point point, std::size_t record, const CTestSuiteLog* suite) override
    {
        if (point == Point::Constructed)
            m_Temp = fs::path(suite->GetLogDirectoryName()) / "temp";
        if (point == Point::Added)
        {
            m_Reference.headEnds.push_back(0);
            m_Reference.messageEnds.emplace_back();
        }
        (void)record;
    }

    void Ack(std::size_t record, std::size_t) override
    {
        m_Reference.messageEnds[record - 1].push_back(Size(record));
    }

    std::uint64_t Size(std::size_t record) const
    {
        return fs::file_size(m_Temp / ("Test." + std::to_string(record) + ".html"));
    }

    fs::path m_Temp;

private:
    Reference& m_Reference;
};

Reference RunUndisturbed(const Plan& plan, const std::string& subPath, const fs::path& stem)
{
    Reference reference;
    SizeRecorder recorder(reference);
    RunPlan(plan, subPath, false, recorder);
    const fs::path logDirectory = recorder.m_Temp.parent_path();
    for (std::size_t r = 0; r < plan.records.size(); ++r)
    {
        const std::string fragment = testsupport::ReadFileBytes(
            recorder.m_Temp / ("Test." + std::to_string(r + 1) + ".html"));
        reference.fragments.push_back(fragment);
        // The head is the fragment's first line when the plan writes one.
        const std::uint64_t headEnd =
            plan.records[r].head ? static_cast<std::uint64_t>(fragment.find('\n') + 1) : 0;
        reference.headEnds[r] = headEnd;
        std::vector<std::size_t> ends = {0};
        std::uint64_t from = headEnd;
        for (const std::uint64_t end : reference.messageEnds[r])
        {
            ends.push_back(ends.back() + NonEmptyLines(fragment.substr(from, end - from)).size());
            from = end;
        }
        reference.lineEnds.push_back(ends);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(logDirectory))
    {
        if (entry.path().extension() == ".html")
            reference.report = ParseReport(testsupport::ReadFileBytes(entry.path()));
    }
    std::error_code ignored;
    fs::remove_all(stem / subPath, ignored);
    return reference;
}

// What the killed driver said before it died.
struct Observed
{
    std::string logDirectory;
    std::map<std::size_t, std::size_t> acked; // record -> messages acknowledged
    std::optional<Point> lastPoint;
    std::size_t events = 0;
    bool finished = false;
};

bool ParsePoint(const std::string& name, Point& point)
{
    for (Point candidate : {Point::Construct, Point::Constructed, Point::Added, Point::Closed,
                            Point::Report, Point::Reported, Point::Delete, Point::Done})
    {
        if (name == PointName(candidate))
        {
            point = candidate;
            return true;
        }
    }
    return false;
}

struct Statistics
{
    std::map<Mode, std::size_t> kills;
    std::size_t finishedBeforeKill = 0;
    std::size_t insideReport = 0;       // the report was there without its tail
    std::size_t insideDelete = 0;       // the temporary directory was partly removed
    std::size_t insideConstruction = 0; // killed before the suite log existed
    std::size_t recovered = 0;
    std::size_t unfinished = 0;
    std::size_t endedEarly = 0;
    std::size_t tornMessages = 0;
};

std::string ReportFileOf(const std::string& logDirectory)
{
    return logDirectory + std::string(1, fs::path::preferred_separator) + "Kill test - " +
           fs::path(logDirectory).filename().string() + ".html";
}

bool AllFilesThere(const fs::path& temp, std::size_t records)
{
    std::error_code error;
    if (!fs::exists(temp / "run.journal", error))
        return false;
    for (std::size_t r = 1; r <= records; ++r)
    {
        if (!fs::exists(temp / ("Test." + std::to_string(r) + ".html"), error))
            return false;
    }
    return true;
}

// Takes in one line of the driver's; returns the point for an "at" line.
std::optional<Point> Note(const std::string& line, Observed& seen,
                          std::size_t* pointRecord = nullptr)
{
    if (line.rfind("log ", 0) == 0)
    {
        seen.logDirectory = line.substr(4);
        return std::nullopt;
    }
    if (line.rfind("ack ", 0) == 0)
    {
        std::size_t record = 0;
        std::size_t seq = 0;
        if (std::sscanf(line.c_str(), "ack %zu %zu", &record, &seq) == 2)
            seen.acked[record] = seq + 1;
        else
            ADD_FAILURE() << "the driver said: " << line;
        return std::nullopt;
    }
    char name[32] = {};
    std::size_t record = 0;
    Point point{};
    if (std::sscanf(line.c_str(), "at %31s %zu", name, &record) != 2 || !ParsePoint(name, point))
    {
        ADD_FAILURE() << "the driver said: " << line;
        return std::nullopt;
    }
    seen.lastPoint = point;
    if (pointRecord)
        *pointRecord = record;
    return point;
}

// Runs the driver and kills it as the mode says.
Observed RunAndKill(const Plan& plan, const std::string& subPath, Mode mode, std::mt19937& random)
{
    DriverProcess driver(DriverPath(), {std::to_string(plan.seed), subPath});
    Observed seen;
    std::size_t totalEvents = 8 + 2 * plan.records.size();
    for (const PlannedRecord& record : plan.records)
        totalEvents += record.messages.size();
    const std::size_t killAfter = random() % totalEvents;
    const std::size_t chosenRecord = 1 + random() % plan.records.size();
    const unsigned delay = static_cast<unsigned>(random() % 300);

    std::string line;
    while (driver.ReadLine(line))
    {
        ++seen.events;
        std::size_t record = 0;
        std::optional<Point> point = Note(line, seen, &record);
        if (!point)
        {
            if (mode == Mode::Random && seen.events >= killAfter)
                break;
            continue;
        }
        const bool chosen =
            (mode == Mode::Added && *point == Point::Added && record == chosenRecord) ||
            (mode == Mode::Closed && *point == Point::Closed && record >= chosenRecord);
        if (chosen)
            break; // the driver waits at the point: the kill lands exactly there
        driver.GoOn();
        if (mode == Mode::Random && seen.events >= killAfter)
            break;
        if (mode == Mode::Construction && *point == Point::Construct)
            break;
        if (mode == Mode::Report && *point == Point::Report)
        {
            const std::string report = ReportFileOf(seen.logDirectory);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            std::error_code error;
            while (std::chrono::steady_clock::now() < end &&
                   !(fs::exists(report, error) && fs::file_size(report, error) > 0))
            {
            }
            driver.Kill();
            break;
        }
        if (mode == Mode::Delete && *point == Point::Delete)
        {
            const fs::path temp = fs::path(seen.logDirectory) / "temp";
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end &&
                   AllFilesThere(temp, plan.records.size()))
            {
            }
            driver.Kill();
            break;
        }
        if (*point == Point::Done)
            seen.finished = true;
    }
    if (mode == Mode::Random || mode == Mode::Construction)
        SpinFor(delay);
    driver.Kill();
    if (driver.Wait())
        seen.finished = true;
    // What the driver said after the harness stopped listening, before it died.
    while (driver.ReadLine(line))
        Note(line, seen);
    return seen;
}

// The log directory of a run killed before it said where it was: the only folder below its
// sub-path, if construction got that far.
std::string FindLogDirectory(const fs::path& stem, const std::string& subPath)
{
    std::error_code error;
    const fs::path folder = stem / subPath;
    if (!fs::is_directory(folder, error))
        return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        return entry.path().string();
    return {};
}

std::size_t Acked(const Observed& seen, std::size_t record)
{
    const auto found = seen.acked.find(record);
    return found == seen.acked.end() ? 0 : found->second;
}

void CheckFragments(const Plan& plan, const Reference& reference, const Observed& seen,
                    const fs::path& temp)
{
    const bool cleaningUp = seen.lastPoint && *seen.lastPoint >= Point::Delete;
    for (std::size_t r = 1; r <= plan.records.size(); ++r)
    {
        const fs::path file = temp / ("Test." + std::to_string(r) + ".html");
        std::error_code error;
        if (!fs::exists(file, error))
        {
            EXPECT_TRUE(cleaningUp || Acked(seen, r) == 0) << file << " is missing";
            continue;
        }
        const std::string bytes = testsupport::ReadFileBytes(file);
        const std::string& full = reference.fragments[r - 1];
        EXPECT_TRUE(bytes.size() <= full.size() && full.compare(0, bytes.size(), bytes) == 0)
            << "fragment " << r << " is not a prefix of the undisturbed run's";
        const std::size_t acked = Acked(seen, r);
        if (acked > 0)
        {
            EXPECT_GE(bytes.size(), reference.messageEnds[r - 1][acked - 1])
                << "fragment " << r << " lost an acknowledged message";
        }
    }
}

void CheckRecoveredReport(const Plan& plan, const Reference& reference, const Observed& seen,
                          const ParsedReport& report, const fs::path& temp, Statistics& stats)
{
    ASSERT_TRUE(report.endsWithTail) << "the recovered report does not end with the tail";
    std::vector<Section> sections = report.sections;
    bool endedEarly = false;
    if (!sections.empty() && sections.back().header == kEndedEarlyHeader)
    {
        EXPECT_EQ(kEndedEarlyDetails, sections.back().details);
        sections.pop_back();
        endedEarly = true;
        ++stats.endedEarly;
    }
    ASSERT_LE(sections.size(), plan.records.size());
    for (const auto& [record, acked] : seen.acked)
        ASSERT_LE(record, sections.size()) << "the section of record " << record << " is missing";

    bool unfinished = false;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const Section& section = sections[i];
        const Section& expected = reference.report.sections[i];
        const bool last = i + 1 == sections.size();
        const bool marked = !section.details.empty() && section.details.back() == kUnfinishedLine;
        if (!last || !marked)
        {
            EXPECT_FALSE(marked) << "record " << i + 1 << " is marked unfinished";
            EXPECT_EQ(WithoutLink(expected.header), WithoutLink(section.header))
                << "record " << i + 1;
            EXPECT_EQ(expected.details, section.details) << "record " << i + 1;
            continue;
        }
        unfinished = true;
        ++stats.unfinished;
        const std::size_t position = i + 1;
        const std::string fragment =
            testsupport::ReadFileBytes(temp / ("Test." + std::to_string(position) + ".html"));
        const bool headWritten =
            reference.headEnds[i] > 0 && fragment.size() >= reference.headEnds[i];
        const std::string name =
            headWritten ? Escaped(plan.records[i].name) : "Test " + std::to_string(position);
        EXPECT_EQ("<DIV id='test-header'><A  name='anchor_" + std::to_string(position) + "'>" +
                      name + "</A><DIV class='test-fail'>Failed (Aborted)</DIV></DIV>",
                  WithoutLink(section.header));
        std::vector<std::string> kept(section.details.begin(), section.details.end() - 1);
        const auto torn = std::find_if(kept.begin(), kept.end(),
                                       [](const std::string& line)
                                       { return line.rfind(kIncompleteOpening, 0) == 0; });
        if (torn != kept.end())
        {
            ++stats.tornMessages;
            kept.erase(torn, kept.end());
        }
        // The kept lines are the undisturbed run's up to the end of a message: every
        // acknowledged one, and at most the one that was being written.
        const std::vector<std::size_t>& ends = reference.lineEnds[i];
        const std::size_t acked = Acked(seen, position);
        const auto end = std::find(ends.begin(), ends.end(), kept.size());
        ASSERT_NE(ends.end(), end) << "record " << position << " ends inside a message";
        const std::size_t messages = static_cast<std::size_t>(end - ends.begin());
        EXPECT_GE(messages, acked) << "record " << position << " lost an acknowledged message";
        EXPECT_LE(messages, acked + 1) << "record " << position << " shows an unwritten message";
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), expected.details.begin()))
            << "record " << position << " differs from the undisturbed run";
    }
    EXPECT_FALSE(unfinished && endedEarly);
    if (!unfinished && !endedEarly)
    {
        // Only a run that had begun its report may end without a mark.
        EXPECT_TRUE(seen.lastPoint && *seen.lastPoint >= Point::Report);
    }
    // RESULT names the first failed test, and a cut-short run never reads passed.
    std::string firstFailed;
    for (std::size_t i = 0; i < report.sections.size() && firstFailed.empty(); ++i)
    {
        if (report.sections[i].header.find("<DIV class='test-fail'>") != std::string::npos)
            firstFailed = "anchor_" + std::to_string(i + 1);
    }
    const std::string result = RowValue(report, "RESULT");
    if (unfinished || endedEarly)
    {
        EXPECT_EQ(firstFailed.empty() ? "failed" : "<A href='#" + firstFailed + "'>failed</A>",
                  result);
    }
}

void CheckKill(const Plan& plan, const Reference& reference, const Observed& seen, Mode mode,
               const fs::path& stem, const std::string& subPath, Statistics& stats)
{
    const std::string logDirectory =
        seen.logDirectory.empty() ? FindLogDirectory(stem, subPath) : seen.logDirectory;
    if (seen.logDirectory.empty())
        ++stats.insideConstruction;
    if (logDirectory.empty())
        return; // killed before construction made any folder
    const fs::path temp = fs::path(logDirectory) / "temp";
    std::error_code error;
    const bool hasTemp = fs::is_directory(temp, error);
    if (hasTemp)
        CheckFragments(plan, reference, seen, temp);

    const fs::path reportFile = ReportFileOf(logDirectory);
    const bool reportThere = fs::exists(reportFile, error);
    const ParsedReport before =
        reportThere ? ParseReport(testsupport::ReadFileBytes(reportFile)) : ParsedReport();
    if (mode == Mode::Report && reportThere && !before.endsWithTail)
        ++stats.insideReport;
    if (mode == Mode::Delete && hasTemp && !AllFilesThere(temp, plan.records.size()))
        ++stats.insideDelete;

    if (before.endsWithTail)
    {
        // The run got past its report: recovery leaves it alone, and it is the full report.
        if (hasTemp)
        {
            const std::string bytes = testsupport::ReadFileBytes(reportFile);
            EXPECT_EQ(reportFile.string(), CTestSuiteLog::RecoverReport(logDirectory.c_str()));
            EXPECT_EQ(bytes, testsupport::ReadFileBytes(reportFile));
        }
        ASSERT_EQ(reference.report.sections.size(), before.sections.size());
        for (std::size_t i = 0; i < before.sections.size(); ++i)
        {
            EXPECT_EQ(reference.report.sections[i].header, before.sections[i].header);
            EXPECT_EQ(reference.report.sections[i].details, before.sections[i].details);
        }
        return;
    }
    if (seen.logDirectory.empty() && (!hasTemp || fs::is_empty(temp, error)))
    {
        // Construction died before it made the temporary directory, or before the run's lock
        // was in it: nothing a run leaves, no run to recover.
        EXPECT_THROW(CTestSuiteLog::RecoverReport(logDirectory.c_str()), CZKRunTimeException);
        return;
    }
    ASSERT_TRUE(hasTemp) << "a run without a finished report lost its temporary directory";
    const std::string recovered = CTestSuiteLog::RecoverReport(logDirectory.c_str());
    ++stats.recovered;
    if (!seen.logDirectory.empty())
    {
        EXPECT_EQ(reportFile.string(), recovered) << "the report's name is not the run's";
    }
    CheckRecoveredReport(plan, reference, seen, ParseReport(testsupport::ReadFileBytes(recovered)),
                         temp, stats);
}

} // namespace

TEST(KillTest, EveryAcknowledgedMessageSurvivesAHardKillAndTheReportIsRecovered)
{
    const std::size_t kills = EnvNumber("TESTREPORT_KILLS", 300);
    const std::size_t firstSeed = EnvNumber("TESTREPORT_KILL_SEED", std::random_device()());
    std::printf("kill test: %zu kills from seed %zu\n", kills, firstSeed);
    testsupport::DocumentsSandbox sandbox;
    const fs::path stem = sandbox.stem();
    const std::string base = sandbox.uniqueSubPath();
    Statistics stats;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t kill = 0; kill < kills && !::testing::Test::HasFailure(); ++kill)
    {
        const auto seed = static_cast<std::uint32_t>(firstSeed + kill);
        const Mode mode = ModeOf(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed " + ModeName(mode) +
                     " (TESTREPORT_KILL_SEED=" + std::to_string(seed) +
                     " TESTREPORT_KILLS=1 runs it alone)");
        const Plan plan = MakePlan(seed);
        const Reference reference = RunUndisturbed(plan, base + "-ref", stem);
        std::mt19937 random(seed);
        const std::string subPath = base + "-" + std::to_string(kill);
        const Observed seen = RunAndKill(plan, subPath, mode, random);
        ++stats.kills[mode];
        if (seen.finished)
            ++stats.finishedBeforeKill;
        CheckKill(plan, reference, seen, mode, stem, subPath, stats);
        std::error_code ignored;
        fs::remove_all(stem / subPath, ignored);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("kill test: %.1f s; kills by kind:", seconds);
    for (const auto& [mode, count] : stats.kills)
        std::printf(" %s %zu;", ModeName(mode), count);
    std::printf("\nkill test: finished before the kill %zu, recovered %zu (unfinished test %zu, "
                "torn message %zu, ended between tests %zu), landed inside construction %zu, "
                "inside CreateReportFile %zu, inside AttemptDeleteTempFiles %zu\n",
                stats.finishedBeforeKill, stats.recovered, stats.unfinished, stats.tornMessages,
                stats.endedEarly, stats.insideConstruction, stats.insideReport, stats.insideDelete);
}
