// A file that cannot be written says why and which: the failure keeps its own text, and
// nested in it are the system's reason and the file's path, which the C interface's error
// text and the GoogleTest listener's line append. Made for real: a full device, a full
// file system (a small tmpfs in a private mount namespace), a file-size limit, a folder
// that does not exist, a folder without write permission.
#include "faults/ChildProcess.h"
#include "suitelog/ReportExpectations.h"

#include <testreport/TestLog.h>
#include <testreport/TestSuiteLog.h>
#include <testreport/gtest/GTestReport.h>
#include <testreport/testreport.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using faulttest::ExpectChildPassed;
using faulttest::MountSmallFileSystem;
using faulttest::RunInChild;
using namespace suitetest;

namespace
{

// "what() | reason (path)" of the failure that `operation` throws; "none" stands for a
// failure without a nested reason.
template <class Operation>
std::string FailureOf(Operation&& operation)
{
    // Only ios_base::failure is turned into text. Any other exception leaves this function and
    // reaches RunInChild's handler or GoogleTest, so a wrong exception type cannot pass as the
    // expected failure.
    try
    {
        operation();
    }
    catch (const std::ios_base::failure& failure)
    {
        std::string text = std::string(failure.what()) + " | ";
        try
        {
            // Does nothing when the failure carries no nested exception, so control then reaches
            // "none".
            std::rethrow_if_nested(failure);
            return text + "none";
        }
        catch (const fs::filesystem_error& reason)
        {
            // The text is put together from the error code and the path, because the wording of
            // filesystem_error's own what() differs between standard libraries.
            return text + reason.code().message() + " (" + reason.path1().string() + ")";
        }
        catch (...)
        {
            return text + "not a filesystem_error";
        }
    }
    // Reached when the operation returned normally; it equals none of the expected texts, so a
    // missing failure shows as a mismatch.
    return "no failure";
}

bool FullDeviceAvailable()
{
    // Opening the device for writing succeeds; only data sent to it fails, with ENOSPC.
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The getter is a parameter, so that the report path and the log directory are read the same way.
// A failed getter gives "?", which then shows up in the compared text.
std::string SuiteText(int (*get)(char*, std::size_t, std::size_t*, const tr_suite*),
                      const tr_suite* suite)
{
    char buffer[4096];
    std::size_t length = 0;
    return get(buffer, sizeof buffer, &length, suite) == TR_OK ? std::string(buffer) : "?";
}

std::string FragmentPath(const tr_suite* suite, int index)
{
    char buffer[4096];
    std::size_t length = 0;
    return tr_test_file_name(buffer, sizeof buffer, &length, suite, index) == TR_OK
               ? std::string(buffer)
               : "?";
}

// Lowers the file-size limit of the (child) process, with SIGXFSZ ignored so that a write
// beyond it fails with EFBIG instead of ending the process. Returns what went wrong.
std::string LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are lowered, and an unprivileged process cannot raise the
    // hard one again. That is why this must run in a child.
    const rlimit limit{bytes, bytes};
    // The "skip: " prefix makes ExpectChildPassed skip the test instead of failing it.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return std::string("skip: setrlimit: ") + std::strerror(errno);
    return "";
}

// Returns the mismatch as text, because a GoogleTest failure recorded in the forked child would be
// lost when it exits; only the returned string crosses the pipe. Equal values give "", so several
// results can be joined with + and still mean success.
std::string Expect(const char* what, const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return "";
    return std::string(what) + ":\n  expected: " + expected + "\n  actual:   " + actual + "\n";
}

} // namespace

// Every way a fragment fails to be written carries errno's reason and the fragment's path;
// what() stays the text it always was.
TEST(FailureReasons, FragmentFailuresCarryTheSystemsReasonAndThePath)
{
    if (!FullDeviceAvailable())
        GTEST_SKIP() << "/dev/full is not available";
    testsupport::TempDir folder;
    // The folder exists but its "missing" level does not, so opening the file fails with ENOENT.
    const std::string missing = (folder.path() / "missing" / "T.1.html").string();
    testsupport::EnvGuard sync("ZK_SYNC_ON_CLOSE", std::nullopt);
    // At 1 MiB the text does not fit the stream's buffer, so the write itself fails. The
    // one-letter message fits and fails only at the flush, which has a different text.
    const std::string huge(1 << 20, 'x');
    struct Case
    {
        const char* what;
        const char* path;
        // A plain function pointer accepts only lambdas without captures, so the long text is
        // handed in as an argument.
        void (*operation)(CTestLog& record, const std::string& huge);
        const char* expected;
    };
    const Case cases[] = {
        {"a flush to a full device", "/dev/full",
         [](CTestLog& record, const std::string&) { record.Write(TS_INFO, "x"); },
         "Internal Error: Couldn't flush temp file. (error code: 1): iostream error | No space "
         "left on device (/dev/full)"},
        {"a write longer than the buffer to a full device", "/dev/full",
         [](CTestLog& record, const std::string& text) { record.Write(TS_INFO, text.c_str()); },
         "Internal Error: Couldn't write string to temp file. (error code: 1): iostream error | "
         "No space left on device (/dev/full)"},
        {"the fragment head to a full device", "/dev/full",
         [](CTestLog& record, const std::string&) { record.GenerateTempHeader(); },
         "Internal Error: Couldn't flush header to temp file. (error code: 1): iostream error | "
         "No space left on device (/dev/full)"},
        {"a sync on close of a device that cannot sync", "/dev/full",
         [](CTestLog& record, const std::string&)
         {
             // The guard lives until the lambda ends, so Close sees the setting and the other
             // cases do not. Nothing was written to this record, which leaves the sync as the step
             // that fails.
             testsupport::EnvGuard on("ZK_SYNC_ON_CLOSE", "1");
             record.Close();
         },
         "Internal error: unable to close temp file: iostream error | Invalid argument "
         "(/dev/full)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestLog record("T", c.path, 1);
        // Kept outside FailureOf: a failure to open is not the one these cases expect and must not
        // be reported as their outcome.
        record.Open();
        EXPECT_EQ(c.expected, FailureOf([&] { c.operation(record, huge); }));
    }

    // This path appears twice in the expected text, once in the failure's own message and once
    // with the nested reason.
    CTestLog record("T", missing.c_str(), 1);
    EXPECT_EQ("Internal Error: Couldn't open temp file " + missing +
                  " for writing: iostream error | No such file or directory (" + missing + ")",
              FailureOf([&] { record.Open(); }));
}

// The report and the JUnit file: the stream's own text, and the reason with the path of the
// file that was to be written.
TEST(FailureReasons, ReportAndJUnitFailuresCarryTheSystemsReasonAndThePath)
{
    SuiteSite site;
    auto suite = site.Make();
    AddThreeTests(*suite);
    const std::string report = ReportPath(*suite).string();
    // The child works on its forked copy of the suite. The file-size limit ends with it, and the
    // parent's suite is still usable for the JUnit check below.
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            // Set only now, when the fragments already exist, so that the report is the file that
            // outgrows 1024 bytes.
            if (std::string limited = LimitFileSize(1024); !limited.empty())
                return limited;
            return Expect("the report beyond a file-size limit",
                          "basic_ios::clear: iostream error | File too large (" + report + ")",
                          FailureOf([&] { suite->CreateReportFile(); }));
        }));

    // The "none" folder is never created. This failure changes nothing in the process, so it needs
    // no child.
    const std::string junit = (fs::path(suite->GetLogDirectoryName()) / "none" / "x.xml").string();
    EXPECT_EQ("basic_ios::clear: iostream error | No such file or directory (" + junit + ")",
              FailureOf([&] { suite->CreateJUnitFile(junit.c_str()); }));
}

// A log directory without write permission; root writes it anyway.
TEST(FailureReasons, ReportInAFolderWithoutWritePermissionSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root: a folder without write permission is still writable";
    SuiteSite site;
    auto suite = site.Make();
    AddThreeTests(*suite);
    const fs::path directory = suite->GetLogDirectoryName();
    const std::string report = ReportPath(*suite).string();
    fs::permissions(directory, fs::perms::owner_write, fs::perm_options::remove);
    // The result is kept and compared later, so that the write permission is back before a failed
    // check is reported and before the folder is cleaned up.
    const std::string failure = FailureOf([&] { suite->CreateReportFile(); });
    fs::permissions(directory, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ("basic_ios::clear: iostream error | Permission denied (" + report + ")", failure);
}

// The C interface's error text: the failure's own text, ": ", the reason and the path.
TEST(FailureReasons, CInterfaceErrorTextAppendsTheReasonAndThePath)
{
    testsupport::DocumentsSandbox documents;
    const std::string subPath = documents.uniqueSubPath();
    tr_suite* suite = nullptr;
    ASSERT_EQ(TR_OK, tr_suite_create(&suite, "Capi", subPath.c_str(), nullptr, 1, nullptr))
        << tr_last_error();
    int index = 0;
    ASSERT_EQ(TR_OK, tr_suite_add_test(&index, suite, "First"));
    const std::string report = SuiteText(tr_suite_report_path, suite);
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            if (std::string limited = LimitFileSize(1024); !limited.empty())
                return limited;
            // Called in a statement of its own: the operands of the + below may be evaluated in
            // either order, and tr_last_error has to be read after the failed call.
            const int result = tr_suite_create_report(suite);
            return Expect("the result", std::to_string(TR_EIO), std::to_string(result)) +
                   Expect("tr_last_error",
                          "basic_ios::clear: iostream error: File too large (" + report + ")",
                          tr_last_error());
        }));

    const std::string junit = SuiteText(tr_suite_log_directory, suite) + "/none/x.xml";
    char buffer[4096];
    std::size_t length = 0;
    // Runs in the parent, where the child's limit never applied and the child's error text never
    // arrived, so the text checked next comes from this call.
    EXPECT_EQ(TR_EIO,
              tr_suite_create_junit_file_at(buffer, sizeof buffer, &length, suite, junit.c_str()));
    EXPECT_EQ("basic_ios::clear: iostream error: No such file or directory (" + junit + ")",
              std::string(tr_last_error()));
    tr_suite_free(suite);
}

// The disk fills up: the message a user sees names the full device and the file.
TEST(FailureReasons, CInterfaceErrorTextOnAFullFileSystem)
{
    testsupport::TempDir mountPoint;
    const fs::path root = mountPoint.path();
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            // The mount must be in place before HOME points to it, or the suite's files would land
            // in the directory underneath. It belongs to the child's namespace and disappears with
            // the child.
            if (std::string skip = MountSmallFileSystem(root.string()); !skip.empty())
                return skip;
            testsupport::EnvGuard home("HOME", root.string());
            // Without this variable the user's configuration is looked up below HOME, so a setting
            // from outside cannot lead the log away from the small file system.
            testsupport::EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
            tr_suite* suite = nullptr;
            // The suite and its test are created while there is still room; after the filling,
            // only the message and the report can fail.
            if (tr_suite_create(&suite, "Full", "Disk", nullptr, 1, nullptr) != TR_OK)
                return std::string("tr_suite_create: ") + tr_last_error();
            int index = 0;
            if (tr_suite_add_test(&index, suite, "Filling") != TR_OK)
                return std::string("tr_suite_add_test: ") + tr_last_error();
            // Both paths are fetched before the disk is full, for use in the expected texts.
            const std::string fragment = FragmentPath(suite, index);
            const std::string report = SuiteText(tr_suite_report_path, suite);
            // Everything else the file system can hold goes into a file of the test's own.
            std::FILE* filler = std::fopen((root / "filler").c_str(), "w");
            // There is no "skip: " prefix here, so this outcome fails the test.
            if (!filler)
                return "cannot create the filler";
            // At most 64 blocks of 4096 bytes fit into 256 KiB, so the loop below ends soon.
            // Flushing after each block makes a full disk show at once.
            const std::string block(4096, 'f');
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                   std::fflush(filler) == 0)
            {
            }
            // The result is not checked, since a last block that found no room may still be
            // buffered. The filler stays in place, because removing it would free the space again.
            std::fclose(filler);

            // The call and the reading of its error text are separate statements, in this order,
            // and both come before the report's failure sets a new text.
            std::string outcome =
                Expect("the message's result", std::to_string(TR_EIO),
                       std::to_string(tr_test_write(suite, index, TS_INFO, "x", nullptr)));
            outcome += Expect("tr_last_error of the message",
                              "Internal Error: Couldn't flush temp file. (error code: 1): "
                              "iostream error: No space left on device (" +
                                  fragment + ")",
                              tr_last_error());
            outcome += Expect("the report's result", std::to_string(TR_EIO),
                              std::to_string(tr_suite_create_report(suite)));
            outcome +=
                Expect("tr_last_error of the report",
                       "basic_ios::clear: iostream error: No space left on device (" + report + ")",
                       tr_last_error());
            tr_suite_free(suite);
            return outcome;
        }));
}

// The GoogleTest listener's one line on stderr names the reason and the file too.
TEST(FailureReasons, ListenerLineAppendsTheReasonAndThePath)
{
    testsupport::DocumentsSandbox documents;
    const std::string subPath = documents.uniqueSubPath();
    testsupport::TempDir scratch;
    const fs::path errors = scratch.path() / "stderr.txt";
    const fs::path logFolder = documents.stem() / subPath;
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            // Changes the flag in the child's copy only, so a filter given to the whole test
            // program has no influence on this listener.
            GTEST_FLAG_SET(filter, "*");
            testreport::GTestReportOptions options;
            options.logName = "Listener";
            options.subPath = subPath;
            testreport::GTestReportListener listener(options);
            const ::testing::UnitTest& program = *::testing::UnitTest::GetInstance();
            // The listener is not registered with GoogleTest; its start and end are called by
            // hand. The start creates the log directory that is looked up next.
            listener.OnTestIterationStart(program, 0);
            std::vector<fs::path> runs;
            // The name of the run's directory is not known beforehand, so it is read from disk.
            // The unique sub-path ensures that no other run's directory is found there.
            for (const auto& entry : fs::directory_iterator(logFolder))
                runs.push_back(entry.path());
            if (runs.size() != 1)
                return "not one log directory below " + logFolder.string();
            // The report repeats the directory's name: a directory D holds "Listener - D.html".
            const std::string report =
                (runs[0] / ("Listener - " + runs[0].filename().string() + ".html")).string();

            std::fflush(stderr);
            // Replacing descriptor 2 itself catches whatever the child writes to stderr, by any
            // stream; the parent's stderr is unchanged.
            const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || ::dup2(file, 2) < 0)
                return "cannot send stderr to a file";
            // The limit comes after the start, so that only the end of the iteration meets it. It
            // also holds for the redirected stderr, whose one line has to fit into 1024 bytes.
            if (std::string limited = LimitFileSize(1024); !limited.empty())
                return limited;
            // Must return normally although the report fails; an exception from it would become
            // the child's outcome as "unexpected exception: ...".
            listener.OnTestIterationEnd(program, 0);
            std::fflush(stderr);
            // The whole file is compared, so a second line on stderr would fail the test as well.
            return Expect("stderr",
                          "testreport: no report for this run: basic_ios::clear: iostream "
                          "error: File too large (" +
                              report + ")\n",
                          testsupport::ReadFileBytes(errors));
        }));
}
