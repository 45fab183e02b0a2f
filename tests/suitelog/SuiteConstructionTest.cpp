// Construction of a suite log: names, date stamp, the folder layout below the Documents
// folder, the temporary directory, the stem directory and the names of runs that share a second.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SameSecondRun.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace suitetest;

namespace
{

// Constructs suite logs inside sandboxed Documents folders and compares what the accessors answer
// with the directories and files found on disk. The date stamp comes from the clock, so the tests
// read it back from the suite and build the expected paths from it. Tests about runs that share a
// log directory need equal stamps and retry, directly or through a helper, until the constructions
// fall into one second. The stem directory is static state that outlives a suite, so the tests
// that check it call TestSuiteLogCleanup before they start and again when they are done.
const std::regex kDateStampPattern(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2})");

// The date stamp is the construction time: it lies within the window, and the pattern's
// fields sort the same way as the times they show.
void ExpectDateStampWithin(const std::string& stamp, const ClockWindow& window)
{
    EXPECT_TRUE(std::regex_match(stamp, kDateStampPattern)) << stamp;
    // Both bounds are inclusive because the text drops fractions of a second: a window opened at
    // 12-00-05.9 and closed at 12-00-06.1 accepts the stamps 12-00-05 and 12-00-06.
    EXPECT_LE(LocalText(window.Before(), "%Y-%m-%d %H-%M-%S"), stamp);
    EXPECT_GE(LocalText(window.After(), "%Y-%m-%d %H-%M-%S"), stamp);
}

} // namespace

TEST(SuiteConstruction, LaysOutTheExampleRunBelowTheDocumentsFolder)
{
    testsupport::DocumentsSandbox sandbox;
    const std::string subPath = sandbox.uniqueSubPath();
    // Locals are destroyed in reverse order, so the suite declared further down goes first and
    // this guard then acts on a directory that no live suite uses.
    RemoveAtEnd folderLevel(sandbox.stem() / "Lab-2" / subPath, true);

    ClockWindow window;
    // Log name and folder name both carry characters that a file name cannot hold. "Hub:
    // Power/Reset" becomes "Hub- Power-Reset", with its space kept, and "Lab*2" becomes the single
    // level "Lab-2".
    CTestSuiteLog suite("Hub: Power/Reset", subPath.c_str(), "Lab*2", true, "Demo App");
    window.Close();

    const std::string stamp = suite.GetLogFileNameDateStamp();
    ExpectDateStampWithin(stamp, window);
    EXPECT_STREQ("Hub- Power-Reset", suite.GetLogFileNameStem());
    EXPECT_EQ("Hub- Power-Reset - " + stamp, suite.GetLogFileName());

    // The levels are, from the top, stem, sanitised folder name, sub-path and date stamp; "temp"
    // lies below the stamp.
    const fs::path logDirectory = sandbox.stem() / "Lab-2" / subPath / stamp;
    EXPECT_EQ(logDirectory.string(), suite.GetLogDirectoryName());
    EXPECT_EQ(stamp, fs::path(suite.GetLogDirectoryName()).filename().string());
    EXPECT_TRUE(fs::is_directory(logDirectory / "temp"));
    EXPECT_EQ((logDirectory / "temp").string(), TestSuiteLogInspector::TempDirectoryName(suite));
    // Only the temporary directory and the levels above it exist: no report yet.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(logDirectory), fs::directory_iterator()));
    // The temporary directory holds the run's journal and lock, and no fragment yet.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(logDirectory / "temp"))
        names.push_back(entry.path().filename().string());
    // A directory_iterator gives its entries in no specified order, so names are sorted before
    // they are compared with a fixed list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"run.journal", "run.lock"}), names);
}

TEST(SuiteConstruction, FreshSuiteHoldsTheInitialFlags)
{
    SuiteSite site;
    auto withTests = site.Make();
    std::string subPath = site.NextSubPath();
    // The fourth argument is false here, and HasTestsToRun is expected to give that value back.
    // The null folder name adds no level, so this suite lies directly below its sub-path.
    CTestSuiteLog withoutTests("Suite", subPath.c_str(), nullptr, false, nullptr);

    EXPECT_TRUE(withTests->HasTestsToRun());
    EXPECT_FALSE(withoutTests.HasTestsToRun());
    EXPECT_FALSE(withTests->IsAbortedByUser());
    EXPECT_EQ(0u, static_cast<std::uint32_t>(withTests->TestSuitePhase()));
    EXPECT_EQ(nullptr, withTests->CurrentTestLog());
    // Null, not an empty text: a name or OS version that was never set stays distinguishable from
    // one that was set to "".
    EXPECT_EQ(nullptr, TestSuiteLogInspector::SuiteName(*withTests));
    EXPECT_EQ(nullptr, TestSuiteLogInspector::OSVersion(*withTests));
    EXPECT_EQ("", TestSuiteLogInspector::GetMetaTags(*withTests));
}

TEST(SanitizeFileName, ReplacesEachOfTheNineCharactersByAHyphenAndNothingElse)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    // The first nine rows take one character each, the tenth all nine at once. Runs are not
    // collapsed: "//a::b||" becomes "--a--b--". The length 15 takes in the embedded NUL and the
    // literal's closing one, which a plain const char* would cut off. The UTF-8 literals are split
    // before the "e" because a hex escape would otherwise swallow it as a further digit. Control
    // characters and bytes from 0x7F up have to pass through unchanged.
    const Case cases[] = {
        {"a/b", "a-b"},
        {"a\\b", "a-b"},
        {"a:b", "a-b"},
        {"a*b", "a-b"},
        {"a?b", "a-b"},
        {"a\"b", "a-b"},
        {"a<b", "a-b"},
        {"a>b", "a-b"},
        {"a|b", "a-b"},
        {"/\\:*?\"<>|", "---------"},
        {"//a::b||", "--a--b--"},
        {"", ""},
        {". .. -_'&;", ". .. -_'&;"},
        {std::string("tab\tcr\rnul\0end", 15), std::string("tab\tcr\rnul\0end", 15)},
        {"Gr\xC3\xBC\xC3\x9F"
         "e/\xE2\x80\x93\\\xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F"
         "e-\xE2\x80\x93-\xF0\x9F\x98\x80"},
        {"\x7F\x80\xFF", "\x7F\x80\xFF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        // Works in place on the caller's string, hence the copy; c.input is still needed for the
        // size check.
        SanitizeFileName(text);
        EXPECT_EQ(c.expected, text);
        EXPECT_EQ(c.input.size(), text.size());
    }
}

TEST(SuiteConstruction, SanitisesTheLogNameForStemFileNameAndReport)
{
    struct Case
    {
        const char* logName;
        const char* stem;
    };
    // Quote and ampersand are allowed in file names, so the second row changes in its colon alone.
    // An empty log name leaves an empty stem, and the file name then begins with the separator, as
    // in " - <date stamp>.html".
    const Case cases[] = {
        {"/\\:*?\"<>|", "---------"},
        {"Bob's R&D: run", "Bob's R&D- run"},
        {"", ""},
    };
    SuiteSite site;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logName);
        auto suite = site.Make(c.logName);
        const std::string stamp = suite->GetLogFileNameDateStamp();
        EXPECT_STREQ(c.stem, suite->GetLogFileNameStem());
        EXPECT_EQ(std::string(c.stem) + " - " + stamp, suite->GetLogFileName());
        // Construction creates no report, so the file has to be written before its sanitised name
        // can be looked up on disk.
        suite->CreateReportFile();
        EXPECT_TRUE(fs::is_regular_file(fs::path(suite->GetLogDirectoryName()) /
                                        (std::string(c.stem) + " - " + stamp + ".html")));
    }
}

TEST(SuiteConstruction, FolderNameAndSubPathGiveTheirLevels)
{
    SuiteSite site;
    const std::string unique = site.Documents().uniqueSubPath();
    const fs::path stem = site.Documents().stem();
    // The two folders are siblings of stem/unique and not levels below it, so each gets a guard of
    // its own.
    RemoveAtEnd slashedFolder(stem / (unique + "-x-y"));
    RemoveAtEnd plainFolder(stem / (unique + "F"));

    struct Case
    {
        const char* what;
        const char* folderName;
        std::string subPath;
        fs::path expectedAboveStamp;
    };
    // Case keeps a bare const char* for the folder name. The texts therefore need named strings
    // that outlive the table; a temporary would be gone once the initialiser ends.
    const std::string folderF = unique + "F";
    const std::string slashed = unique + "/x\\y";
    const std::string uniqueFolder = unique;
    // The same characters act differently in the two arguments. In the folder name they are
    // replaced, so unique + "/x\y" is the one level unique + "-x-y"; in the sub-path the backslash
    // separates, so unique + "\A\B\C" gives four levels. A null and an empty folder name are
    // equivalent.
    const Case table[] = {
        {"null folder name adds no level", nullptr, unique + "\\null", stem / unique / "null"},
        {"empty folder name adds no level", "", unique + "\\empty", stem / unique / "empty"},
        {"folder name is one level", folderF.c_str(), "sub", stem / folderF / "sub"},
        {"slashes in the folder name stay in one level", slashed.c_str(), "sub",
         stem / (unique + "-x-y") / "sub"},
        {"backslashes in the sub-path separate levels", nullptr, unique + "\\A\\B\\C",
         stem / unique / "A" / "B" / "C"},
        {"empty sub-path puts the stamp below the folder name", uniqueFolder.c_str(), "",
         stem / unique},
    };
    for (const Case& c : table)
    {
        SCOPED_TRACE(c.what);
        CTestSuiteLog suite("Layout", c.subPath.c_str(), c.folderName, true, nullptr);
        // The stamp is the last level in every row, also below an empty sub-path. It is read from
        // each suite anew because the clock may move on to the next second between rows.
        const fs::path expected = c.expectedAboveStamp / suite.GetLogFileNameDateStamp();
        EXPECT_EQ(expected.string(), suite.GetLogDirectoryName());
        EXPECT_TRUE(fs::is_directory(expected / "temp"));
    }
}

TEST(SuiteConstruction, RootedSubPathReplacesTheLevelsAboveIt)
{
    testsupport::DocumentsSandbox sandbox;
    testsupport::TempDir root;
    // Drops a stem that an earlier construction in this process may have left; otherwise the
    // comparison with this sandbox's stem below could see the old one.
    CTestSuiteLog::TestSuiteLogCleanup();

    const std::string subPath = (root.path() / "rooted").string();
    CTestSuiteLog suite("Rooted", subPath.c_str(), "Folder", true, nullptr);

    // The result follows the rule of operator/ for fs::path: a rooted right-hand side discards
    // what stands to its left, here the Documents stem and "Folder". The date stamp is still
    // appended.
    const fs::path expected = root.path() / "rooted" / suite.GetLogFileNameDateStamp();
    EXPECT_EQ(expected.string(), suite.GetLogDirectoryName());
    EXPECT_TRUE(fs::is_directory(expected / "temp"));
    // The replaced levels are not even created as empty directories.
    EXPECT_FALSE(fs::exists(sandbox.stem() / "Folder"));
    // An assertion that ends the test, since building a std::string from a null pointer in the
    // next check would be undefined. The stem is recorded even though this suite logs outside it.
    ASSERT_NE(nullptr, CTestSuiteLog::GetStemDirectory());
    EXPECT_EQ(sandbox.stem().string(), CTestSuiteLog::GetStemDirectory());
    CTestSuiteLog::TestSuiteLogCleanup();
}

TEST(SuiteConstruction, StemDirectoryLivesFromFirstConstructionToCleanup)
{
    CTestSuiteLog::TestSuiteLogCleanup();
    EXPECT_EQ(nullptr, CTestSuiteLog::GetStemDirectory());
    // Cleanup has to be repeatable: this call finds no stem and must leave the state as it is.
    CTestSuiteLog::TestSuiteLogCleanup();
    EXPECT_EQ(nullptr, CTestSuiteLog::GetStemDirectory());

    testsupport::DocumentsSandbox first;
    {
        // The inner block ends the suite's life before the stem is read, which shows that the stem
        // does not belong to the suite.
        CTestSuiteLog suite("Stem", first.uniqueSubPath().c_str(), nullptr, true, nullptr);
    }
    ASSERT_NE(nullptr, CTestSuiteLog::GetStemDirectory());
    EXPECT_EQ(first.stem().string(), CTestSuiteLog::GetStemDirectory());

    // A later construction that finds another Documents folder leaves the stem alone.
    testsupport::DocumentsSandbox second;
    {
        CTestSuiteLog suite("Stem", second.uniqueSubPath().c_str(), nullptr, true, nullptr);
        // The log directory follows the second Documents folder while the stem keeps naming the
        // first, so the two can differ. The check calls uniqueSubPath() a second time and relies
        // on one sandbox giving the same text on each call.
        EXPECT_EQ(
            (second.stem() / second.uniqueSubPath() / suite.GetLogFileNameDateStamp()).string(),
            suite.GetLogDirectoryName());
    }
    ASSERT_NE(nullptr, CTestSuiteLog::GetStemDirectory());
    EXPECT_EQ(first.stem().string(), CTestSuiteLog::GetStemDirectory());

    CTestSuiteLog::TestSuiteLogCleanup();
    EXPECT_EQ(nullptr, CTestSuiteLog::GetStemDirectory());

    // The extra level keeps this run apart from the earlier one in the second sandbox, which may
    // carry the same date stamp.
    const std::string again = second.uniqueSubPath() + "\\again";
    CTestSuiteLog suite("Stem", again.c_str(), nullptr, true, nullptr);
    ASSERT_NE(nullptr, CTestSuiteLog::GetStemDirectory());
    EXPECT_EQ(second.stem().string(), CTestSuiteLog::GetStemDirectory());
    CTestSuiteLog::TestSuiteLogCleanup();
}

// Runs that start within the same second with the same folder name and sub-path share a log
// directory: the first takes "temp" and the plain log file name, each later one the first
// free "temp (k)" and the log file name with " (k)", whatever its log name. Each report
// holds its own run's records only. Retried until the three fall into the same second.
TEST(SuiteConstruction, RunsOfOneSecondInOneLogDirectoryTakeNamesOfTheirOwn)
{
    testsupport::DocumentsSandbox sandbox;
    struct Expected
    {
        const char* logName;
        std::string temp;
        std::string suffix;
    };
    const Expected expected[] = {
        {"Twice", "temp", ""}, {"Twice", "temp (2)", " (2)"}, {"Other", "temp (3)", " (3)"}};
    // Set by the first attempt whose three stamps agree; it ends the loop and is checked after it,
    // so a test that never got that far cannot pass unnoticed.
    bool together = false;
    for (int attempt = 0; attempt < 20 && !together; ++attempt)
    {
        // A sub-path of its own for each attempt, so that directories left by a failed one cannot
        // shift the numbers that the next one expects.
        const std::string subPath = sandbox.uniqueSubPath() + "\\try" + std::to_string(attempt);
        std::vector<std::unique_ptr<CTestSuiteLog>> suites;
        // All three are constructed back to back, before anything is checked, to raise the chance
        // of one common second. The vector keeps them alive together, so each later one meets the
        // directories of those before it.
        for (const Expected& run : expected)
            suites.push_back(std::make_unique<CTestSuiteLog>(run.logName, subPath.c_str(), nullptr,
                                                             true, nullptr));
        const std::string stamp = suites.front()->GetLogFileNameDateStamp();
        together = std::all_of(suites.begin(), suites.end(),
                               [&](const auto& suite)
                               { return stamp == suite->GetLogFileNameDateStamp(); });
        if (!together)
            continue;
        const fs::path logDirectory = suites.front()->GetLogDirectoryName();
        for (std::size_t i = 0; i < suites.size(); ++i)
        {
            CTestSuiteLog& suite = *suites[i];
            // For i = 2 this gives "Other - <date stamp> (3)": the number counts runs in the log
            // directory, not runs of one log name, as no other run here is called "Other".
            const std::string logFile =
                std::string(expected[i].logName) + " - " + stamp + expected[i].suffix;
            EXPECT_EQ(logDirectory.string(), suite.GetLogDirectoryName());
            EXPECT_EQ(logFile, suite.GetLogFileName());
            EXPECT_EQ((logDirectory / expected[i].temp).string(), suite.GetTempDirectoryName());
            EXPECT_TRUE(fs::is_directory(logDirectory / expected[i].temp));
            EXPECT_EQ((logDirectory / (logFile + ".html")).string(),
                      std::string(suite.GetReportFilePath()));
            EXPECT_EQ((logDirectory / (logFile + ".xml")).string(),
                      std::string(suite.GetJUnitFilePath()));
            suite.AddTestLog("Only");
            suite.CurrentTestLog()->GenerateTempHeader();
            // The index in the message marks the run, which lets the report comparison at the end
            // tell the three apart.
            suite.CurrentTestLog()->Write(TS_INFO, ("message of run " + std::to_string(i)).c_str());
            // Closed before the temporary files are deleted below, because Windows does not remove
            // a file that is still open.
            suite.CurrentTestLog()->Close();
        }
        // Reports written and temporary files removed in another order than the creation.
        for (const std::size_t i : {1u, 2u, 0u})
        {
            // The report has to come first: the messages lie in the run's temporary files, which
            // the next call removes.
            suites[i]->CreateReportFile();
            suites[i]->AttemptDeleteTempFiles();
            EXPECT_FALSE(fs::exists(suites[i]->GetTempDirectoryName()));
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(logDirectory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        // In the sorted list " (2).html" stands before ".html", because a space sorts before a
        // full stop. The list is complete, so it also shows that none of the three temporary
        // directories is left.
        EXPECT_EQ((std::vector<std::string>{"Other - " + stamp + " (3).html",
                                            "Twice - " + stamp + " (2).html",
                                            "Twice - " + stamp + ".html"}),
                  names);
        for (std::size_t i = 0; i < suites.size(); ++i)
        {
            const std::string report = testsupport::ReadFileBytes(ReportPath(*suites[i]));
            // Compares every report with every message, nine pairs in all. Report 1 must contain
            // "message of run 1" and neither that of run 0 nor that of run 2.
            for (std::size_t j = 0; j < suites.size(); ++j)
                EXPECT_EQ(i == j,
                          report.find("message of run " + std::to_string(j)) != std::string::npos)
                    << i << " " << j;
        }
    }
    EXPECT_TRUE(together);
}

// A run of the same second that finds an earlier run's report where its own would go takes
// the names " (2)", so that it cannot empty that report.
TEST(SuiteConstruction, RunAfterAFinishedRunOfTheSameSecondTakesTheSuffixTwo)
{
    testsupport::DocumentsSandbox sandbox;
    const auto collision = RunTwiceInOneSecond(sandbox.uniqueSubPath());
    // Without a value there is no pair of runs to compare, and reading an empty optional would be
    // undefined, so the test ends here.
    ASSERT_TRUE(collision.has_value());
    EXPECT_EQ(collision->firstLogFile + " (2)", collision->secondLogFile);
    // Temporary directory and log file carry the same number, which lets one be matched with the
    // other in a shared log directory.
    EXPECT_EQ((fs::path(collision->logDirectory) / "temp (2)").string(), collision->secondTemp);
    // The first run's report is there, untouched, beside the second's.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(collision->logDirectory)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Two entries and no more: neither run has left a temporary directory behind.
    EXPECT_EQ((std::vector<std::string>{collision->firstLogFile + " (2).html",
                                        collision->firstLogFile + ".html"}),
              names);
    EXPECT_EQ(collision->firstReport,
              testsupport::ReadFileBytes(fs::path(collision->logDirectory) /
                                         (collision->firstLogFile + ".html")));
    // Each report is searched for both messages, so records that had slipped into the other run's
    // report would show.
    EXPECT_NE(std::string::npos, collision->firstReport.find("first run"));
    EXPECT_EQ(std::string::npos, collision->firstReport.find("second run"));
    EXPECT_NE(std::string::npos, collision->secondReport.find("second run"));
    EXPECT_EQ(std::string::npos, collision->secondReport.find("first run"));
}

TEST(SuiteConstruction, CatchingCZKExceptionCatchesTheTemporaryDirectoryFailure)
{
    testsupport::DocumentsSandbox sandbox;
    testsupport::TempDir root;
    // A file where the log directory should be makes the creation fail with a real error.
    const fs::path blocker = root.path() / "blocker";
    {
        // The unnamed stream is destroyed at the end of the statement, so the file is closed and
        // on disk before the construction meets it.
        std::ofstream(blocker) << "x";
    }
    // The sub-path is rooted and so replaces the Documents levels. The log directory would then
    // lie below a regular file, where no directory can be created.
    const std::string subPath = (blocker / "below").string();
    // Passes for CZKException and for types derived from it. The second construction below fails
    // the same way but is caught as CZKRunTimeException to read the message; together they show
    // that a handler for the base type is enough.
    EXPECT_THROW(CTestSuiteLog("Blocked", subPath.c_str(), nullptr, true, nullptr), CZKException);
    try
    {
        CTestSuiteLog suite("Blocked", subPath.c_str(), nullptr, true, nullptr);
        FAIL() << "construction succeeded below a file";
    }
    catch (const CZKRunTimeException& error)
    {
        const std::string message = error.what();
        // The preferred separator is a wchar_t on Windows, hence the cast before it goes into a
        // narrow string.
        const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
        // The path is escaped because its backslashes and full stops would otherwise act as regex
        // operators. The date stamp stays a pattern, since the failed object cannot be asked for
        // it. [1-9]\d* rejects error code 0, and the system's text must follow in parentheses.
        const std::regex pattern(
            RegexEscape("Error creating temporary log directory: " + (blocker / "below").string() +
                        separator) +
            R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.\nError code: [1-9]\d* \(.+\))");
        EXPECT_TRUE(std::regex_match(message, pattern)) << message;
    }
}

TEST(SuiteConstruction, SetOSVersionReplacesAndNullMakesItAbsent)
{
    SuiteSite site;
    auto suite = site.Make();
    suite->SetOSVersion("Windows 10");
    EXPECT_STREQ("Windows 10", TestSuiteLogInspector::OSVersion(*suite));
    // Markup characters are stored as given; the setter does no escaping.
    suite->SetOSVersion("Windows 11 <Pro> & 'N'");
    EXPECT_STREQ("Windows 11 <Pro> & 'N'", TestSuiteLogInspector::OSVersion(*suite));
    // Null removes the value, while the empty text set after it counts as a value of its own.
    suite->SetOSVersion(nullptr);
    EXPECT_EQ(nullptr, TestSuiteLogInspector::OSVersion(*suite));
    suite->SetOSVersion("");
    EXPECT_STREQ("", TestSuiteLogInspector::OSVersion(*suite));
}

// A run of a numbered temporary directory that died without journal beside a live run of
// the same second: the recovery finds it by its "temp (2)", rebuilds it into "Recovered -
// <date stamp> (2)" with its own records only, and removes only its temporary directory.
TEST(SuiteConstruction, DeadRunInTempTwoIsRecoveredIntoItsOwnReport)
{
    testsupport::DocumentsSandbox sandbox;
    bool together = false;
    for (int attempt = 0; attempt < 20 && !together; ++attempt)
    {
        const std::string subPath = sandbox.uniqueSubPath() + "\\dead" + std::to_string(attempt);
        // Constructed first, so it holds the plain "temp" and pushes the second run to "temp (2)".
        CTestSuiteLog live("Live", subPath.c_str(), nullptr, true, nullptr);
        live.AddTestLog("Alive");
        live.CurrentTestLog()->GenerateTempHeader();
        live.CurrentTestLog()->Write(TS_INFO, "message of the live run");
        std::string temp;
        {
            // The variable applies to the dead run alone: the live one already exists, and the
            // guard goes at the end of this block. It is declared before the suite, so it is still
            // in force while that suite is destroyed.
            testsupport::EnvGuard off("ZK_RECOVERY_STATE", "0");
            CTestSuiteLog dead("Dead", subPath.c_str(), nullptr, true, nullptr);
            // With different stamps the runs do not share a directory. The continue destroys both
            // suites, and the next attempt starts with a new sub-path.
            if (std::string(live.GetLogFileNameDateStamp()) != dead.GetLogFileNameDateStamp())
                continue;
            // Copied into a string that outlives the block, as the suite is gone by the time the
            // recovery needs the path.
            temp = dead.GetTempDirectoryName();
            dead.AddTestLog("Died");
            dead.CurrentTestLog()->GenerateTempHeader();
            dead.CurrentTestLog()->Write(TS_INFO, "message of the dead run");
        } // destroyed without report, as a crash leaves it
        together = true;
        const fs::path logDirectory = live.GetLogDirectoryName();
        const std::string stamp = live.GetLogFileNameDateStamp();
        EXPECT_EQ((logDirectory / "temp (2)").string(), temp);

        // The search starts one level above the date stamp, so it has to find the shared log
        // directory by itself.
        const auto runs =
            CTestSuiteLog::RunsLeftBehind(logDirectory.parent_path().string().c_str());
        ASSERT_TRUE(runs.has_value());
        std::vector<std::string> found = *runs;
        std::sort(found.begin(), found.end());
        // A run in the plain "temp" is named by its log directory, a run in a numbered one by the
        // path of that temporary directory. This keeps two runs of one log directory apart. The
        // live run is listed too, so the caller has to ask IsRunAlive before recovering anything.
        EXPECT_EQ((std::vector<std::string>{logDirectory.string(), temp}), found);
        EXPECT_TRUE(CTestSuiteLog::IsRunAlive(logDirectory.string().c_str()));
        EXPECT_FALSE(CTestSuiteLog::IsRunAlive(temp.c_str()));
        EXPECT_TRUE(CTestSuiteLog::CanTellLiveness(temp.c_str()));

        // The number in "temp (2)" carries over to the report's name, while the log name "Dead"
        // does not appear in it.
        const std::string report = CTestSuiteLog::RecoverReport(temp.c_str());
        EXPECT_EQ((logDirectory / ("Recovered - " + stamp + " (2).html")).string(), report);
        const std::string bytes = testsupport::ReadFileBytes(report);
        EXPECT_NE(std::string::npos, bytes.find("message of the dead run"));
        EXPECT_EQ(std::string::npos, bytes.find("message of the live run"));

        std::string reason;
        EXPECT_TRUE(CTestSuiteLog::DeleteRecoveredTempFiles(temp.c_str(), reason)) << reason;
        EXPECT_FALSE(fs::exists(temp));
        // Both runs wrote a first fragment, each in its own directory. The live run's must survive
        // the deletion of "temp (2)", although both belong to the same log directory.
        EXPECT_TRUE(fs::is_directory(live.GetTempDirectoryName()));
        EXPECT_TRUE(fs::exists(fs::path(live.GetTempDirectoryName()) / "Test.1.html"));
    }
    EXPECT_TRUE(together);
}
