// A finished run followed by a second run of the same names within the same second: the
// second finds the first one's report where its own would go and takes the names " (2)".
#pragma once

#include "suitelog/ReportExpectations.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace suitetest
{

struct SameSecondCollision
{
    std::string logDirectory;  // the first run's, as GetLogDirectoryName gives it
    std::string firstLogFile;  // its log file name
    std::string firstReport;   // its report's bytes
    std::string secondLogFile; // the second run's log file name
    std::string secondTemp;    // its temporary directory
    std::string secondReport;  // its report's bytes
};

// Runs a whole suite (report written, temporary files removed, suite destroyed) and then
// a second one of the same names, retrying until both fall into the same second. The second
// writes a report of its own too. Nothing when no two runs fell into one second.
inline std::optional<SameSecondCollision> RunTwiceInOneSecond(const std::string& subPathPrefix,
                                                              const char* folderName = nullptr)
{
    const auto run = [](CTestSuiteLog& suite, const char* message)
    {
        suite.AddTestLog("Only");
        suite.CurrentTestLog()->GenerateTempHeader();
        suite.CurrentTestLog()->Write(TS_INFO, message);
        suite.CurrentTestLog()->Close();
        suite.CreateReportFile();
        suite.AttemptDeleteTempFiles();
    };
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const std::string subPath = subPathPrefix + "\\again" + std::to_string(attempt);
        SameSecondCollision collision;
        std::string stamp;
        {
            CTestSuiteLog first("Twice", subPath.c_str(), folderName, true, nullptr);
            run(first, "first run");
            collision.logDirectory = first.GetLogDirectoryName();
            collision.firstLogFile = first.GetLogFileName();
            collision.firstReport = testsupport::ReadFileBytes(ReportPath(first));
            stamp = first.GetLogFileNameDateStamp();
        }
        CTestSuiteLog second("Twice", subPath.c_str(), folderName, true, nullptr);
        if (stamp != second.GetLogFileNameDateStamp())
            continue;
        collision.secondLogFile = second.GetLogFileName();
        collision.secondTemp = second.GetTempDirectoryName();
        EXPECT_TRUE(std::filesystem::is_directory(collision.secondTemp)) << collision.secondTemp;
        run(second, "second run");
        collision.secondReport = testsupport::ReadFileBytes(ReportPath(second));
        return collision;
    }
    ADD_FAILURE() << "no two runs fell into the same second";
    return std::nullopt;
}

} // namespace suitetest
