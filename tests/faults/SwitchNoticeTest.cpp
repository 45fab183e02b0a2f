// The notices of switch values that are neither on nor off, as the library's users see them:
// the C interface's tr_last_warning and the GoogleTest listener's stderr line. A notice is
// given once per process, so each check runs in a child process of its own.
#include "faults/ChildProcess.h"
#include "suitelog/ReportExpectations.h"

#include <testreport/TestSuiteLog.h>
#include <testreport/gtest/GTestReport.h>
#include <testreport/testreport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using faulttest::ExpectChildPassed;
using faulttest::RunInChild;

namespace
{

// Runs the library with switch variables holding odd values and compares the exact text of the
// notices it gives. The variables are set in the parent, RunInChild runs the check, and the check
// reports by the string it returns: empty for a pass, otherwise the reason for ExpectChildPassed.
// NoticeText builds the expected wording and Expect turns a difference into text. Reading
// tr_last_warning also takes the pending notices, so the place of each read among the library
// calls is part of what is tested.
std::string NoticeText(const std::string& assignment, const char* stays)
{
    // NoticeText("ZK_SYNC_ON_CLOSE=sometimes", "off") ends in "it stays off", without a line
    // break; callers add "\n" where they expect one.
    return assignment + " is neither on (1, true, on, yes) nor off (0, false, off, no): it stays " +
           stays;
}

// Gives a mismatch as text, because the lambda in the child reports by its return value. A match
// gives "", so results can be joined with + and one run shows every difference.
std::string Expect(const char* what, const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return "";
    // The closing line break keeps several joined mismatches apart.
    return std::string(what) + ":\n  expected: " + expected + "\n  actual:   " + actual + "\n";
}

} // namespace

// Every reading of ZK_RECOVERY_STATE, each in a fresh process: on, off and unset give no
// notice; anything else leaves the journal on and gives its notice once, on one line.
TEST(SwitchNotices, OnOffUnsetAndAnythingElseWithTheNoticeEachGives)
{
    testsupport::DocumentsSandbox documents;
    const std::string subPath = documents.uniqueSubPath();
    const struct
    {
        // nullopt leaves the variable unset, while "" sets it to nothing; both must leave the
        // journal on without a notice. "Off" and "YES" show that case does not matter, and " off"
        // that a leading space is not trimmed away.
        std::optional<std::string> value;
        bool journal;
        // The assignment as the notice quotes it, or "" when none may come. It can differ from the
        // value: "on\nno" is quoted as "on no", which keeps the notice on one line.
        const char* notice;
    } cases[] = {
        {std::nullopt, true, ""},
        {"", true, ""},
        {"Off", false, ""},
        {"no", false, ""},
        {"0", false, ""},
        {"YES", true, ""},
        {"1", true, ""},
        {"maybe", true, "ZK_RECOVERY_STATE=maybe"},
        {"2", true, "ZK_RECOVERY_STATE=2"},
        {" off", true, "ZK_RECOVERY_STATE= off"},
        {"on\nno", true, "ZK_RECOVERY_STATE=on no"},
    };
    int count = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        // Set before the child starts, so that the child inherits it and its first suite already
        // sees this value.
        testsupport::EnvGuard recovery("ZK_RECOVERY_STATE", c.value);
        // A folder of its own, so that the run's temporary directory is "temp".
        const std::string folder = subPath + "\\" + std::to_string(++count);
        ExpectChildPassed(RunInChild(
            [&]() -> std::string
            {
                tr_suite* suite = nullptr;
                if (tr_suite_create(&suite, "Notices", folder.c_str(), nullptr, 1, nullptr) !=
                    TR_OK)
                    return std::string("tr_suite_create: ") + tr_last_error();
                char directory[4096];
                std::size_t length = 0;
                tr_suite_log_directory(directory, sizeof directory, &length, suite);
                // The file itself shows whether the journal is on. It is looked for while the
                // suite is still open, so the answer does not depend on what freeing the suite
                // does to the directory.
                const bool journal =
                    fs::is_regular_file(fs::path(directory) / "temp" / "run.journal");
                tr_suite_free(suite);
                // The notice is read after tr_suite_free, so it must outlive the suite that caused
                // it. Every expected notice says "on", since a value that is neither leaves the
                // journal on.
                return Expect("the notice", *c.notice ? NoticeText(c.notice, "on") : "",
                              tr_last_warning()) +
                       Expect("the journal", c.journal ? "on" : "off", journal ? "on" : "off");
            }));
    }
}

// The journal stays on and the sync stays off; tr_last_warning hands out each notice once,
// also when the variable later holds another value that is neither.
TEST(SwitchNotices, CInterfaceTakesTheNoticesOfTheLibrarysSwitches)
{
    testsupport::DocumentsSandbox documents;
    const std::string subPath = documents.uniqueSubPath();
    testsupport::EnvGuard recovery("ZK_RECOVERY_STATE", "maybe");
    testsupport::EnvGuard sync("ZK_SYNC_ON_CLOSE", "sometimes");
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            // Nothing has been constructed yet, so a notice here would mean that the switches were
            // read too early.
            std::string outcome = Expect("before any suite", "", tr_last_warning());
            tr_suite* suite = nullptr;
            if (tr_suite_create(&suite, "Notices", subPath.c_str(), nullptr, 1, nullptr) != TR_OK)
                return std::string("tr_suite_create: ") + tr_last_error();
            // The comparison is exact: only the journal's notice may be pending here, although
            // ZK_SYNC_ON_CLOSE already holds a bad value too.
            outcome += Expect("after the suite's construction",
                              NoticeText("ZK_RECOVERY_STATE=maybe", "on"), tr_last_warning());
            // The read above took the notice, so the same call now gives an empty string.
            outcome += Expect("taken again", "", tr_last_warning());
            char directory[4096];
            std::size_t length = 0;
            if (tr_suite_log_directory(directory, sizeof directory, &length, suite) != TR_OK)
                return "no log directory";
            if (!fs::is_regular_file(fs::path(directory) / "temp" / "run.journal"))
                outcome += "the journal is off\n";
            // Two records are closed without a read in between. If each close gave the notice, the
            // exact comparison after the loop would see two lines and fail.
            for (const char* name : {"First", "Second"})
            {
                int index = 0;
                if (tr_suite_add_test(&index, suite, name) != TR_OK ||
                    tr_test_close(suite, index) != TR_OK)
                    return std::string("a record: ") + tr_last_error();
            }
            outcome += Expect("after two closes", NoticeText("ZK_SYNC_ON_CLOSE=sometimes", "off"),
                              tr_last_warning());
            tr_suite_free(suite);

            // Changed inside the child, after both notices were given. The second suite meets
            // "perhaps" instead of "maybe" and must still stay quiet, so the limit is per variable
            // and not per value.
            testsupport::SetEnv("ZK_RECOVERY_STATE", "perhaps");
            testsupport::SetEnv("ZK_SYNC_ON_CLOSE", "now and then");
            if (tr_suite_create(&suite, "Notices", subPath.c_str(), nullptr, 1, nullptr) != TR_OK)
                return std::string("tr_suite_create: ") + tr_last_error();
            outcome += Expect("a second suite", "", tr_last_warning());
            tr_suite_free(suite);
            return outcome;
        }));
}

// Two notices taken together come as two lines.
TEST(SwitchNotices, CInterfaceJoinsNoticesTakenTogether)
{
    testsupport::DocumentsSandbox documents;
    const std::string subPath = documents.uniqueSubPath();
    testsupport::EnvGuard recovery("ZK_RECOVERY_STATE", "maybe");
    testsupport::EnvGuard sync("ZK_SYNC_ON_CLOSE", "sometimes");
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            tr_suite* suite = nullptr;
            if (tr_suite_create(&suite, "Notices", subPath.c_str(), nullptr, 1, nullptr) != TR_OK)
                return std::string("tr_suite_create: ") + tr_last_error();
            int index = 0;
            if (tr_suite_add_test(&index, suite, "First") != TR_OK ||
                tr_test_close(suite, index) != TR_OK)
                return std::string("a record: ") + tr_last_error();
            // No read of tr_last_warning has happened so far, so the notice from construction and
            // the one from the close are both still pending.
            tr_suite_free(suite);
            // The order is the order of the events, construction before close, with one "\n"
            // between the notices and none at the end.
            return Expect("both notices",
                          NoticeText("ZK_RECOVERY_STATE=maybe", "on") + "\n" +
                              NoticeText("ZK_SYNC_ON_CLOSE=sometimes", "off"),
                          tr_last_warning());
        }));
}

// The listener prints each notice on one stderr line of its own: the construction's as the
// run starts, the closes' as it ends.
TEST(SwitchNotices, ListenerPrintsOneLineForEachNotice)
{
    testsupport::DocumentsSandbox documents;
    const std::string subPath = documents.uniqueSubPath();
    testsupport::TempDir scratch;
    const fs::path errors = scratch.path() / "stderr.txt";
    testsupport::EnvGuard recovery("ZK_RECOVERY_STATE", "perhaps");
    testsupport::EnvGuard sync("ZK_SYNC_ON_CLOSE", "at times");
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            testreport::GTestReportOptions options;
            options.logName = "Listener";
            options.subPath = subPath;
            // The listener is not registered with GoogleTest; the check calls its events by hand,
            // in the order GoogleTest would.
            testreport::GTestReportListener listener(options);
            const ::testing::UnitTest& program = *::testing::UnitTest::GetInstance();
            // Anything still buffered must go to the old stderr, or it would land in the file and
            // break the exact comparison.
            std::fflush(stderr);
            // Replacing descriptor 2 catches whatever the process writes to stderr, by whichever
            // interface. It happens in the child, so the parent's stderr stays as it was.
            const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || ::dup2(file, 2) < 0)
                return "cannot send stderr to a file";
            listener.OnTestIterationStart(program, 0);
            // Read before any test event, to prove that the first notice is printed at the start
            // and not held back until the end.
            const std::string started = testsupport::ReadFileBytes(errors);
            // The child runs inside this very test, so GoogleTest has a current test to hand to
            // the listener.
            const ::testing::TestInfo& test = *program.current_test_info();
            listener.OnTestStart(test);
            listener.OnTestEnd(test);
            listener.OnTestIterationEnd(program, 0);
            std::fflush(stderr);
            const std::string first =
                "testreport: " + NoticeText("ZK_RECOVERY_STATE=perhaps", "on") + "\n";
            // The second comparison takes the whole file from its beginning, so it repeats the
            // first line and also fails if that notice is printed again at the end.
            return Expect("stderr as the run started", first, started) +
                   Expect("stderr as the run ended",
                          first + "testreport: " + NoticeText("ZK_SYNC_ON_CLOSE=at times", "off") +
                              "\n",
                          testsupport::ReadFileBytes(errors));
        }));
}
