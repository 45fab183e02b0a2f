// POSIX: a FIFO at the name of a dead run's report or JUnit file. Opening one to write waits
// for a reader without end; recovery makes its outputs new in its place instead.
#include "suitelog/ReportExpectations.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::EnvGuard;
using testsupport::TempDir;

TEST(PosixRecovery, AFifoAtAnOutputsNameIsReplacedNotWaitedOn)
{
    EnvGuard junitWanted("ZK_JUNIT_REPORT", "1");
    for (const char* extension : {".html", ".xml"})
    {
        SCOPED_TRACE(extension);
        suitetest::SuiteSite site;
        TempDir dead;
        auto suite = site.Make("Output FIFO", "Rig");
        suite->AddTestLog("One");
        suite->CurrentTestLog()->IsActualTest(true);
        suite->CurrentTestLog()->Write(TS_INFO, "one");
        suite->CurrentTestLog()->TestStatus(TS_PASS);
        suite->CurrentTestLog()->Close();
        const fs::path from(suite->GetLogDirectoryName());
        const fs::path copy = dead.path() / from.filename();
        fs::copy(from, copy, fs::copy_options::recursive);
        fs::path output = copy / suitetest::ReportPath(*suite).filename();
        output.replace_extension(extension);
        ASSERT_EQ(0, ::mkfifo(output.c_str(), 0644));

        std::future<std::string> recovery =
            std::async(std::launch::async,
                       [&copy] { return CTestSuiteLog::RecoverReport(copy.string().c_str()); });
        if (recovery.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        {
            // The recovery waits on the FIFO and never returns: no way to go on.
            std::fprintf(stderr, "recovery waits on the FIFO at %s\n", output.c_str());
            std::_Exit(1);
        }
        const fs::path report = recovery.get();
        EXPECT_EQ(fs::file_type::regular, fs::symlink_status(output).type());
        const std::vector<std::string> lines =
            testsupport::SplitLines(testsupport::ReadFileBytes(report));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("</BODY></HTML>", lines.back());
        fs::path junit = report;
        junit.replace_extension(".xml");
        const std::vector<std::string> junitLines =
            testsupport::SplitLines(testsupport::ReadFileBytes(junit));
        ASSERT_FALSE(junitLines.empty());
        EXPECT_EQ("</testsuites>", junitLines.back());
    }
}
