// Report failures that only POSIX can force for real: a fragment that cannot be read because it
// is a directory, and a report whose very last write fails at a file-size limit.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ios>
#include <optional>
#include <string>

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

TEST_F(SuiteReportFailure, FragmentThatIsADirectoryFailsTheReadAndCutsTheReport)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    const fs::path fragment = TempDirectory(*suite) / "Test.2.html";
    ASSERT_TRUE(fs::remove(fragment));
    ASSERT_TRUE(fs::create_directory(fragment));

    ClockWindow window;
    EXPECT_THROW(suite->CreateReportFile(), std::ios_base::failure);
    window.Close();

    HeadFields fields;
    fields.application = "App";
    fields.logFileName = suite->GetLogFileName();
    fields.testCount = 3;
    fields.metaEntries = {MetaEntry("Log-Name", fields.logFileName + ".html"),
                          MetaEntry("Test-Count", "3")};
    ExpectRunFile(ReportPath(*suite),
                  ExpectedHead(fields) + PassedHeader(1, "T1") + "<DIV class='test-details'>\n" +
                      InfoLine("message 1") + "</DIV>\n" + PassedHeader(2, "T2") +
                      "<DIV class='test-details'>\n",
                  window);
}

// Every report of the suite grows by the same two META lines, so the size of the third report
// is known from the first two. A limit one byte below it lets every write but the last
// through; the last one, the flush at the end, must be reported.
TEST_F(SuiteReportFailure, FailureOfTheLastWriteOfTheReportIsReported)
{
    auto suite = m_Site.Make();
    AddThreeTests(*suite);
    ASSERT_TRUE(suite->CreateReportFile());
    const auto first = fs::file_size(ReportPath(*suite));
    ASSERT_TRUE(suite->CreateReportFile());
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
    EXPECT_EQ(third - 1, fs::file_size(ReportPath(*suite)));

    // Without the limit the same report is whole again, and exactly as long as foreseen.
    ASSERT_TRUE(suite->CreateReportFile());
    EXPECT_EQ(third + (second - first), fs::file_size(ReportPath(*suite)));
}
