// CTestLog: the record of one test or section, with its temporary fragment file.
#pragma once

#include <testreport/Export.h>
#include <testreport/TestStatus.h>

#include <baseutil/SafeString.h>
#include <baseutil/TimeFormat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

namespace testreport
{
struct SuiteLogAccess;
}

// One record is used by one thread at a time. Open, Close and Write of all records of the
// process are serialised by one process-wide lock, so records of different threads may
// write at the same time.
//
// Failures of the fragment file throw std::ios_base::failure (code std::io_errc::stream)
// and mark the record failed: from then on Write and GenerateTempHeader do nothing. Where
// the system gave a reason, std::rethrow_if_nested reaches it: a
// std::filesystem::filesystem_error with the system's code and the fragment's path.
//
// The open file belongs to the record that opened it and moves with it. A copy made while
// the file is open shares the handle but never closes it: its Close only lets go of it.
// Once the owner closes the file, every copy sees it closed.
//
// A moved-from record is a closed record with zero times, counters and flags as after
// construction, and absent texts.
class TESTREPORT_API CTestLog
{
public:
    CTestLog(const char* name, const char* path, int index);
    CTestLog(const CTestLog& other);
    CTestLog(CTestLog&& other) noexcept;
    CTestLog& operator=(const CTestLog& other);
    CTestLog& operator=(CTestLog&& other) noexcept;
    ~CTestLog();

    const char* TestName() const noexcept { return m_TestName.get(); }
    void TestName(const char* name);
    const char* TestFileName() const noexcept { return m_TestFileName.get(); }
    // The open file is not moved; the next Open uses the new path.
    void TestFileName(const char* path);
    const char* Anchor() const noexcept { return m_Anchor.get(); }

    void IncrAborts() noexcept { ++m_AbortCount; }
    void IncrFailures() noexcept { ++m_FailureCount; }
    void IncrWarnings() noexcept { ++m_WarningCount; }
    void IncrInfo() noexcept { ++m_InfoCount; }
    void IncrUnknowns() noexcept { ++m_UnknownCount; }
    std::uint32_t AbortCount() const noexcept { return m_AbortCount; }
    std::uint32_t FailureCount() const noexcept { return m_FailureCount; }
    std::uint32_t WarningCount() const noexcept { return m_WarningCount; }
    std::uint32_t InfoCount() const noexcept { return m_InfoCount; }
    std::uint32_t UnknownCount() const noexcept { return m_UnknownCount; }

    // Counters and both times back to zero; names, status, flags and the file stay.
    void Reset();

    // Times are stored in whole seconds, the fraction truncated.
    void StartTime(ZkTimePoint time);
    void StopTime(ZkTimePoint time);
    // The stored times; zero while unset.
    ZkTimePoint StartTime() const noexcept;
    ZkTimePoint StopTime() const noexcept;
    // Seconds from start to stop, as the low 32 bits of a signed difference.
    std::uint32_t GetTestDuration() const noexcept;
    // The test's duration to the microsecond, beside the whole-second times. Set here, it is
    // used as given (a negative one counts as zero). Unset, it is zero while either time is
    // unset or the stop is before the start; else it is measured with a monotonic clock
    // from the StartTime call to the StopTime call when both calls were given their own
    // moment (within two seconds of the wall clock) and the measurement lies within a second
    // of the whole seconds between the two times; else it is those whole seconds. Reset
    // unsets it with the times.
    void ElapsedTime(std::chrono::microseconds elapsed) noexcept;
    std::chrono::microseconds ElapsedTime() const noexcept;

    bool IsActualTest() const noexcept { return m_IsActualTest; }
    void IsActualTest(bool isActualTest) noexcept { m_IsActualTest = isActualTest; }
    TEST_STATUS TestStatus() const noexcept { return m_TestStatus; }
    void TestStatus(TEST_STATUS status) noexcept { m_TestStatus = status; }
    bool PointsToFailedTest() const noexcept { return m_PointsToFailedTest; }
    void PointsToFailedTest(bool points) noexcept { m_PointsToFailedTest = points; }
    bool IsAbortedByUser() const noexcept { return m_AbortedByUser; }
    void SetAbortedByUser() noexcept { m_AbortedByUser = true; }
    bool IsOpen() const noexcept;
    // False for a record rebuilt by recovery whose verdict the dead run's journal does not
    // hold; only recovery sets that.
    bool IsVerdictKnown() const noexcept { return !m_VerdictNotKnown; }

    // Marks the record skipped: the test was not run, for `reason` (null: none given). A
    // skipped actual test whose status passes is neither passed nor failed; a failing status
    // still makes it a failure. Reset leaves the mark.
    void Skip(const char* reason);
    bool IsSkipped() const noexcept { return m_Extras.skipped; }
    // The reason given to Skip; null when none was given.
    const char* SkipReason() const noexcept { return m_Extras.skipReason.get(); }

    // How a JUnit file names this case; a null text keeps that part's default (the suite's
    // name as classname, the record's name as name).
    void JUnitIdentity(const char* className, const char* caseName);
    const char* JUnitClassName() const noexcept { return m_Extras.junitClassName.get(); }
    const char* JUnitCaseName() const noexcept { return m_Extras.junitCaseName.get(); }

    // Opens the fragment file for appending (closing a handle still open first).
    void Open();
    // Closes the fragment file if it is open.
    void Close();
    // Appends one message line and flushes it. A null message writes an empty message;
    // a null style writes no style attribute.
    void Write(TEST_STATUS status, const char* message, const char* style = nullptr);
    // As the narrow form, after converting both texts to UTF-8.
    void Write(TEST_STATUS status, const wchar_t* message, const wchar_t* style = nullptr);

    // Appends the fragment head: character set, local styles and a banner with the name.
    void GenerateTempHeader();
    // Writes this record's header line of the report. `nextFailureAnchor` may be null.
    std::ofstream& OutputTestHeader(std::ofstream& report, const char* nextFailureAnchor) const;

private:
    struct SharedFile;
    // What the record holds beyond its report header's members; copied and moved whole.
    struct Extras
    {
        bool skipped = false;
        CSafeString skipReason;
        CSafeString junitClassName;
        CSafeString junitCaseName;
        // Microseconds; negative while unset. The marks are the monotonic clock's readings
        // at the StartTime and StopTime calls.
        std::int64_t elapsedMicroseconds = -1;
        std::int64_t startMarkMicroseconds = -1;
        std::int64_t stopMarkMicroseconds = -1;
    };

    std::FILE* OpenFile() noexcept;
    void ClearMovedFrom() noexcept;
    void WriteLocked(TEST_STATUS status, const char* message, const char* style);
    void CloseLocked();
    void ReleaseFile() noexcept;

    CSafeString m_TestName;
    CSafeString m_TestFileName;
    CSafeString m_Anchor;
    std::uint32_t m_AbortCount = 0;
    std::uint32_t m_FailureCount = 0;
    std::uint32_t m_WarningCount = 0;
    std::uint32_t m_InfoCount = 0;
    std::uint32_t m_UnknownCount = 0;
    std::unique_ptr<ZkTimePoint> m_StartTime;
    std::unique_ptr<ZkTimePoint> m_StopTime;
    std::FILE* m_File = nullptr;
    bool m_IsActualTest = false;
    TEST_STATUS m_TestStatus = TS_PASS;
    bool m_FileFailed = false;
    bool m_PointsToFailedTest = false;
    bool m_AbortedByUser = false;
    // True when this record opened m_File and so is the one to close it.
    bool m_OwnsFile = false;
    // The open file as the owner and its copies share it; the owner clears it on closing.
    std::shared_ptr<SharedFile> m_SharedFile;
    bool m_VerdictNotKnown = false;
    Extras m_Extras;

    friend struct testreport::SuiteLogAccess;
};
