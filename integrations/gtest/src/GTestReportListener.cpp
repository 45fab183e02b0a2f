// The GoogleTest listener: one suite log per iteration, one record per test suite, test
// and global phase, written as GoogleTest reports each event.
#include <testreport/gtest/GTestReport.h>

#include <testreport/FailureReason.h>
#include <testreport/OperatingSystem.h>
#include <testreport/SwitchNotices.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace testreport
{
namespace
{

ZkTimePoint FromMilliseconds(::testing::internal::TimeInMillis milliseconds)
{
    return ZkTimePoint(
        std::chrono::duration_cast<ZkTimePoint::duration>(std::chrono::milliseconds(milliseconds)));
}

// "Suite.Name", with the parameter of a value-parameterized test or the type of a typed
// test in GoogleTest's own words.
std::string TestDisplayName(const ::testing::TestInfo& info)
{
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    if (const char* value = info.value_param())
        name += std::string(" (GetParam() = ") + value + ")";
    else if (const char* type = info.type_param())
        name += std::string(" (TypeParam = ") + type + ")";
    return name;
}

// "file:line: message", as compilers write a diagnostic; without a file only the message.
std::string PartText(const ::testing::TestPartResult& part)
{
    std::string message = part.message();
    if (part.skipped() && message.empty())
        message = "Skipped";
    const char* file = part.file_name();
    if (!file)
        return message;
    if (part.line_number() < 0)
        return std::string(file) + ": " + message;
    return std::string(file) + ":" + std::to_string(part.line_number()) + ": " + message;
}

// Why GoogleTest skipped the test: the message of its first skip, empty when it gave none.
std::string SkipMessage(const ::testing::TestResult& result)
{
    for (int i = 0; i < result.total_part_count(); ++i)
    {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped())
            return part.summary();
    }
    return std::string();
}

std::string PropertyText(const ::testing::TestProperty& property)
{
    return std::string(property.key()) + " = " + property.value();
}

// GoogleTest shards only when both variables are set and valid; so does the log name.
bool ShardOfRun(int& index, int& total)
{
    const char* totalText = std::getenv("GTEST_TOTAL_SHARDS");
    const char* indexText = std::getenv("GTEST_SHARD_INDEX");
    if (!totalText || !indexText)
        return false;
    char* end = nullptr;
    total = static_cast<int>(std::strtol(totalText, &end, 10));
    if (end == totalText || *end != '\0')
        return false;
    index = static_cast<int>(std::strtol(indexText, &end, 10));
    if (end == indexText || *end != '\0')
        return false;
    return total > 1 && index >= 0 && index < total;
}

// ": " + the system's reason and " (" + the file's path + ")" that the library nested in
// the failure being handled; empty when it holds none.
std::string NestedReason() noexcept
{
    try
    {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    }
    catch (const std::exception& failure)
    {
        return testreport::FailureReason(failure);
    }
    catch (...)
    {
    }
    return {};
}

// One line on stderr for each value of a switch that the library could not read (each is
// handed out once per process).
void PrintSwitchNotices() noexcept
{
    try
    {
        for (const std::string& notice : TakeSwitchNotices())
            std::fprintf(stderr, "testreport: %s\n", notice.c_str());
        std::fflush(stderr);
    }
    catch (...)
    {
    }
}

// The report file as CreateReportFile writes it.
std::string ReportPath(const CTestSuiteLog& suite)
{
    return std::string(std::string_view(suite.GetReportFilePath()));
}

} // namespace

GTestReportListener::GTestReportListener(GTestReportOptions options) : m_Options(std::move(options))
{
}

// A suite log still held here belongs to a run that never reached its end: the program
// called exit() during a test, or this is a death test's child, forked with the parent's
// records, that calls exit(). Destroying it would close, and so touch, records that are
// not this process's to finish; like a crash, it leaves every flushed line on disk.
GTestReportListener::~GTestReportListener()
{
    static_cast<void>(m_Suite.release());
}

template <typename Action>
void GTestReportListener::Guarded(Action action) noexcept
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Inactive || !m_Suite)
        return;
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        Fail(error.what());
    }
    catch (...)
    {
        Fail("unknown error");
    }
}

// The report of this program ends here; the fragments written so far stay on disk.
void GTestReportListener::Fail(const char* reason) noexcept
{
    m_Inactive = true;
    m_OutputMissing = true;
    m_Suite.reset();
    PrintError("testreport: no report for this run: ", reason);
}

// One line on stderr: `lead` and the reason, its line ends made spaces.
void GTestReportListener::PrintError(const char* lead, const char* reason) noexcept
{
    try
    {
        std::string line = (reason ? reason : "unknown error") + NestedReason();
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(stderr, "%s%s\n", lead, line.c_str());
        std::fflush(stderr);
    }
    catch (...)
    {
        std::string_view text(lead);
        if (text.size() >= 2 && text.substr(text.size() - 2) == ": ")
            text.remove_suffix(2);
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void GTestReportListener::CloseCurrent()
{
    if (CTestLog* current = m_Suite->CurrentTestLog())
        current->Close();
}

void GTestReportListener::BeginRecord(Record kind, const std::string& name, bool actualTest)
{
    CloseCurrent();
    m_Current = Record::None;
    m_Suite->AddTestLog(name.c_str());
    CTestLog& record = *m_Suite->CurrentTestLog();
    record.IsActualTest(actualTest);
    record.GenerateTempHeader();
    m_Current = kind;
}

void GTestReportListener::EnsureSection(Record kind, const std::string& name)
{
    if (m_Current != kind)
        BeginRecord(kind, name, false);
}

// The section of the current test suite, made when the suite first has something to show:
// before its first test its own, after it the tear-down section.
void GTestReportListener::EnsureSuiteSection(const std::string& suiteName)
{
    if (m_SuiteTestsStarted)
        EnsureSection(Record::SuiteTearDown, suiteName + " (tear-down)");
    else
        EnsureSection(Record::SuiteSection, suiteName);
}

// The program, and the filter when one selects the tests.
std::string GTestReportListener::SuiteName() const
{
    std::string name = m_Options.programName.empty() ? m_Options.logName : m_Options.programName;
    const std::string filter = GTEST_FLAG_GET(filter);
    if (!filter.empty() && filter != "*")
        name += " (" + filter + ")";
    return name;
}

void GTestReportListener::WriteLine(TEST_STATUS status, const std::string& text)
{
    CTestLog& record = *m_Suite->CurrentTestLog();
    record.Write(status, text.c_str());
    switch (status)
    {
    case TS_FAIL:
        record.IncrFailures();
        break;
    case TS_ABORT:
        record.IncrAborts();
        break;
    default:
        record.IncrInfo();
        break;
    }
}

// Suite-level properties come from SetUpTestSuite (written before the first test) or
// TearDownTestSuite (written after the last); each is written once.
void GTestReportListener::WriteSuiteProperties(const ::testing::TestSuite& testSuite)
{
    const ::testing::TestResult& result = testSuite.ad_hoc_test_result();
    for (; m_SuitePropertiesWritten < result.test_property_count(); ++m_SuitePropertiesWritten)
    {
        EnsureSuiteSection(testSuite.name());
        WriteLine(TS_INFO, PropertyText(result.GetTestProperty(m_SuitePropertiesWritten)));
    }
}

std::string GTestReportListener::IterationLogName(int iteration) const
{
    std::string name = m_Options.logName;
    // The processes of one program that ctest starts side by side (gtest_discover_tests
    // gives each its test as the filter) tell their reports apart by it.
    const std::string filter = GTEST_FLAG_GET(filter);
    if (!filter.empty() && filter != "*")
        name += " (" + filter + ")";
    int index = 0;
    int total = 0;
    if (ShardOfRun(index, total))
        name += " (shard " + std::to_string(index + 1) + " of " + std::to_string(total) + ")";
    // Iterations start within the same second: each gets a name of its own.
    if (iteration > 0)
        name += " #" + std::to_string(iteration + 1);
    return name;
}

void GTestReportListener::OnTestProgramStart(const ::testing::UnitTest&)
{
    // GoogleTest keeps events from a death test's child; this makes sure of it for a child
    // started afresh (the "threadsafe" style and Windows).
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        m_Inactive = true;
}

void GTestReportListener::OnTestIterationStart(const ::testing::UnitTest& unitTest, int iteration)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Inactive)
        return;
    try
    {
        const std::string logName = IterationLogName(iteration);
        m_UsedLibrary = true;
        m_Suite = std::make_unique<CTestSuiteLog>(
            logName.c_str(), m_Options.subPath.c_str(),
            m_Options.folderName.empty() ? nullptr : m_Options.folderName.c_str(),
            unitTest.test_to_run_count() > 0, m_Options.applicationName.c_str());
        m_Suite->SetSuiteName(SuiteName().c_str());
        m_Suite->SetOSVersion(OperatingSystemText().c_str());
        m_Phase = Phase::Idle;
        m_Current = Record::None;
        m_TestsStarted = false;
    }
    catch (const std::exception& error)
    {
        Fail(error.what());
    }
    catch (...)
    {
        Fail("unknown error");
    }
    PrintSwitchNotices();
}

void GTestReportListener::OnEnvironmentsSetUpStart(const ::testing::UnitTest&)
{
    Guarded([&] { m_Phase = Phase::GlobalSetUp; });
}

void GTestReportListener::OnEnvironmentsSetUpEnd(const ::testing::UnitTest&)
{
    Guarded([&] { m_Phase = Phase::Idle; });
}

void GTestReportListener::OnTestSuiteStart(const ::testing::TestSuite& testSuite)
{
    Guarded(
        [&]
        {
            m_Phase = Phase::Suite;
            m_TestsStarted = true;
            m_TestSuite = &testSuite;
            m_SuitePropertiesWritten = 0;
            m_SuiteTestsStarted = false;
            m_Current = Record::None;
        });
}

void GTestReportListener::OnTestStart(const ::testing::TestInfo& testInfo)
{
    Guarded(
        [&]
        {
            if (m_TestSuite && !m_SuiteTestsStarted)
                WriteSuiteProperties(*m_TestSuite);
            m_SuiteTestsStarted = true;
            BeginRecord(Record::Test, TestDisplayName(testInfo), true);
            m_Phase = Phase::Test;
        });
}

void GTestReportListener::OnTestPartResult(const ::testing::TestPartResult& result)
{
    Guarded(
        [&]
        {
            const bool failed = result.failed();
            const std::string text = PartText(result);
            switch (m_Phase)
            {
            case Phase::Test:
                if (failed)
                {
                    WriteLine(TS_FAIL, text);
                    m_Suite->CurrentTestLog()->TestStatus(TS_FAIL);
                    return;
                }
                WriteLine(TS_INFO, text);
                return;
            case Phase::Suite:
                EnsureSuiteSection(m_TestSuite ? m_TestSuite->name() : "");
                break;
            case Phase::GlobalTearDown:
                EnsureSection(Record::GlobalTearDown, "Global tear-down");
                break;
            case Phase::GlobalSetUp:
            case Phase::Idle:
                if (m_Phase == Phase::Idle && m_TestsStarted)
                    EnsureSection(Record::GlobalTearDown, "Global tear-down");
                else
                    EnsureSection(Record::GlobalSetUp, "Global set-up");
                break;
            }
            WriteLine(failed ? TS_ABORT : TS_INFO, text);
        });
}

void GTestReportListener::OnTestEnd(const ::testing::TestInfo& testInfo)
{
    Guarded(
        [&]
        {
            CTestLog& record = *m_Suite->CurrentTestLog();
            const ::testing::TestResult& result = *testInfo.result();
            for (int i = 0; i < result.test_property_count(); ++i)
                WriteLine(TS_INFO, PropertyText(result.GetTestProperty(i)));
            record.StartTime(FromMilliseconds(result.start_timestamp()));
            record.StopTime(FromMilliseconds(result.start_timestamp() + result.elapsed_time()));
            record.ElapsedTime(std::chrono::milliseconds(result.elapsed_time()));
            record.JUnitIdentity(testInfo.test_suite_name(), testInfo.name());
            // GoogleTest's skipped test (GTEST_SKIP in the body or the fixture's SetUp, no
            // failure) has the skipped verdict; a failure before or after the skip wins.
            if (result.Skipped())
            {
                std::string reason = SkipMessage(result);
                // A test skipped because its suite's SetUpTestSuite skipped has that reason.
                if (reason.empty() && m_TestSuite)
                    reason = SkipMessage(m_TestSuite->ad_hoc_test_result());
                record.Skip(reason.empty() ? nullptr : reason.c_str());
            }
            record.TestStatus(result.Failed() ? TS_FAIL : TS_PASS);
            record.Close();
            m_Phase = Phase::Suite;
        });
}

void GTestReportListener::OnTestSuiteEnd(const ::testing::TestSuite& testSuite)
{
    Guarded(
        [&]
        {
            WriteSuiteProperties(testSuite);
            CloseCurrent();
            m_TestSuite = nullptr;
            m_Phase = Phase::Idle;
        });
}

void GTestReportListener::OnEnvironmentsTearDownStart(const ::testing::UnitTest&)
{
    Guarded([&] { m_Phase = Phase::GlobalTearDown; });
}

void GTestReportListener::OnEnvironmentsTearDownEnd(const ::testing::UnitTest&)
{
    Guarded([&] { m_Phase = Phase::Idle; });
}

void GTestReportListener::OnTestIterationEnd(const ::testing::UnitTest& unitTest, int)
{
    Guarded(
        [&]
        {
            CloseCurrent();
            const ::testing::TestResult& program = unitTest.ad_hoc_test_result();
            for (int i = 0; i < program.test_property_count(); ++i)
            {
                const ::testing::TestProperty& property = program.GetTestProperty(i);
                m_Suite->AddMeta(property.key(), property.value());
            }
            m_Suite->CreateReportFile();
            std::printf("[ REPORT   ] %s\n", ReportPath(*m_Suite).c_str());
            std::fflush(stdout);
            if (const char* error = m_Suite->JUnitFileError())
                JUnitFailed(error);
            if (m_Options.junit)
                WriteJUnitFile();
            // The fragments are the only copy of the messages until the report and the
            // JUnit file, which reads them too, exist.
            m_Suite->AttemptDeleteTempFiles();
            m_Suite.reset();
        });
    PrintSwitchNotices();
}

// The JUnit file is an extra beside the report: a failure to write it costs one line on
// stderr, and the report stands.
void GTestReportListener::WriteJUnitFile() noexcept
{
    try
    {
        const CSafeString junit = m_Suite->CreateJUnitFile(m_Options.junitPath.c_str());
        std::printf("[ JUNIT    ] %s\n", junit.get());
        std::fflush(stdout);
    }
    catch (const std::exception& error)
    {
        JUnitFailed(error.what());
    }
    catch (...)
    {
        JUnitFailed("unknown error");
    }
}

void GTestReportListener::JUnitFailed(const char* reason) noexcept
{
    m_OutputMissing = true;
    PrintError("testreport: no JUnit file for this run: ", reason);
}

void GTestReportListener::OnTestProgramEnd(const ::testing::UnitTest&)
{
    bool exitFailed = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Suite.reset();
        if (m_UsedLibrary)
            CTestSuiteLog::TestSuiteLogCleanup();
        m_UsedLibrary = false;
        exitFailed = m_Options.required && m_OutputMissing;
    }
    // A required report that is missing fails the program as GoogleTest fails it for an
    // XML file it cannot write: it ends here, with GoogleTest's output complete.
    if (exitFailed)
    {
        std::fputs("testreport: the report is required and was not written: exit code 1\n", stderr);
        std::fflush(stderr);
        std::exit(EXIT_FAILURE);
    }
}

} // namespace testreport
