// A finished run followed by a second run of the same names within the same second: the
// second finds the first one's report where its own would go.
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
    std::string logDirectory; // the first run's, as GetLogDirectoryName gives it
    std::string firstReport;  // its report's bytes
    std::string message;      // what refused the second run
};

// Runs a whole suite (report written, temporary files removed, suite destroyed) and then
// constructs the same suite again, retrying until both fall into the same second. Returns
// the refusal, or nothing when the second run was let through (a failure is added then).
inline std::optional<SameSecondCollision> RunTwiceInOneSecond(const std::string& subPathPrefix,
                                                              const char* folderName = nullptr)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const std::string subPath = subPathPrefix + "\\again" + std::to_string(attempt);
        SameSecondCollision collision;
        std::string stamp;
        {
            CTestSuiteLog first("Twice", subPath.c_str(), folderName, true, nullptr);
            first.AddTestLog("Only");
            first.CurrentTestLog()->GenerateTempHeader();
            first.CurrentTestLog()->Write(TS_INFO, "first run");
            first.CurrentTestLog()->Close();
            first.CreateReportFile();
            first.AttemptDeleteTempFiles();
            collision.logDirectory = first.GetLogDirectoryName();
            collision.firstReport = testsupport::ReadFileBytes(ReportPath(first));
            stamp = first.GetLogFileNameDateStamp();
        }
        try
        {
            CTestSuiteLog second("Twice", subPath.c_str(), folderName, true, nullptr);
            if (stamp == second.GetLogFileNameDateStamp())
            {
                ADD_FAILURE() << "a second run of the same second was let through";
                return std::nullopt;
            }
        }
        catch (const CZKRunTimeException& error)
        {
            collision.message = error.what();
            return collision;
        }
    }
    ADD_FAILURE() << "no two runs fell into the same second";
    return std::nullopt;
}

} // namespace suitetest
