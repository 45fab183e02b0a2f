// POSIX specifics of the suite log: the workstation and operator rows, the names of a second
// run of the same second, the exact message when every number is taken, and the fragment
// files being closed by the destruction.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace suitetest;

namespace
{

std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

TEST(SuitePlatformNames, WorkstationIsTheShortHostNameAndOperatorTheLoginName)
{
    char host[256] = {};
    ASSERT_EQ(0, ::gethostname(host, sizeof host - 1));
    const std::string hostName = host;
    const passwd* entry = ::getpwuid(::geteuid());
    const std::string login = entry && entry->pw_name ? entry->pw_name : "";

    SuiteSite site;
    auto suite = site.Make();
    const std::string head = TestSuiteLogInspector::ReportHead(*suite);
    const std::vector<std::string> lines = testsupport::SplitLines(head);
    ASSERT_GT(lines.size(), 89u);
    EXPECT_EQ(SummaryRow("WORKSTATION", hostName.size() <= 15 ? hostName : ""), lines[86] + "\n");
    EXPECT_EQ(SummaryRow("OPERATOR", login.size() <= 50 ? login : ""), lines[89] + "\n");
}

// A second live run of the same second and names, on a path with non-ASCII bytes, takes
// "temp (2)" beside the first run's "temp".
TEST(SuitePlatformNames, SecondLiveRunOfTheSameSecondTakesTempTwo)
{
    testsupport::DocumentsSandbox sandbox;
    bool collided = false;
    for (int attempt = 0; attempt < 20 && !collided; ++attempt)
    {
        const std::string subPath = sandbox.uniqueSubPath() +
                                    "\\Pr\xC3\xBC"
                                    "fung " +
                                    std::to_string(attempt);
        CTestSuiteLog first("Twice", subPath.c_str(),
                            "Gr\xC3\xBC\xC3\x9F"
                            "e",
                            true, nullptr);
        CTestSuiteLog second("Twice", subPath.c_str(),
                             "Gr\xC3\xBC\xC3\x9F"
                             "e",
                             true, nullptr);
        if (std::string(first.GetLogFileNameDateStamp()) != second.GetLogFileNameDateStamp())
            continue;
        collided = true;
        EXPECT_STREQ(first.GetLogDirectoryName(), second.GetLogDirectoryName());
        EXPECT_EQ(std::string(first.GetLogDirectoryName()) + "/temp", first.GetTempDirectoryName());
        EXPECT_EQ(std::string(first.GetLogDirectoryName()) + "/temp (2)",
                  second.GetTempDirectoryName());
        EXPECT_EQ(std::string(first.GetLogFileName()) + " (2)", second.GetLogFileName());
    }
    fs::remove_all(sandbox.stem() / "Gr\xC3\xBC\xC3\x9F"
                                    "e");
    EXPECT_TRUE(collided);
}

TEST(SuitePlatformNames, DestructionClosesEveryFragmentFile)
{
    SuiteSite site;
    const std::size_t beforeSuite = OpenDescriptorCount();
    {
        auto suite = site.Make();
        // The suite itself holds its journal and its lock.
        const std::size_t before = OpenDescriptorCount();
        for (int i = 0; i < 40; ++i)
            suite->AddTestLog("Open");
        EXPECT_EQ(before + 40, OpenDescriptorCount());
        TestSuiteLogInspector::Record(*suite, 3).Close();
    }
    EXPECT_EQ(beforeSuite, OpenDescriptorCount());
}

// A run that finds "temp" and every "temp (k)" taken gives up with EEXIST, naming the log
// directory. The numbered folders are made while the first run holds "temp"; retried until
// the second run falls into the first one's second.
TEST(SuitePlatformNames, RunFindingEveryNumberTakenFailsWithEexist)
{
    testsupport::DocumentsSandbox sandbox;
    const std::string subPath = sandbox.uniqueSubPath() + "\\full";
    const fs::path folder =
        fs::path(
            CTestSuiteLog("Full", subPath.c_str(), nullptr, true, nullptr).GetLogDirectoryName())
            .parent_path();
    // Every name of a second a few seconds ahead is taken beforehand; the run starts in it.
    bool collided = false;
    for (int attempt = 0; attempt < 3 && !collided; ++attempt)
    {
        const std::time_t start =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + 5;
        std::tm local{};
        ASSERT_NE(nullptr, ::localtime_r(&start, &local));
        char stamp[32];
        ASSERT_NE(0u, std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local));
        const fs::path logDirectory = folder / stamp;
        fs::create_directories(logDirectory / "temp");
        const std::string prefix = logDirectory.string() + "/temp (";
        for (int k = 2; k <= 10000; ++k)
            ::mkdir((prefix + std::to_string(k) + ")").c_str(), 0777);
        std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(start) +
                                      std::chrono::milliseconds(100));
        try
        {
            CTestSuiteLog second("Full", subPath.c_str(), nullptr, true, nullptr);
            EXPECT_NE(logDirectory.string(), std::string(second.GetLogDirectoryName()));
        }
        catch (const CZKRunTimeException& error)
        {
            collided = true;
            EXPECT_EQ("Error creating temporary log directory: " + logDirectory.string() +
                          ".\nError code: " + std::to_string(EEXIST) + " (" +
                          std::strerror(EEXIST) + ")",
                      error.what());
        }
    }
    EXPECT_TRUE(collided);
}
