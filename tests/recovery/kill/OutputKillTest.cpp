// Kills while the outputs are written: the crash driver runs a large suite with
// ZK_JUNIT_REPORT set and is killed at random moments of its report and JUnit file, and a
// recovering driver (natively every other time the recovery tool) is killed at random
// moments while it rebuilds a dead run of that suite.
// Whatever the kill left (a new ".partial" file, a report without its JUnit file, the
// recovery's lock and work files), one more recovery leaves both files whole: the report
// ends with the tail and holds every record, the JUnit file ends as a finished one and holds
// every test case, and no ".partial" file is left or taken for a report.
//
// TESTREPORT_OUTPUT_KILLS sets the number of kills of each kind, TESTREPORT_KILL_SEED the
// first seed.
#include "DriverPlan.h"
#include "DriverProcess.h"
#include "ReportSections.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace killtest;

namespace
{

constexpr std::size_t kRecords = 300;
constexpr std::size_t kLines = 30;
const std::string kJUnitTail = "</testsuites>\n";

std::size_t EnvNumber(const char* name, std::size_t fallback)
{
    const std::optional<std::string> value = testsupport::GetEnv(name);
    return value && !value->empty() ? std::stoul(*value) : fallback;
}

std::string LargeRecords()
{
    return std::to_string(kRecords);
}

std::string LargeLines()
{
    return std::to_string(kLines);
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the large suite up to its report, where the driver waits; returns its log directory.
// With `killAfter`, lets the driver go on into its report and kills it that long after;
// without, kills it where it waits. Returns the time the report took when the driver got
// past it.
struct LargeRun
{
    std::string logDirectory;
    std::optional<double> reportSeconds;
};

LargeRun RunLarge(std::uint32_t seed, const std::string& subPath, std::optional<unsigned> killAfter)
{
    DriverProcess driver(DriverPath(),
                         {std::to_string(seed), subPath, LargeRecords(), LargeLines()});
    LargeRun run;
    std::string line;
    while (driver.ReadLine(line))
    {
        if (line.rfind("log ", 0) == 0)
        {
            run.logDirectory = line.substr(4);
            continue;
        }
        if (line.rfind("at ", 0) != 0)
            continue;
        if (line == "at report 0")
        {
            if (!killAfter)
                break;
            const auto start = std::chrono::steady_clock::now();
            driver.GoOn();
            if (*killAfter == 0)
            {
                // Undisturbed: the time from the report's start to its end.
                while (driver.ReadLine(line) && line != "at reported 0")
                {
                }
                run.reportSeconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                driver.GoOn();
                continue;
            }
            SpinFor(*killAfter);
            break;
        }
        if (line == "at delete 0")
            break; // the clean-up would remove what the next recovery needs
        driver.GoOn();
    }
    driver.Kill();
    driver.Wait();
    return run;
}

// Recovers the run in `folder` in a driver of its own; kills it `killAfter` microseconds
// after it began, or returns the time it took when `killAfter` is 0.
std::optional<double> RecoverInDriver(const std::string& folder, unsigned killAfter)
{
    DriverProcess driver(DriverPath(), {"--recover", folder});
    std::string line;
    if (!driver.ReadLine(line) || line != "start")
    {
        ADD_FAILURE() << "the recovering driver said: " << line;
        return std::nullopt;
    }
    const auto start = std::chrono::steady_clock::now();
    if (killAfter == 0)
    {
        const bool told = driver.ReadLine(line) && line.rfind("recovered ", 0) == 0;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(told) << "the recovering driver said: " << line;
        EXPECT_TRUE(driver.Wait());
        return seconds;
    }
    SpinFor(killAfter);
    driver.Kill();
    driver.Wait();
    return std::nullopt;
}

// The same with the recovery tool (`testreport-recover DIR`), timed from its start.
std::optional<double> RecoverInTool(const std::string& tool, const std::string& folder,
                                    unsigned killAfter)
{
    const auto start = std::chrono::steady_clock::now();
    DriverProcess recovering(tool, {folder});
    if (killAfter == 0)
    {
        std::string line;
        while (recovering.ReadLine(line))
        {
        }
        EXPECT_TRUE(recovering.Wait()) << "the recovery tool failed";
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SpinFor(killAfter);
    recovering.Kill();
    recovering.Wait();
    return std::nullopt;
}

struct Outcome
{
    bool reportWhole = false; // the report was whole before the last recovery
    bool junitWhole = false;
    bool partialLeft = false; // a ".partial" file was there before it
};

std::vector<fs::path> PartialFiles(const fs::path& logDirectory)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(logDirectory))
    {
        if (entry.path().extension() == ".partial")
            found.push_back(entry.path());
    }
    return found;
}

bool FileEndsWith(const fs::path& file, const std::string& tail)
{
    std::error_code error;
    return fs::is_regular_file(file, error) && EndsWith(testsupport::ReadFileBytes(file), tail);
}

const std::string kEndedEarlyHeader = "<DIV id='test-header'>Run ended early</DIV>";

// What the kill left, then one more recovery and its checks: the report holds the expected
// sections (a report that recovery rebuilt may end with the "Run ended early" one too),
// the JUnit file a test case for each.
Outcome RecoverOnceMore(const fs::path& logDirectory, const fs::path& expectedReport,
                        const std::vector<Section>& expected, bool rebuiltMayEndEarly)
{
    fs::path junit = expectedReport;
    junit.replace_extension(".xml");
    Outcome outcome;
    std::error_code error;
    outcome.reportWhole = fs::is_regular_file(expectedReport, error) &&
                          ParseReport(testsupport::ReadFileBytes(expectedReport)).endsWithTail;
    outcome.junitWhole = FileEndsWith(junit, kJUnitTail);
    outcome.partialLeft = !PartialFiles(logDirectory).empty();

    const std::string report = CTestSuiteLog::RecoverReport(logDirectory.string().c_str());
    EXPECT_EQ(expectedReport.string(), report);
    const ParsedReport parsed = ParseReport(testsupport::ReadFileBytes(report));
    EXPECT_TRUE(parsed.endsWithTail) << "the report is not whole";
    EXPECT_TRUE(parsed.wellFormed);
    std::vector<Section> sections = parsed.sections;
    if (rebuiltMayEndEarly && !outcome.reportWhole && sections.size() == expected.size() + 1 &&
        sections.back().header == kEndedEarlyHeader)
        sections.pop_back();
    EXPECT_EQ(expected.size(), sections.size()) << "the report's sections differ";
    for (std::size_t i = 0; i < std::min(expected.size(), sections.size()); ++i)
    {
        if (WithoutLink(expected[i].header) != WithoutLink(sections[i].header) ||
            expected[i].details != sections[i].details)
        {
            ADD_FAILURE() << "section " << i + 1 << " differs: " << sections[i].header;
            break;
        }
    }
    if (!fs::is_regular_file(junit, error))
    {
        ADD_FAILURE() << "the JUnit file is missing";
        return outcome;
    }
    const std::string xml = testsupport::ReadFileBytes(junit);
    EXPECT_TRUE(EndsWith(xml, kJUnitTail)) << "the JUnit file is not whole";
    EXPECT_EQ(parsed.sections.size(), Count(xml, "<testcase ")) << "the JUnit file lost test cases";
    EXPECT_EQ(std::vector<fs::path>(), PartialFiles(logDirectory));
    return outcome;
}

struct Tally
{
    std::size_t kills = 0;
    std::size_t reportTorn = 0; // no whole report before the last recovery
    std::size_t junitTorn = 0;  // a whole report, no whole JUnit file
    std::size_t bothWhole = 0;
    std::size_t partialLeft = 0;
};

void Note(const Outcome& outcome, Tally& tally)
{
    ++tally.kills;
    if (!outcome.reportWhole)
        ++tally.reportTorn;
    else if (!outcome.junitWhole)
        ++tally.junitTorn;
    else
        ++tally.bothWhole;
    if (outcome.partialLeft)
        ++tally.partialLeft;
}

void Print(const char* what, const Tally& tally, double seconds)
{
    std::printf("output kill test: %s: %zu kills, undisturbed %.1f ms; left no whole report %zu, "
                "a whole report without a whole JUnit file %zu, both whole %zu, a .partial "
                "file %zu\n",
                what, tally.kills, seconds * 1e3, tally.reportTorn, tally.junitTorn,
                tally.bothWhole, tally.partialLeft);
}

// Copies the folder `from` with everything in it to a new folder `to`, file by file (a copy
// of a folder into one that exists is not the same on every system).
void CopyTree(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
    {
        if (entry.is_directory())
            CopyTree(entry.path(), to / entry.path().filename());
        else
            fs::copy_file(entry.path(), to / entry.path().filename());
    }
}

fs::path ReportIn(const fs::path& logDirectory)
{
    return logDirectory / ("Kill test - " + logDirectory.filename().string() + ".html");
}

} // namespace

TEST(OutputKillTest, AKillInsideTheReportOrTheJUnitFileLeavesBothWholeAfterRecovery)
{
    const std::size_t kills = EnvNumber("TESTREPORT_OUTPUT_KILLS", 6);
    const std::size_t firstSeed = EnvNumber("TESTREPORT_KILL_SEED", std::random_device()());
    testsupport::EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
    testsupport::DocumentsSandbox sandbox;
    const std::string base = sandbox.uniqueSubPath();
    const LargeRun reference = RunLarge(static_cast<std::uint32_t>(firstSeed), base + "-ref", 0u);
    ASSERT_TRUE(reference.reportSeconds) << "the undisturbed run did not get past its report";
    const double span = *reference.reportSeconds;
    const std::vector<Section> expected =
        ParseReport(testsupport::ReadFileBytes(ReportIn(reference.logDirectory))).sections;
    ASSERT_EQ(kRecords, expected.size());
    Tally tally;
    for (std::size_t kill = 0; kill < kills && !::testing::Test::HasFailure(); ++kill)
    {
        const auto seed = static_cast<std::uint32_t>(firstSeed + kill);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TESTREPORT_KILL_SEED=" +
                     std::to_string(seed) + " TESTREPORT_OUTPUT_KILLS=1 runs it alone)");
        std::mt19937 random(seed);
        // Anywhere from the report's start to a little after the JUnit file's end.
        const auto delay =
            static_cast<unsigned>(1 + random() % static_cast<unsigned>(span * 1.1e6 + 1));
        // The same suite each time, killed at another moment.
        const LargeRun run = RunLarge(static_cast<std::uint32_t>(firstSeed),
                                      base + "-" + std::to_string(kill), delay);
        ASSERT_FALSE(run.logDirectory.empty());
        Note(RecoverOnceMore(run.logDirectory, ReportIn(run.logDirectory), expected, true), tally);
    }
    Print("inside CreateReportFile and CreateJUnitFile", tally, span);
}

TEST(OutputKillTest, AKilledRecoveryLeavesARunThatTheNextRecoveryMakesWhole)
{
    const std::size_t kills = EnvNumber("TESTREPORT_OUTPUT_KILLS", 6);
    const std::size_t firstSeed = EnvNumber("TESTREPORT_KILL_SEED", std::random_device()());
    testsupport::EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
    testsupport::DocumentsSandbox sandbox;
    const std::string base = sandbox.uniqueSubPath();
    // A dead run of the large suite, killed where it waited to begin its report.
    const LargeRun dead =
        RunLarge(static_cast<std::uint32_t>(firstSeed), base + "-dead", std::nullopt);
    ASSERT_FALSE(dead.logDirectory.empty());
    const fs::path deadRun = dead.logDirectory;
    const fs::path report = ReportIn(deadRun);
    const fs::path copies = sandbox.stem() / (base + "-copies");
    const auto copyOfDeadRun = [&](const std::string& name)
    {
        const fs::path folder = copies / name;
        CopyTree(deadRun, folder);
        return folder;
    };
    const fs::path undisturbed = copyOfDeadRun("undisturbed");
    const std::optional<double> span = RecoverInDriver(undisturbed.string(), 0);
    ASSERT_TRUE(span);
    // Natively every other recovery is the tool's (the build names it).
    const std::optional<std::string> tool = testsupport::GetEnv("TESTREPORT_RECOVER_TOOL");
    std::optional<double> toolSpan;
    if (tool && !tool->empty())
    {
        toolSpan = RecoverInTool(*tool, copyOfDeadRun("undisturbed-tool").string(), 0);
        ASSERT_TRUE(toolSpan);
    }
    const std::vector<Section> expected =
        ParseReport(testsupport::ReadFileBytes(undisturbed / report.filename())).sections;
    ASSERT_EQ(kRecords + 1, expected.size()) << "a dead run ends with \"Run ended early\"";
    Tally tally;
    for (std::size_t kill = 0; kill < kills && !::testing::Test::HasFailure(); ++kill)
    {
        const auto seed = static_cast<std::uint32_t>(firstSeed + kill);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TESTREPORT_KILL_SEED=" +
                     std::to_string(seed) + " TESTREPORT_OUTPUT_KILLS=1 runs it alone)");
        std::mt19937 random(seed);
        const bool byTool = toolSpan && kill % 2 == 1;
        const double within = byTool ? *toolSpan : *span;
        const auto delay =
            static_cast<unsigned>(1 + random() % static_cast<unsigned>(within * 1.1e6 + 1));
        const fs::path folder = copyOfDeadRun(std::to_string(kill));
        if (byTool)
            RecoverInTool(*tool, folder.string(), delay);
        else
            RecoverInDriver(folder.string(), delay);
        Note(RecoverOnceMore(folder, folder / report.filename(), expected, false), tally);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Print(toolSpan ? "inside a recovery (every other one the tool's)" : "inside a recovery", tally,
          *span);
}
