// Where a suite log puts its files on Windows: below the real Documents folder, every
// level joined with a backslash, and a rooted sub-path in place of everything before it.
#include "windows/WindowsTestHelpers.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <string>

using testsupport::DocumentsSandbox;
using testsupport::TempDir;
using windowstest::Narrow;
using windowstest::PathOf;

namespace
{

// The clean-up is static and needs no suite object. It runs before each test body and again once
// the body's local suites are destroyed, so tests do not depend on their order.
class WindowsLayout : public ::testing::Test
{
protected:
    void SetUp() override { CTestSuiteLog::TestSuiteLogCleanup(); }
    void TearDown() override { CTestSuiteLog::TestSuiteLogCleanup(); }
};

} // namespace

TEST_F(WindowsLayout, LevelsAreJoinedWithBackslashesBelowTheDocumentsFolder)
{
    DocumentsSandbox sandbox;
    HRESULT status = S_OK;
    // The expected paths below are built from the sandbox's folder, so it must be the one the
    // system reports as Documents.
    EXPECT_EQ(sandbox.documents(), testsupport::KnownDocumentsFolder(status));

    // The asterisk is not allowed in a Windows file name and must come out as a hyphen, "Lab*x"
    // giving "Lab-x". The backslashes in the sub-path must stay, as they separate levels.
    const std::string folderName = "Lab*" + sandbox.uniqueSubPath();
    const std::string subPath = sandbox.uniqueSubPath() + "\\Hub\\Power";
    CTestSuiteLog suite("Hub: Power/Reset", subPath.c_str(), folderName.c_str(), true, "App");
    const std::string stamp = suite.GetLogFileNameDateStamp();

    const std::string logDirectory = Narrow(sandbox.documents()) +
                                     "\\Ombrel Test Suite\\ZK Reports\\Lab-" +
                                     sandbox.uniqueSubPath() + "\\" + subPath + "\\" + stamp;
    EXPECT_EQ(std::string(suite.GetLogDirectoryName()), logDirectory);
    // The stem is compared as UTF-8 and the log directory in its narrow form. The two spellings
    // can differ when the Documents path holds non-ASCII characters.
    EXPECT_EQ(std::string(CTestSuiteLog::GetStemDirectory()),
              testsupport::Utf8(sandbox.documents().native()) + "\\Ombrel Test Suite\\ZK Reports");
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(logDirectory + "\\temp")));

    suite.AddTestLog("T");
    // The file is named by the record's number, 1 for the first, and not by its title "T".
    EXPECT_EQ(std::string(suite.CurrentTestLog()->TestFileName()),
              logDirectory + "\\temp\\Test.1.html");
    suite.CurrentTestLog()->Close();

    suite.CreateReportFile();
    // In the report's name the colon and the slash each become a hyphen while the space stays:
    // "Hub: Power/Reset" gives "Hub- Power-Reset".
    EXPECT_TRUE(std::filesystem::is_regular_file(
        PathOf(logDirectory + "\\Hub- Power-Reset - " + stamp + ".html")));
    suite.AttemptDeleteTempFiles();
    EXPECT_FALSE(std::filesystem::exists(PathOf(logDirectory + "\\temp")));
}

TEST_F(WindowsLayout, RootedSubPathReplacesEverythingBeforeIt)
{
    TempDir temp;
    const std::string absolute = Narrow(temp.path()) + "\\Rooted";
    // Stored by value, so the path outlives the temporary sandbox, which is destroyed at the end
    // of this statement.
    const std::filesystem::path documents = DocumentsSandbox().documents();
    const std::string drive = Narrow(documents.root_name());
    // Leaves out the root name but keeps the leading backslash: C:\Temp\a gives
    // \Temp\a\DriveRelative. The expected directory puts the Documents folder's drive back in
    // front.
    const std::string driveRelative =
        Narrow(temp.path().root_directory() / temp.path().relative_path()) + "\\DriveRelative";
    const struct
    {
        const char* what;
        std::string subPath;
        std::string logDirectoryStart;
    } cases[] = {
        {"absolute path", absolute, absolute},
        {"path from the drive's root", driveRelative, drive + driveRelative},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A path without a drive lands on the Documents drive. If the temporary folder were on
        // another one, the suite would create its directories outside it, so the test stops before
        // constructing the suite.
        ASSERT_EQ(temp.path().root_name(), documents.root_name());
        // The folder name "Ignored" must not show up in the result: only the date stamp follows
        // the rooted sub-path.
        CTestSuiteLog suite("Log", c.subPath.c_str(), "Ignored", true, nullptr);
        const std::string logDirectory =
            c.logDirectoryStart + "\\" + suite.GetLogFileNameDateStamp();
        EXPECT_EQ(std::string(suite.GetLogDirectoryName()), logDirectory);
        EXPECT_TRUE(std::filesystem::is_directory(PathOf(logDirectory + "\\temp")));
        // The stem directory still comes from the Documents folder.
        EXPECT_EQ(std::string(CTestSuiteLog::GetStemDirectory()),
                  testsupport::Utf8((documents / "Ombrel Test Suite" / "ZK Reports").native()));
        suite.AttemptDeleteTempFiles();
    }
}
