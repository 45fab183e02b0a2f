// Report failures that only POSIX can force for real: a fragment that cannot be read because it
// is a directory, a report or JUnit file whose last write fails at a file-size limit, and a
// file or link at the report's new-file name.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace suitetest;

namespace
{

// Lowers the file-size limit for as long as it lives, with SIGXFSZ ignored so that a write
// beyond the limit fails with EFBIG instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit lowered = m_Old;
        lowered.rlim_cur = bytes;
        m_Set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_Set; }

private:
    rlimit m_Old{};
    void (*m_OldHandler)(int) = nullptr;
    bool m_Set = false;
};

class SuiteReportFailure : public ::testing::Test
{
protected:
    testsupport::EnvGuard m_Extended{"ZK_SHOW_EXTENDED_SUMMARY", std::nullopt};
    SuiteSite m_Site;
};

} // namespace

// A failed report leaves no file at the report's path (the run made none before) and no
// new file beside it.
TEST_F(SuiteReportFailure, FragmentThatIsADirectoryFailsTheReadAndLeavesNoReport)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    const fs::path fragment = TempDirectory(*suite) / "Test.2.html";
    ASSERT_TRUE(fs::remove(fragment));
    ASSERT_TRUE(fs::create_directory(fragment));

    EXPECT_THROW(suite->CreateReportFile(), std::ios_base::failure);
    EXPECT_EQ(std::vector<std::string>{"temp"}, LogDirectoryEntries(*suite));
}

// Every report of the suite grows by the same two META lines, so the size of the third report
// is known from the first two. A limit one byte below it lets every write but the last
// through; the last one, the flush at the end, must be reported, and the second report stays
// at the report's path, byte for byte.
TEST_F(SuiteReportFailure, FailureOfTheLastWriteOfTheReportIsReported)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    ASSERT_TRUE(suite->CreateReportFile());
    const auto first = fs::file_size(ReportPath(*suite));
    ASSERT_TRUE(suite->CreateReportFile());
    const std::string secondReport = testsupport::ReadFileBytes(ReportPath(*suite));
    const auto second = fs::file_size(ReportPath(*suite));
    ASSERT_GT(second, first);
    const auto third = second + (second - first);

    bool threw = false;
    {
        FileSizeLimit limit(third - 1);
        ASSERT_TRUE(limit.IsSet());
        try
        {
            suite->CreateReportFile();
        }
        catch (const std::ios_base::failure&)
        {
            threw = true;
        }
    }
    EXPECT_TRUE(threw) << "a report cut one byte short was reported as written";
    EXPECT_EQ(secondReport, testsupport::ReadFileBytes(ReportPath(*suite)));
    EXPECT_EQ((std::vector<std::string>{ReportPath(*suite).filename().string(), "temp"}),
              LogDirectoryEntries(*suite));

    // Without the limit the same report is whole again, and exactly as long as foreseen.
    ASSERT_TRUE(suite->CreateReportFile());
    EXPECT_EQ(third + (second - first), fs::file_size(ReportPath(*suite)));
}

// What stands at the report's new-file name when a report starts (left by a run that died
// while writing it, or put there by someone else) is removed, never written through: the
// report is whole, the file a link points to keeps its bytes, and nothing is left beside.
TEST_F(SuiteReportFailure, ReportIsWrittenAsANewFileWhateverStandsAtItsNewFileName)
{
    struct Case
    {
        const char* what;
        bool link;
    };
    const Case cases[] = {{"a file left by a run that died", false},
                          {"a link to a file elsewhere", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto suite = m_Site.Make();
        AddThreeTests(*suite);
        const fs::path partial = ReportPath(*suite).string() + ".partial";
        const fs::path outside = fs::path(suite->GetLogDirectoryName()).parent_path() / "outside";
        std::ofstream(outside, std::ios::binary) << "outside\n";
        if (c.link)
            fs::create_symlink(outside, partial);
        else
            std::ofstream(partial, std::ios::binary) << "<HTML>cut";

        ASSERT_TRUE(suite->CreateReportFile());
        const std::string report = testsupport::ReadFileBytes(ReportPath(*suite));
        ASSERT_GT(report.size(), kReportTail.size());
        EXPECT_EQ(kReportTail, report.substr(report.size() - kReportTail.size()));
        EXPECT_EQ("outside\n", testsupport::ReadFileBytes(outside));
        EXPECT_EQ((std::vector<std::string>{ReportPath(*suite).filename().string(), "temp"}),
                  LogDirectoryEntries(*suite));
        fs::remove(outside);
    }
}

// A JUnit file that cannot be written whole leaves the one written before, byte for byte, and
// no new file beside it.
TEST_F(SuiteReportFailure, FailedJUnitFileLeavesTheOneBefore)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    const std::string path{std::string_view(suite->CreateJUnitFile())};
    const std::string before = testsupport::ReadFileBytes(path);
    suite->AddMeta("Note", std::string(4096, 'n').c_str());
    {
        FileSizeLimit limit(before.size() + 100);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_THROW(suite->CreateJUnitFile(), std::ios_base::failure);
    }
    EXPECT_EQ(before, testsupport::ReadFileBytes(path));
    EXPECT_EQ((std::vector<std::string>{fs::path(path).filename().string(), "temp"}),
              LogDirectoryEntries(*suite));
}
