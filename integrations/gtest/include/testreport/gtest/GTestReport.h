// GoogleTest programs write this library's HTML report: the listener and the one call that
// installs it. Compiled into the application against the application's own GoogleTest
// (1.12 or newer).
#pragma once

#include <gtest/gtest.h>

#include <testreport/TestSuiteLog.h>

#include <memory>
#include <mutex>
#include <string>

namespace testreport
{

// Where the reports of a program go and what they are called.
struct GTestReportOptions
{
    // The log name; the filter, the shard and the iteration are appended to it
    // ("name (Hub.*)", "name (shard 2 of 3)", "name #2").
    std::string logName;
    // The sub-path below the report folder.
    std::string subPath = "GoogleTest";
    // An optional folder level above the sub-path; empty for none.
    std::string folderName;
    // The APPLICATION row: "<program> (GoogleTest)".
    std::string applicationName;
    // The program's file name without extension: the TEST SUITE row, followed by the
    // filter in parentheses when one is given ("hub_tests (Hub.*)"). Empty: the log name.
    std::string programName;
    // Whether the JUnit file is written after the report, and where: empty beside it, else
    // a folder (which receives "<log file name>.xml") or the file's path.
    bool junit = false;
    std::string junitPath;
    // Whether a report (or a requested JUnit file) that could not be written ends the
    // program with exit code 1; off, the exit code stays GoogleTest's.
    bool required = false;
};

// Reads the report options of a program: the TESTREPORT, TESTREPORT_NAME, TESTREPORT_PATH
// TESTREPORT_FOLDER, TESTREPORT_JUNIT and TESTREPORT_REQUIRED environment variables, then
// the command line's --testreport[=0|1], --testreport_name=NAME, --testreport_path=SUBPATH,
// --testreport_folder=NAME, --testreport_junit[=PATH] (the JUnit file beside the report,
// or in the folder or file PATH) and --testreport_required[=0|1], which win and are
// removed from argv. Defaults: off, the program's file name without extension,
// "GoogleTest", no folder, not required. Returns whether the report is on.
bool ReadGTestReportOptions(int* argc, char** argv, GTestReportOptions& options);

// Reads the options as above and, when the report is on, appends a GTestReportListener to
// GoogleTest's listeners. Call it in main, before or after InitGoogleTest.
void InstallGTestReport(int* argc, char** argv);

// Records a GoogleTest run as one suite log per iteration, flushed message by message, and
// writes its report when the iteration ends:
// - a section per test suite that has something to show: its set-up failures (ABORT lines)
//   and properties; tear-down failures and properties go into a section
//   "<suite> (tear-down)" after its tests, and global environment failures into
//   "Global set-up" / "Global tear-down";
// - an actual test per test, "Suite.Name" plus its parameter or type, each failure a FAIL
//   line "file:line: message", SUCCEED() and RecordProperty INFO lines;
// - a test GoogleTest skipped (GTEST_SKIP in the body or the fixture's SetUp) is an actual
//   test with the skipped verdict, its reason GoogleTest's skip message; its messages
//   stay as they are;
// - each test's record has GoogleTest's elapsed time and, for the JUnit file, GoogleTest's
//   own identity: the test suite ("Buffer/0", "Hub/Port") and the test ("VoltageInRange/1");
// - program-level properties become metadata items.
// A failure of the listener itself (no Documents folder, a full disk) prints one line on
// stderr and ends the report; a JUnit file that cannot be written prints one line too. The
// tests run on and GoogleTest's result stays as it is, unless the report is required:
// then, after GoogleTest's program end, one more line says so and the program exits with
// code 1 (std::exit, from the listener).
class GTestReportListener : public ::testing::EmptyTestEventListener
{
public:
    explicit GTestReportListener(GTestReportOptions options);
    ~GTestReportListener() override;
    GTestReportListener(const GTestReportListener&) = delete;
    GTestReportListener& operator=(const GTestReportListener&) = delete;

    void OnTestProgramStart(const ::testing::UnitTest& unitTest) override;
    void OnTestIterationStart(const ::testing::UnitTest& unitTest, int iteration) override;
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest& unitTest) override;
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unitTest) override;
    void OnTestSuiteStart(const ::testing::TestSuite& testSuite) override;
    void OnTestStart(const ::testing::TestInfo& testInfo) override;
    void OnTestPartResult(const ::testing::TestPartResult& result) override;
    void OnTestEnd(const ::testing::TestInfo& testInfo) override;
    void OnTestSuiteEnd(const ::testing::TestSuite& testSuite) override;
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest& unitTest) override;
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& unitTest) override;
    void OnTestIterationEnd(const ::testing::UnitTest& unitTest, int iteration) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override;

private:
    // What the run is doing, which decides where a test part result goes.
    enum class Phase
    {
        Idle,
        GlobalSetUp,
        Suite,
        Test,
        GlobalTearDown
    };
    // What the current record of the suite log is.
    enum class Record
    {
        None,
        GlobalSetUp,
        SuiteSection,
        Test,
        SuiteTearDown,
        GlobalTearDown
    };

    template <typename Action>
    void Guarded(Action action) noexcept;
    void Fail(const char* reason) noexcept;
    void PrintError(const char* lead, const char* reason) noexcept;
    void WriteJUnitFile() noexcept;
    void JUnitFailed(const char* reason) noexcept;

    void BeginRecord(Record kind, const std::string& name, bool actualTest);
    void EnsureSection(Record kind, const std::string& name);
    void EnsureSuiteSection(const std::string& suiteName);
    std::string SuiteName() const;
    void CloseCurrent();
    void WriteLine(TEST_STATUS status, const std::string& text);
    void WriteSuiteProperties(const ::testing::TestSuite& testSuite);
    std::string IterationLogName(int iteration) const;

    GTestReportOptions m_Options;
    std::mutex m_Lock;
    std::unique_ptr<CTestSuiteLog> m_Suite;
    Phase m_Phase = Phase::Idle;
    Record m_Current = Record::None;
    bool m_TestsStarted = false;
    // Whether a test of the current test suite has started: what the suite writes goes
    // before its tests until then, into its tear-down section after.
    bool m_SuiteTestsStarted = false;
    const ::testing::TestSuite* m_TestSuite = nullptr;
    int m_SuitePropertiesWritten = 0;
    bool m_UsedLibrary = false;
    bool m_Inactive = false;
    // Whether a report or a requested JUnit file of this program could not be written.
    bool m_OutputMissing = false;
};

} // namespace testreport
