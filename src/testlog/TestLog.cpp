// CTestLog: construction, copies and moves, counters, times and the passing rule.
#include <testreport/TestLog.h>

#include "testlog/MonotonicClock.h"
#include "testlog/ProcessLocks.h"
#include "testlog/SharedFile.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

namespace platform = testreport::platform;

namespace
{

basic_sv_wrap<char> ViewOrEmpty(const char* text)
{
    return text ? basic_sv_wrap<char>(text) : basic_sv_wrap<char>("", 0);
}

// A moved-from record holds no time points; its times read as zero.
std::int64_t TicksOf(const std::unique_ptr<ZkTimePoint>& time) noexcept
{
    return time ? time->time_since_epoch().count() : 0;
}

std::unique_ptr<ZkTimePoint> CopyOf(const std::unique_ptr<ZkTimePoint>& time)
{
    return std::make_unique<ZkTimePoint>(ZkTimePoint::duration(TicksOf(time)));
}

} // namespace

bool IsPassingStatus(TEST_STATUS status) noexcept
{
    const std::uint32_t bits = status;
    if (bits == TS_WARNING)
        return true;
    return (bits & (TS_PASS | TS_INFO)) != 0 && (bits & (TS_ABORT | TS_FAIL)) == 0;
}

CTestLog::CTestLog(const char* name, const char* path, int index)
    : m_TestName(ViewOrEmpty(name)), m_TestFileName(ViewOrEmpty(path)),
      m_Anchor(basic_sv_wrap<char>("anchor_" + std::to_string(index))),
      m_StartTime(std::make_unique<ZkTimePoint>()), m_StopTime(std::make_unique<ZkTimePoint>())
{
}

CTestLog::CTestLog(const CTestLog& other)
    : m_TestName(other.m_TestName), m_TestFileName(other.m_TestFileName), m_Anchor(other.m_Anchor),
      m_AbortCount(other.m_AbortCount), m_FailureCount(other.m_FailureCount),
      m_WarningCount(other.m_WarningCount), m_InfoCount(other.m_InfoCount),
      m_UnknownCount(other.m_UnknownCount), m_StartTime(CopyOf(other.m_StartTime)),
      m_StopTime(CopyOf(other.m_StopTime)), m_File(other.IsOpen() ? other.m_File : nullptr),
      m_IsActualTest(other.m_IsActualTest), m_TestStatus(other.m_TestStatus),
      m_FileFailed(other.m_FileFailed), m_PointsToFailedTest(other.m_PointsToFailedTest),
      m_AbortedByUser(other.m_AbortedByUser), m_OwnsFile(false),
      m_SharedFile(m_File ? other.m_SharedFile : nullptr),
      m_VerdictNotKnown(other.m_VerdictNotKnown), m_Extras(other.m_Extras)
{
}

CTestLog::CTestLog(CTestLog&& other) noexcept
    : m_TestName(std::move(other.m_TestName)), m_TestFileName(std::move(other.m_TestFileName)),
      m_Anchor(std::move(other.m_Anchor)), m_AbortCount(other.m_AbortCount),
      m_FailureCount(other.m_FailureCount), m_WarningCount(other.m_WarningCount),
      m_InfoCount(other.m_InfoCount), m_UnknownCount(other.m_UnknownCount),
      m_StartTime(std::move(other.m_StartTime)), m_StopTime(std::move(other.m_StopTime)),
      m_File(other.m_File), m_IsActualTest(other.m_IsActualTest), m_TestStatus(other.m_TestStatus),
      m_FileFailed(other.m_FileFailed), m_PointsToFailedTest(other.m_PointsToFailedTest),
      m_AbortedByUser(other.m_AbortedByUser), m_OwnsFile(other.m_OwnsFile),
      m_SharedFile(std::move(other.m_SharedFile)), m_VerdictNotKnown(other.m_VerdictNotKnown),
      m_Extras(std::move(other.m_Extras))
{
    other.ClearMovedFrom();
}

CTestLog& CTestLog::operator=(const CTestLog& other)
{
    if (this == &other)
        return *this;
    // Everything that can throw happens in the copy, before this record lets go of its file.
    CTestLog copy(other);
    if (m_OwnsFile && m_SharedFile && m_SharedFile == other.m_SharedFile)
    {
        // A copy of this record hands back the file it shares: this record keeps owning it.
        copy.m_OwnsFile = true;
        m_File = nullptr;
        m_OwnsFile = false;
        m_SharedFile.reset();
    }
    return *this = std::move(copy);
}

CTestLog& CTestLog::operator=(CTestLog&& other) noexcept
{
    if (this == &other)
        return *this;
    ReleaseFile();
    m_TestName = std::move(other.m_TestName);
    m_TestFileName = std::move(other.m_TestFileName);
    m_Anchor = std::move(other.m_Anchor);
    m_AbortCount = other.m_AbortCount;
    m_FailureCount = other.m_FailureCount;
    m_WarningCount = other.m_WarningCount;
    m_InfoCount = other.m_InfoCount;
    m_UnknownCount = other.m_UnknownCount;
    m_StartTime = std::move(other.m_StartTime);
    m_StopTime = std::move(other.m_StopTime);
    m_File = other.m_File;
    m_OwnsFile = other.m_OwnsFile;
    m_SharedFile = std::move(other.m_SharedFile);
    m_IsActualTest = other.m_IsActualTest;
    m_TestStatus = other.m_TestStatus;
    m_FileFailed = other.m_FileFailed;
    m_PointsToFailedTest = other.m_PointsToFailedTest;
    m_AbortedByUser = other.m_AbortedByUser;
    m_VerdictNotKnown = other.m_VerdictNotKnown;
    m_Extras = std::move(other.m_Extras);
    other.ClearMovedFrom();
    return *this;
}

// What a move leaves behind: no file, and counters and flags as after construction. The
// texts and time points went to the target; times read as zero without their cells.
void CTestLog::ClearMovedFrom() noexcept
{
    m_AbortCount = m_FailureCount = m_WarningCount = m_InfoCount = m_UnknownCount = 0;
    m_File = nullptr;
    m_OwnsFile = false;
    m_SharedFile.reset();
    m_IsActualTest = false;
    m_TestStatus = TS_PASS;
    m_FileFailed = false;
    m_PointsToFailedTest = false;
    m_AbortedByUser = false;
    m_VerdictNotKnown = false;
    m_Extras = Extras();
}

bool CTestLog::IsOpen() const noexcept
{
    return m_File && m_SharedFile && m_SharedFile->file.load() != nullptr;
}

// The stream this record may use now. A copy whose owner has closed the file lets go of it.
std::FILE* CTestLog::OpenFile() noexcept
{
    if (m_File && !IsOpen())
    {
        m_File = nullptr;
        m_OwnsFile = false;
        m_SharedFile.reset();
    }
    return m_File;
}

CTestLog::~CTestLog()
{
    try
    {
        Close();
    }
    catch (...)
    {
        // Close has marked the record failed and dropped the handle; nothing more to do.
    }
}

// Lets go of the handle before this record takes another one: closes it only when this
// record owns it; a failure to close is of no interest to the assignment.
void CTestLog::ReleaseFile() noexcept
{
    std::lock_guard<platform::ProcessLock> guard(testreport::g_FragmentFileLock);
    if (m_File && m_OwnsFile)
    {
        m_SharedFile->file = nullptr;
        std::fclose(m_File);
    }
    m_File = nullptr;
    m_OwnsFile = false;
    m_SharedFile.reset();
}

void CTestLog::TestName(const char* name)
{
    m_TestName.set(basic_sv_wrap<char>(name));
}

void CTestLog::TestFileName(const char* path)
{
    m_TestFileName.set(basic_sv_wrap<char>(path));
}

void CTestLog::Reset()
{
    auto start = std::make_unique<ZkTimePoint>();
    auto stop = std::make_unique<ZkTimePoint>();
    m_AbortCount = m_FailureCount = m_WarningCount = m_InfoCount = m_UnknownCount = 0;
    m_StartTime = std::move(start);
    m_StopTime = std::move(stop);
    m_Extras.elapsedMicroseconds = -1;
    m_Extras.startMarkMicroseconds = -1;
    m_Extras.stopMarkMicroseconds = -1;
}

namespace
{

ZkTimePoint WholeSeconds(ZkTimePoint time) noexcept
{
    // Integer division truncates toward zero, as the stored time requires.
    return ZkTimePoint(ZkTimePoint::duration(time.time_since_epoch().count() / kZkTicksPerSecond *
                                             kZkTicksPerSecond));
}

} // namespace

namespace
{

void Store(std::unique_ptr<ZkTimePoint>& cell, ZkTimePoint time)
{
    if (cell)
        *cell = WholeSeconds(time);
    else
        cell = std::make_unique<ZkTimePoint>(WholeSeconds(time));
}

// The monotonic clock's reading at a StartTime or StopTime call, or -1 when the time given
// is not the call's own moment (a time of a journal, a fixed time of a test): only readings
// at both ends of a test measure it. Two seconds of the wall clock cover the cut to whole
// seconds and a moment taken just before the call.
std::int64_t MarkOf(ZkTimePoint time) noexcept
{
    const std::int64_t now =
        std::chrono::time_point_cast<ZkTimePoint::duration>(std::chrono::system_clock::now())
            .time_since_epoch()
            .count();
    const std::int64_t given = time.time_since_epoch().count();
    // Unsigned: the distance between any two ticks fits.
    const std::uint64_t distance =
        given > now ? static_cast<std::uint64_t>(given) - static_cast<std::uint64_t>(now)
                    : static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(given);
    if (distance > static_cast<std::uint64_t>(2 * kZkTicksPerSecond))
        return -1;
    return testreport::MonotonicMicroseconds();
}

} // namespace

void CTestLog::StartTime(ZkTimePoint time)
{
    Store(m_StartTime, time);
    m_Extras.startMarkMicroseconds = MarkOf(time);
}

void CTestLog::StopTime(ZkTimePoint time)
{
    Store(m_StopTime, time);
    m_Extras.stopMarkMicroseconds = MarkOf(time);
}

ZkTimePoint CTestLog::StartTime() const noexcept
{
    return m_StartTime ? *m_StartTime : ZkTimePoint{};
}

ZkTimePoint CTestLog::StopTime() const noexcept
{
    return m_StopTime ? *m_StopTime : ZkTimePoint{};
}

std::uint32_t CTestLog::GetTestDuration() const noexcept
{
    // Both times are whole seconds, so the difference of the seconds is the quotient of the
    // difference of the ticks. Taken in unsigned arithmetic it wraps instead of overflowing
    // for times far apart, and its low 32 bits are those of the signed difference.
    const std::uint64_t stop = static_cast<std::uint64_t>(TicksOf(m_StopTime) / kZkTicksPerSecond);
    const std::uint64_t start =
        static_cast<std::uint64_t>(TicksOf(m_StartTime) / kZkTicksPerSecond);
    return static_cast<std::uint32_t>(stop - start);
}

void CTestLog::ElapsedTime(std::chrono::microseconds elapsed) noexcept
{
    m_Extras.elapsedMicroseconds = elapsed.count() < 0 ? 0 : elapsed.count();
}

std::chrono::microseconds CTestLog::ElapsedTime() const noexcept
{
    using std::chrono::microseconds;
    if (m_Extras.elapsedMicroseconds >= 0)
        return microseconds(m_Extras.elapsedMicroseconds);
    const std::int64_t start = TicksOf(m_StartTime);
    const std::int64_t stop = TicksOf(m_StopTime);
    if (start == 0 || stop == 0 || stop < start)
        return microseconds(0);
    // Whole seconds at both ends: the time between the two moments lies within one second
    // of the difference of the stored times.
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    constexpr std::int64_t kTicksPerMicrosecond = kZkTicksPerSecond / kMicrosecondsPerSecond;
    const std::uint64_t wholeTicks =
        static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(start);
    const std::uint64_t whole = wholeTicks / kTicksPerMicrosecond;
    const std::int64_t startMark = m_Extras.startMarkMicroseconds;
    const std::int64_t stopMark = m_Extras.stopMarkMicroseconds;
    if (startMark >= 0 && stopMark >= startMark)
    {
        const std::uint64_t measured = static_cast<std::uint64_t>(stopMark - startMark);
        if (measured + kMicrosecondsPerSecond > whole && measured < whole + kMicrosecondsPerSecond)
            return microseconds(static_cast<std::int64_t>(measured));
    }
    const std::uint64_t cap = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return microseconds(static_cast<std::int64_t>(whole < cap ? whole : cap));
}

void CTestLog::Skip(const char* reason)
{
    CSafeString text{basic_sv_wrap<char>(reason)};
    m_Extras.skipReason = std::move(text);
    m_Extras.skipped = true;
}

void CTestLog::JUnitIdentity(const char* className, const char* caseName)
{
    CSafeString classText{basic_sv_wrap<char>(className)};
    CSafeString caseText{basic_sv_wrap<char>(caseName)};
    m_Extras.junitClassName = std::move(classText);
    m_Extras.junitCaseName = std::move(caseText);
}
