// The run's names on disk: a fragment's file name read back to its position, and the report
// and JUnit paths that a suite log gives out naming the very files it writes.
#include "suitelog/RunLayout.h"
#include "suitelog/ReportExpectations.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace layout = testreport::layout;
using namespace suitetest;

TEST(RunLayout, FragmentPositionReadsBackExactlyTheNamesOfFragments)
{
    struct Case
    {
        std::string name;
        std::optional<std::uint64_t> position;
    };
    const Case cases[] = {
        // The names AddTestLog gives.
        {"Test.1.html", 1},
        {"Test.9.html", 9},
        {"Test.10.html", 10},
        {"Test.4096.html", 4096},
        {"Test.18446744073709551615.html", std::numeric_limits<std::uint64_t>::max()},
        // No record has position 0, or a number that does not fit.
        {"Test.0.html", std::nullopt},
        {"Test.18446744073709551616.html", std::nullopt},
        // Digits only, as FragmentFileName writes them.
        {"Test.01.html", std::nullopt},
        {"Test.00.html", std::nullopt},
        {"Test.+1.html", std::nullopt},
        {"Test.-1.html", std::nullopt},
        {"Test. 1.html", std::nullopt},
        {"Test.1 .html", std::nullopt},
        {"Test.1a.html", std::nullopt},
        {"Test.0x1.html", std::nullopt},
        {"Test.1.5.html", std::nullopt},
        {std::string("Test.1\0.html", 12), std::nullopt},
        // The prefix and the extension exactly, with nothing around them.
        {"Test..html", std::nullopt},
        {"Test.html", std::nullopt},
        {"", std::nullopt},
        {"test.1.html", std::nullopt},
        {"Test.1.HTML", std::nullopt},
        {"Test.1.htm", std::nullopt},
        {"Test.1.html.bak", std::nullopt},
        {"Test.1.html ", std::nullopt},
        {" Test.1.html", std::nullopt},
        {"xTest.1.html", std::nullopt},
        {"Test1.html", std::nullopt},
        {"temp/Test.1.html", std::nullopt},
        // The run's other files in the temporary directory.
        {"Recovered.1.html", std::nullopt},
        {"Recovered.end.html", std::nullopt},
        {"run.journal", std::nullopt},
        {"run.lock", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.position, layout::FragmentPosition(c.name));
    }
}

TEST(RunLayout, EveryFragmentFileNameReadsBackToItsPosition)
{
    for (std::uint64_t position = 1; position <= 2000; ++position)
        EXPECT_EQ(position, layout::FragmentPosition(layout::FragmentFileName(position)));
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(max, layout::FragmentPosition(layout::FragmentFileName(max)));
    EXPECT_EQ(std::nullopt, layout::FragmentPosition(layout::RecoveryWorkFileName("1")));
}

TEST(RunLayout, ReportAndJUnitPathsNameTheFilesTheSuiteWrites)
{
    struct Case
    {
        const char* logName;
        std::string levels; // below the sandbox's sub-path
    };
    const Case cases[] = {
        {"Layout", ""},
        {"Hub: Power/Reset", "\\bench\\rack 2"},
        {"Bob's R&D <run>", "\\a\\b\\c"},
    };
    const char separator = static_cast<char>(fs::path::preferred_separator);
    SuiteSite site;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logName);
        const std::string subPath = site.NextSubPath() + c.levels;
        CTestSuiteLog suite(c.logName, subPath.c_str(), nullptr, true, "App");
        const std::string directory = suite.GetLogDirectoryName();
        const std::string logFileName = suite.GetLogFileName();
        const std::string reportPath{std::string_view(suite.GetReportFilePath())};
        const std::string junitPath{std::string_view(suite.GetJUnitFilePath())};
        EXPECT_EQ(directory + separator + logFileName + ".html", reportPath);
        EXPECT_EQ(directory + separator + logFileName + ".xml", junitPath);
        // The paths are known before the files exist.
        EXPECT_FALSE(fs::exists(reportPath));
        EXPECT_FALSE(fs::exists(junitPath));

        AddThreeTests(suite);
        ASSERT_TRUE(suite.CreateReportFile());
        EXPECT_EQ(junitPath, std::string_view(suite.CreateJUnitFile()));

        std::vector<std::string> written;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        {
            if (entry.is_regular_file())
                written.push_back(entry.path().string());
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ((std::vector<std::string>{reportPath, junitPath}), written);
        EXPECT_EQ(reportPath, std::string_view(suite.GetReportFilePath()));
        EXPECT_EQ(junitPath, std::string_view(suite.GetJUnitFilePath()));
    }
}
