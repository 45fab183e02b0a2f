// POSIX specifics of the suite log: the workstation and operator rows, the exact message of a
// refused second run, and the fragment files being closed by the destruction.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SameSecondRun.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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

TEST(SuitePlatformNames, RefusedSecondRunNamesItsLogDirectoryAndSuccess)
{
    testsupport::DocumentsSandbox sandbox;
    bool collided = false;
    for (int attempt = 0; attempt < 20 && !collided; ++attempt)
    {
        // Non-ASCII bytes in the path reach the message unchanged.
        const std::string subPath = sandbox.uniqueSubPath() +
                                    "\\Pr\xC3\xBC"
                                    "fung " +
                                    std::to_string(attempt);
        CTestSuiteLog first("Twice", subPath.c_str(),
                            "Gr\xC3\xBC\xC3\x9F"
                            "e",
                            true, nullptr);
        try
        {
            CTestSuiteLog second("Twice", subPath.c_str(),
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e",
                                 true, nullptr);
        }
        catch (const CZKRunTimeException& error)
        {
            collided = true;
            EXPECT_EQ(std::string("Error creating temporary log directory: ") +
                          first.GetLogDirectoryName() + ".\nError code: 0 (" + std::strerror(0) +
                          ")",
                      error.what());
        }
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

TEST(SuitePlatformNames, RunThatWouldOverwriteAnEarlierReportFailsWithEexist)
{
    testsupport::DocumentsSandbox sandbox;
    const auto collision = RunTwiceInOneSecond(sandbox.uniqueSubPath());
    ASSERT_TRUE(collision.has_value());
    EXPECT_EQ("Error creating temporary log directory: " + collision->logDirectory +
                  ".\nError code: " + std::to_string(EEXIST) + " (" + std::strerror(EEXIST) + ")",
              collision->message);
}
