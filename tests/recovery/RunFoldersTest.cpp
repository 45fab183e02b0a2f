// What a recovery may touch: only folders that hold a run of this library, only the run's
// own files, no link followed, names read back from the journal checked as at construction,
// a run kept whose liveness cannot be told, a second recovery kept off, and a torn JUnit
// file rebuilt beside a whole report.
#include "platform/platform.h"
#include "suitelog/ReportExpectations.h"
#include "suitelog/RunLayout.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace layout = testreport::layout;
namespace platform = testreport::platform;
using suitetest::SuiteSite;
using testsupport::EnvGuard;
using testsupport::TempDir;

namespace
{

using RunFolder = CTestSuiteLog::RunFolder;

void WriteFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::out | std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below `top`, links not followed: a file by its bytes, a link by its target.
std::map<std::string, std::string> Snapshot(const fs::path& top)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it)
    {
        const std::string name = fs::relative(it->path(), top).generic_string();
        if (it->is_symlink())
            entries[name] = "link to " + fs::read_symlink(it->path()).generic_string();
        else if (it->is_directory())
            entries[name] = "folder";
        else
            entries[name] = testsupport::ReadFileBytes(it->path());
    }
    return entries;
}

// False (the test then skips) where links cannot be made: Windows without the privilege.
bool MakeLink(const fs::path& target, const fs::path& link)
{
    std::error_code error;
    if (fs::is_directory(target))
        fs::create_directory_symlink(target, link, error);
    else
        fs::create_symlink(target, link, error);
    return !error;
}

// A copy of the run's log directory under `into`, with the same last level (the date stamp):
// a dead run, whose lock nobody holds.
fs::path DeadCopy(const CTestSuiteLog& suite, const fs::path& into)
{
    const fs::path from(suite.GetLogDirectoryName());
    const fs::path to = into / from.filename();
    fs::create_directories(into);
    fs::copy(from, to, fs::copy_options::recursive);
    return to;
}

std::unique_ptr<CTestSuiteLog> DeadRunSource(SuiteSite& site)
{
    auto suite = site.Make("Dead", "Rig");
    suite->AddTestLog("One");
    suite->CurrentTestLog()->GenerateTempHeader();
    suite->CurrentTestLog()->Write(TS_INFO, "kept");
    suite->CurrentTestLog()->Close();
    return suite;
}

// The file's lines, without line ends.
std::vector<std::string> Lines(const fs::path& file)
{
    return testsupport::ReadFileLines(file);
}

std::string Message(const fs::path& logDirectory)
{
    try
    {
        CTestSuiteLog::RecoverReport(logDirectory.string().c_str());
    }
    catch (const std::exception& failure)
    {
        return failure.what();
    }
    return "(recovered)";
}

// The journal's text with one more suite line, whose field `field` holds `value` (escaped
// as the journal escapes it); the reader takes the last suite line.
void OverrideSuiteField(const fs::path& journal, const std::string& field,
                        const std::string& escaped)
{
    const std::string text = testsupport::ReadFileBytes(journal);
    const std::size_t start = text.rfind("\nsuite\t") + 1;
    std::string line = text.substr(start, text.find('\n', start) - start);
    const std::size_t at = line.find("\t" + field + "=") + 1;
    const std::size_t end = line.find('\t', at);
    line = line.substr(0, at) + field + "=" + escaped +
           (end == std::string::npos ? "" : line.substr(end));
    WriteFile(journal, text + line + "\n");
}

} // namespace

TEST(RunLayout, DateStampsAreRealMoments)
{
    const std::pair<const char*, bool> rows[] = {
        {"2026-05-17 14-03-09", true},
        {"2024-02-29 23-59-60", true},
        {"2026-13-45 99-99-99", false},
        {"2025-02-29 10-00-00", false},
        {"2026-04-31 10-00-00", false},
        {"2026-05-17 24-00-00", false},
        {"2026-05-17 14-03-9", false},
        {"2026-05-17T14-03-09", false},
        {"", false},
        {"../../escaped", false},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(expected, layout::IsDateStamp(text)) << text;
}

TEST(RunLayout, RunFileNamesAreExactlyTheLibrarysOwn)
{
    const std::pair<const char*, bool> rows[] = {
        {"run.journal", true},
        {"run.lock", true},
        {"recovery.lock", true},
        {"Test.1.html", true},
        {"Test.01.html", false},
        {"Recovered.12.html", true},
        {"Recovered.end.html", true},
        {"Recovered..html", false},
        {"Recovered.a/b.html", false},
        {"todo.txt", false},
        {"temp", false},
        {"run.journal.bak", false},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(expected, layout::IsRunFileName(name)) << name;
}

// A folder named "temp" that holds nothing a run leaves, or that is a link, is no run: it
// is not listed, not recovered and not emptied.
TEST(RunFolders, ATempThatHoldsNoRunIsLeftAlone)
{
    TempDir sandbox;
    const fs::path top = sandbox.path() / "reports";
    const fs::path outside = sandbox.path() / "shared";
    fs::create_directories(outside / "builds");
    WriteFile(outside / "firmware.bin", "firmware");
    WriteFile(outside / "builds" / "x", "x");
    WriteFile(outside / "Test.1.html", "not a fragment of ours");

    struct Row
    {
        const char* folder;
        bool link; // temp is a link to the shared folder
        std::vector<const char*> files;
        const char* why;
    };
    const Row rows[] = {
        {"Notes", false, {"todo.txt"}, "holds no journal, lock or fragment of a run."},
        {"Empty", false, {}, "holds no journal, lock or fragment of a run."},
        {"Lookalike",
         false,
         {"Test.01.html", "run.journal.bak"},
         "holds no journal, lock or fragment of a run."},
        {"Bench", true, {}, "holds no journal, lock or fragment of a run."},
    };
    // Where links cannot be made (Windows without the privilege) the link's row is left out.
    std::vector<Row> made;
    for (const Row& row : rows)
    {
        const fs::path folder = top / row.folder;
        fs::create_directories(folder);
        if (row.link)
        {
            if (!MakeLink(outside, folder / "temp"))
            {
                fs::remove(folder);
                continue;
            }
        }
        else
        {
            fs::create_directory(folder / "temp");
        }
        for (const char* file : row.files)
            WriteFile(folder / "temp" / file, std::string("user data ") + file);
        made.push_back(row);
    }
    const std::map<std::string, std::string> before = Snapshot(sandbox.path());

    EXPECT_EQ(std::vector<std::string>(), *CTestSuiteLog::RunsLeftBehind(top.string().c_str()));
    for (const Row& row : made)
    {
        SCOPED_TRACE(row.folder);
        const fs::path folder = top / row.folder;
        EXPECT_EQ(RunFolder::NotARun, CTestSuiteLog::KindOfRunFolder(folder.string().c_str()));
        EXPECT_EQ("No run to recover in " + folder.string() + ": its temporary directory " +
                      row.why,
                  Message(folder));
        std::string reason;
        EXPECT_FALSE(CTestSuiteLog::DeleteRecoveredTempFiles(folder.string().c_str(), reason));
        EXPECT_EQ("the folder holds no run", reason);
    }
    EXPECT_EQ(before, Snapshot(sandbox.path()));
}

TEST(RunFolders, EachKindOfFolderIsToldApart)
{
    SuiteSite site;
    TempDir sandbox;
    auto suite = DeadRunSource(site);
    const fs::path run = DeadCopy(*suite, sandbox.path());
    const fs::path finished = sandbox.path() / "2026-05-17 14-03-09";
    fs::create_directories(finished);
    WriteFile(sandbox.path() / "file.txt", "a file");
    const std::pair<fs::path, RunFolder> rows[] = {
        {sandbox.path() / "missing", RunFolder::Missing},
        {sandbox.path() / "file.txt", RunFolder::NotAFolder},
        {sandbox.path(), RunFolder::NotALogDirectory},
        {finished, RunFolder::NoTempDirectory},
        {run, RunFolder::Run},
    };
    for (const auto& [folder, expected] : rows)
        EXPECT_EQ(expected, CTestSuiteLog::KindOfRunFolder(folder.string().c_str())) << folder;
    EXPECT_EQ("No run to recover in " + finished.string() + ": it has no temporary directory.",
              Message(finished));
}

// Fragments that are links to outside files, and a file of the user's in the temporary
// directory: --delete removes the links (never their targets) and keeps the user's file.
TEST(RunFolders, DeleteRemovesOnlyTheRunsOwnNamesAndNeverThroughALink)
{
    SuiteSite site;
    TempDir sandbox;
    auto suite = DeadRunSource(site);
    const fs::path run = DeadCopy(*suite, sandbox.path() / "runs");
    const fs::path outside = sandbox.path() / "outside";
    fs::create_directories(outside);
    WriteFile(outside / "secret.txt", "secret");
    WriteFile(outside / "work.html", "outside work file");
    if (!MakeLink(outside / "secret.txt", run / "temp" / "Test.2.html") ||
        !MakeLink(outside / "work.html", run / "temp" / "Recovered.7.html"))
        GTEST_SKIP() << "symbolic links cannot be made here (Windows needs a privilege)";
    WriteFile(run / "temp" / "notes.txt", "the user's");

    const fs::path report = CTestSuiteLog::RecoverReport(run.string().c_str());
    std::string reason;
    EXPECT_FALSE(CTestSuiteLog::DeleteRecoveredTempFiles(run.string().c_str(), reason));
    EXPECT_EQ("it holds files that are not the run's or cannot be removed: notes.txt", reason);
    EXPECT_EQ((std::map<std::string, std::string>{{"notes.txt", "the user's"}, {"run.lock", ""}}),
              Snapshot(run / "temp"));
    EXPECT_EQ((std::map<std::string, std::string>{{"secret.txt", "secret"},
                                                  {"work.html", "outside work file"}}),
              Snapshot(outside));
    EXPECT_TRUE(fs::exists(report));

    fs::remove(run / "temp" / "notes.txt");
    EXPECT_TRUE(CTestSuiteLog::DeleteRecoveredTempFiles(run.string().c_str(), reason)) << reason;
    EXPECT_FALSE(fs::exists(run / "temp"));
}

// Names read back from the journal become file names: one that does not name a file
// directly in the run's folder is refused, and the run is recovered under the safe name.
TEST(RecoverReport, RefusesAJournalNameThatLeavesTheRunFolder)
{
    SuiteSite site;
    TempDir sandbox;
    auto suite = DeadRunSource(site);
    const std::string stamp = suite->GetLogFileNameDateStamp();
    const std::string victim = (sandbox.path() / "victim.txt").string();
    std::string escapedVictim; // as the journal escapes it: a backslash doubled
    for (const char c : victim)
        escapedVictim += c == '\\' ? std::string("\\\\") : std::string(1, c);
    struct Row
    {
        const char* field;
        std::string escaped;
        const char* why;
    };
    const Row rows[] = {
        {"logFileName", "../../escaped",
         "the log file name in the journal holds a character that a "
         "file name may not hold"},
        {"logFileName", escapedVictim,
         "the log file name in the journal holds a character that a file name "
         "may not hold"},
        {"logFileName", "..\\\\..\\\\victim.txt\\0",
         "the log file name in the journal holds a "
         "control character"},
        {"logFileName", "..", "the log file name in the journal names a folder, not a file"},
        {"logFileName", "", "the log file name in the journal is empty"},
        {"logFileNameStem", "a\\tb",
         "the log file name stem in the journal holds a control "
         "character"},
        {"dateStamp", "2026-13-45 99-99-99", "the date stamp in the journal is not a date"},
    };
    // The JUnit file too must land at the safe name: the run asks for one.
    EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
    int count = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.escaped);
        WriteFile(victim, "the victim");
        const fs::path runs = sandbox.path() / "runs" / std::to_string(++count);
        const fs::path run = DeadCopy(*suite, runs);
        OverrideSuiteField(run / "temp" / "run.journal", row.field, row.escaped);
        const std::map<std::string, std::string> before = Snapshot(sandbox.path());

        std::vector<std::string> notices;
        const fs::path report = CTestSuiteLog::RecoverReport(run.string().c_str(), notices);
        const std::string safe = "Recovered - " + stamp;
        EXPECT_EQ(run / (safe + ".html"), report);
        EXPECT_EQ(
            std::vector<std::string>{std::string(row.why) + "; the run is recovered as " + safe},
            notices);
        const std::vector<std::string> lines = Lines(report);
        const auto meta =
            std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line)
                         { return line.find("'Recovered-Name'") != std::string::npos; });
        ASSERT_NE(lines.end(), meta);
        EXPECT_EQ("\t<META name='Recovered-Name' content='" + std::string(row.why) +
                      "; the run is recovered as " + safe + "' />",
                  *meta);
        // Only the run's own folder gained files: the report and the JUnit file.
        std::map<std::string, std::string> after = Snapshot(sandbox.path());
        const std::string prefix = fs::relative(run, sandbox.path()).generic_string() + "/";
        for (const char* made : {".html", ".xml"})
            EXPECT_EQ(1u, after.erase(prefix + safe + made)) << made;
        // The recovery's own lock is the one file it may add to the temporary directory.
        after.erase(prefix + "temp/recovery.lock");
        EXPECT_EQ(before, after);
    }
}

// A run that keeps no journal still holds its lock from the moment its temporary directory
// exists: it is alive to a recovery, and nothing of it is deleted.
TEST(RunFolders, AJournalOffLiveRunIsAliveAndKept)
{
    EnvGuard off("ZK_RECOVERY_STATE", "0");
    SuiteSite site;
    auto suite = site.Make("Live", "Rig");
    suite->AddTestLog("Running");
    suite->CurrentTestLog()->Write(TS_INFO, "still here");
    const std::string directory = suite->GetLogDirectoryName();
    const std::map<std::string, std::string> before = Snapshot(directory);
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"temp", "folder"},
                                            {"temp/Test.1.html", before.at("temp/Test.1.html")},
                                            {"temp/run.lock", "journal off\n"}}),
        before);

    EXPECT_TRUE(CTestSuiteLog::IsRunAlive(directory.c_str()));
    EXPECT_EQ("The run in " + directory + " is still alive.", Message(directory));
    std::string reason;
    EXPECT_FALSE(CTestSuiteLog::DeleteRecoveredTempFiles(directory.c_str(), reason));
    EXPECT_EQ("the run is still alive", reason);
    std::map<std::string, std::string> after = Snapshot(directory);
    after.erase("temp/recovery.lock");
    EXPECT_EQ(before, after);

    // Dead, it is recovered as a run without journal, not as one whose journal broke.
    suite.reset();
    const std::vector<std::string> lines = Lines(CTestSuiteLog::RecoverReport(directory.c_str()));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            "\t<META name='Recovered-Journal' content='none: the run kept no "
                            "journal' />"))
        << testing::PrintToString(lines);
}

// A run without lock file may be alive: its temporary files are never deleted.
TEST(RunFolders, ARunWithoutLockIsNeverDeleted)
{
    SuiteSite site;
    TempDir sandbox;
    auto suite = DeadRunSource(site);
    const fs::path run = DeadCopy(*suite, sandbox.path());
    fs::remove(run / "temp" / "run.lock");
    EXPECT_FALSE(CTestSuiteLog::CanTellLiveness(run.string().c_str()));
    EXPECT_FALSE(CTestSuiteLog::IsRunAlive(run.string().c_str()));
    // The library call rebuilds it as asked (the tool asks for --force first).
    const fs::path report = CTestSuiteLog::RecoverReport(run.string().c_str());
    EXPECT_TRUE(fs::exists(report));
    std::string reason;
    EXPECT_FALSE(CTestSuiteLog::DeleteRecoveredTempFiles(run.string().c_str(), reason));
    EXPECT_EQ("whether the run lives cannot be told: it has no lock file", reason);
    EXPECT_TRUE(fs::exists(run / "temp" / "Test.1.html"));
}

// While a recovery works it holds its own lock and the run's: a second one says so and
// writes nothing.
TEST(RunFolders, ASecondRecoveryKeepsOffAndSaysWhy)
{
    EnvGuard off("ZK_RECOVERY_STATE", "0");
    SuiteSite site;
    TempDir sandbox;
    auto suite = DeadRunSource(site);
    const fs::path run = DeadCopy(*suite, sandbox.path());
    const std::string directory = run.string();
    platform::FileLock recovering;
    ASSERT_FALSE(recovering.TryLock((run / "temp" / "recovery.lock").string(), true));
    platform::FileLock runLock;
    ASSERT_FALSE(runLock.TryLock((run / "temp" / "run.lock").string(), false));
    const std::map<std::string, std::string> before = Snapshot(run);

    EXPECT_TRUE(CTestSuiteLog::IsRunBeingRecovered(directory.c_str()));
    EXPECT_EQ("The run in " + directory + " is being recovered.", Message(run));
    std::string reason;
    EXPECT_FALSE(CTestSuiteLog::DeleteRecoveredTempFiles(directory.c_str(), reason));
    EXPECT_EQ("the run is being recovered", reason);
    EXPECT_EQ(before, Snapshot(run));

    // Done, the next recovery writes the closing line once.
    recovering.Unlock();
    runLock.Unlock();
    EXPECT_FALSE(CTestSuiteLog::IsRunBeingRecovered(directory.c_str()));
    const std::string report =
        testsupport::ReadFileBytes(CTestSuiteLog::RecoverReport(directory.c_str()));
    const std::string closing = "The run ended here:";
    EXPECT_EQ(report.find(closing), report.rfind(closing));
    EXPECT_NE(std::string::npos, report.find(closing));
}

// A whole report beside a torn JUnit file: --delete keeps the fragments, and the recovery
// rebuilds the JUnit file.
TEST(RecoverReport, RebuildsATornJUnitFileBesideAWholeReport)
{
    SuiteSite site;
    TempDir sandbox;
    auto suite = DeadRunSource(site);
    suite->CreateReportFile();
    const fs::path junit = suite->GetJUnitFilePath().get();
    suite->CreateJUnitFile();
    const std::string whole = testsupport::ReadFileBytes(junit);
    const fs::path run = DeadCopy(*suite, sandbox.path());
    const fs::path torn = run / junit.filename();
    WriteFile(torn, whole.substr(0, whole.size() / 2));
    const std::string report =
        testsupport::ReadFileBytes(run / fs::path(suitetest::ReportPath(*suite)).filename());

    std::string reason;
    EXPECT_FALSE(CTestSuiteLog::DeleteRecoveredTempFiles(run.string().c_str(), reason));
    EXPECT_EQ(junit.filename().string() + " is not whole", reason);

    const fs::path recovered = CTestSuiteLog::RecoverReport(run.string().c_str());
    EXPECT_EQ(report, testsupport::ReadFileBytes(recovered)) << "the whole report stays";
    const std::string rebuilt = testsupport::ReadFileBytes(torn);
    const std::string tail = "  </testsuite>\n</testsuites>\n";
    ASSERT_GE(rebuilt.size(), tail.size());
    EXPECT_EQ(tail, rebuilt.substr(rebuilt.size() - tail.size()));
    EXPECT_NE(std::string::npos, rebuilt.find("[section] One\nINFO: kept\n")) << rebuilt;
    EXPECT_TRUE(CTestSuiteLog::DeleteRecoveredTempFiles(run.string().c_str(), reason)) << reason;
}
