// Real faults made by the machine: a full file system (a small tmpfs in a private mount
// namespace), a file-size limit, and fragments or the log directory removed or replaced
// between calls. Each fault that changes the process (its namespace, its limits) is made
// in a child process. Permission faults go through the fault seam (the tests run as root).
#include "faults/ChildProcess.h"
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <baseutil/Exceptions.h>
#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace suitetest;
using faulttest::ExpectChildPassed;
using faulttest::MountSmallFileSystem;
using faulttest::RunInChild;

namespace
{

std::string MessageLine(const std::string& content)
{
    return InfoLine(content);
}

std::string Message(int i)
{
    return "measurement " + std::to_string(i) + " " + std::string(100, 'v');
}

// Writes messages until a Write throws. Returns the lines of the messages whose Write
// returned; sets `failure` to the exception's text.
std::string WriteUntilFailure(CTestLog& record, int limit, std::string& failure, int first = 0)
{
    std::string accepted;
    for (int i = first; i < first + limit; ++i)
    {
        try
        {
            record.Write(TS_INFO, Message(i).c_str());
        }
        catch (const std::ios_base::failure& e)
        {
            failure = e.what();
            return accepted;
        }
        accepted += MessageLine(Message(i));
    }
    return accepted;
}

// The fragment holds the accepted lines and, after them, at most a piece of the line whose
// write failed.
std::string CheckFragment(const std::string& fragment, const std::string& accepted,
                          const std::string& failedLine)
{
    if (fragment.compare(0, accepted.size(), accepted) != 0)
        return "accepted lines are not in the fragment whole";
    const std::string rest = fragment.substr(accepted.size());
    if (failedLine.compare(0, rest.size(), rest) != 0)
        return "the fragment holds more than the accepted lines: " + rest.substr(0, 80);
    return "";
}

bool IsWriteOrFlushFailure(const std::string& what)
{
    return what.rfind("Internal Error: Couldn't write string to temp file. (error code: ", 0) ==
               0 ||
           what.rfind("Internal Error: Couldn't flush temp file. (error code: ", 0) == 0;
}

} // namespace

// The disk fills up during a test: the record fails with its write or flush text and writes
// nothing more; once space is freed, the report holds every accepted message.
TEST(RealFaults, FullFileSystemFailsTheRecordAndTheReportHoldsEveryAcceptedMessage)
{
    testsupport::TempDir mountPoint;
    const fs::path root = mountPoint.path();
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            if (std::string skip = MountSmallFileSystem(root.string()); !skip.empty())
                return skip;
            testsupport::EnvGuard home("HOME", root.string());
            testsupport::EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
            CTestSuiteLog suite("Full", "Disk", nullptr, true, nullptr);
            suite.AddTestLog("Filling");
            CTestLog& record = *suite.CurrentTestLog();
            record.GenerateTempHeader();
            std::string accepted;
            for (int i = 0; i < 5; ++i)
            {
                record.Write(TS_INFO, Message(i).c_str());
                accepted += MessageLine(Message(i));
            }
            // Everything else the file system can hold goes into a file of the test's own.
            const fs::path filler = root / "filler";
            {
                std::FILE* file = std::fopen(filler.c_str(), "w");
                if (!file)
                    return "cannot create the filler";
                const std::string block(4096, 'f');
                while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
                       std::fflush(file) == 0)
                {
                }
                std::fclose(file);
            }
            std::string failure;
            accepted += WriteUntilFailure(record, 100000, failure, 5);
            if (failure.empty())
                return "no write failed on a full file system";
            if (!IsWriteOrFlushFailure(failure))
                return "unexpected failure text: " + failure;
            const int failedIndex =
                static_cast<int>(std::count(accepted.begin(), accepted.end(), '\n'));
            try
            {
                suite.CreateReportFile();
                return "a report was written to a full file system";
            }
            catch (const std::ios_base::failure&)
            {
            }

            // Space again: the record stays failed, and the report holds every accepted
            // message, whole and in order, and nothing written after the failure.
            fs::remove(filler);
            record.Write(TS_INFO, "after the failure");
            const std::string fragment = testsupport::ReadFileBytes(record.TestFileName());
            const std::string head = fragment.substr(0, fragment.find('\n') + 1);
            std::string result = CheckFragment(fragment.substr(head.size()), accepted,
                                               MessageLine(Message(failedIndex)));
            if (!result.empty())
                return result;
            if (!suite.CreateReportFile())
                return "CreateReportFile returned false";
            const std::string report = testsupport::ReadFileBytes(ReportPath(suite));
            const std::string details = "<DIV class='test-details'>\n";
            const std::size_t at = report.find(details);
            if (at == std::string::npos ||
                report.compare(at + details.size(), accepted.size(), accepted) != 0)
                return "the report does not hold the accepted messages whole and in order";
            if (report.find("after the failure") != std::string::npos)
                return "a failed record wrote on";
            return "";
        }));
}

// A file-size limit (with SIGXFSZ ignored) stops the fragment at the limit: the record fails,
// every accepted line stays whole, and the report, larger than the limit, fails and leaves
// no file.
TEST(RealFaults, FileSizeLimitFailsTheRecordAndTheReport)
{
    SuiteSite site;
    auto suite = site.Make();
    suite->AddTestLog("Limited");
    const std::string path = suite->CurrentTestLog()->TestFileName();
    const fs::path reportPath = ReportPath(*suite);
    ExpectChildPassed(RunInChild(
        [&]() -> std::string
        {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8192, 8192};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("skip: setrlimit: ") + std::strerror(errno);
            CTestLog& record = *suite->CurrentTestLog();
            std::string failure;
            const std::string accepted = WriteUntilFailure(record, 1000, failure);
            if (failure.empty())
                return "no write failed at the file-size limit";
            if (!IsWriteOrFlushFailure(failure))
                return "unexpected failure text: " + failure;
            if (accepted.size() > 8192)
                return "more accepted than the limit allows";
            record.Write(TS_INFO, "after the failure");
            const std::string result = CheckFragment(
                testsupport::ReadFileBytes(path), accepted,
                MessageLine(
                    Message(static_cast<int>(std::count(accepted.begin(), accepted.end(), '\n')))));
            if (!result.empty())
                return result;
            try
            {
                suite->CreateReportFile();
                return "a report beyond the file-size limit was written";
            }
            catch (const std::ios_base::failure&)
            {
            }
            // The run made no report before: none is left, and no new file beside it.
            if (fs::exists(reportPath))
                return "a failed report left a file at the report's path";
            if (fs::exists(reportPath.string() + ".partial"))
                return "a failed report left its new file";
            return "";
        }));
}

// Files that disappear or change kind between calls: each failure surfaces as the exception
// named for the call, nothing crashes, and clean-up and destruction stay quiet.
TEST(RealFaults, FragmentsAndTheLogDirectoryRemovedOrReplacedBetweenCalls)
{
    struct Case
    {
        const char* what;
        // Changes the disk under the suite after the first record has written a line.
        void (*change)(CTestSuiteLog& suite, const fs::path& fragment);
        bool addTestFails; // a new record cannot open its fragment
        bool reportFails;  // CreateReportFile throws
        bool copyFails;    // CopyToLogDir throws
    };
    const Case cases[] = {
        {"fragment of an open record removed",
         [](CTestSuiteLog&, const fs::path& fragment) { fs::remove(fragment); }, false, true,
         false},
        {"fragment replaced by a directory",
         [](CTestSuiteLog&, const fs::path& fragment)
         {
             fs::remove(fragment);
             fs::create_directory(fragment);
         },
         false, true, false},
        {"temporary directory replaced by a file",
         [](CTestSuiteLog&, const fs::path& fragment)
         {
             fs::remove_all(fragment.parent_path());
             std::ofstream(fragment.parent_path()) << "x";
         },
         true, true, false},
        {"log directory removed",
         [](CTestSuiteLog& suite, const fs::path&) { fs::remove_all(suite.GetLogDirectoryName()); },
         true, true, true},
        {"log directory replaced by a file",
         [](CTestSuiteLog& suite, const fs::path&)
         {
             fs::remove_all(suite.GetLogDirectoryName());
             std::ofstream(suite.GetLogDirectoryName()) << "x";
         },
         true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SuiteSite site;
        testsupport::TempDir sources;
        const fs::path source = sources.path() / "unit.vif";
        std::ofstream(source) << "settings";
        auto suite = site.Make();
        suite->AddTestLog("First");
        CTestLog* first = suite->CurrentTestLog();
        first->GenerateTempHeader();
        first->Write(TS_INFO, "before");
        const fs::path fragment = first->TestFileName();

        c.change(*suite, fragment);
        // Linux writes on into a removed file: the write itself cannot tell.
        EXPECT_NO_THROW(first->Write(TS_INFO, "after"));
        if (c.addTestFails)
        {
            try
            {
                suite->AddTestLog("Second");
                ADD_FAILURE() << "the new record opened its fragment";
            }
            catch (const std::ios_base::failure& e)
            {
                EXPECT_EQ(std::string("Internal Error: Couldn't open temp file ") +
                              suite->CurrentTestLog()->TestFileName() + " for writing: " +
                              std::make_error_code(std::io_errc::stream).message(),
                          e.what());
            }
            EXPECT_FALSE(suite->CurrentTestLog()->IsOpen());
            EXPECT_NO_THROW(suite->CurrentTestLog()->Write(TS_INFO, "silent"));
        }
        if (c.reportFails)
            EXPECT_THROW(suite->CreateReportFile(), std::ios_base::failure);
        else
            EXPECT_TRUE(suite->CreateReportFile());
        if (c.copyFails)
            EXPECT_THROW(suite->CopyToLogDir(source.string(), COPY_FAIL_THROW),
                         CZKRunTimeException);
        else
            EXPECT_TRUE(suite->CopyToLogDir(source.string(), COPY_FAIL_THROW).has_value());
        EXPECT_NO_THROW(suite->AttemptDeleteTempFiles());
        // The array may have grown since: the first record is reached afresh.
        EXPECT_NO_THROW(TestSuiteLogInspector::Record(*suite, 0).Close());
        EXPECT_NO_THROW(suite.reset());
    }
}
