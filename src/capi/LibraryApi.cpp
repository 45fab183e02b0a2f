// The C interface's process-wide functions: version, clock, status rule, OS text, stem
// directory, recovery of a dead run's report.
#include "capi/ErrorState.h"
#include "capi/SuiteHandle.h"
#include "capi/TextArgs.h"

#include <testreport/TestStatus.h>

#include <baseutil/TimeFormat.h>

#include <chrono>
#include <string>

namespace capi = testreport::capi;

extern "C" int tr_version(void) noexcept
{
    return TR_VERSION_NUMBER;
}

extern "C" int64_t tr_now(void) noexcept
{
    return std::chrono::time_point_cast<ZkTimePoint::duration>(std::chrono::system_clock::now())
        .time_since_epoch()
        .count();
}

// The C interface passes statuses through as TEST_STATUS values, so its values must be the
// same bits.
static_assert(TR_STATUS_UNKNOWN == TS_UNKNOWN);
static_assert(TR_STATUS_PASS == TS_PASS);
static_assert(TR_STATUS_INFO == TS_INFO);
static_assert(TR_STATUS_WARNING == TS_WARNING);
static_assert(TR_STATUS_FAIL_INFO == TS_FAIL_INFO);
static_assert(TR_STATUS_ABORT == TS_ABORT);
static_assert(TR_STATUS_FAIL == TS_FAIL);

extern "C" int tr_is_passing_status(uint32_t status) noexcept
{
    return IsPassingStatus(static_cast<TEST_STATUS>(status)) ? 1 : 0;
}

extern "C" int tr_os_text(char* buf, size_t cap, size_t* len) noexcept
{
    return capi::Guard(__func__,
                       [&] { capi::CopyOut(buf, cap, len, testreport::OperatingSystemText()); });
}

extern "C" int tr_stem_directory(char* buf, size_t cap, size_t* len) noexcept
{
    // The stem directory is kept as UTF-8 already.
    return capi::Guard(__func__,
                       [&] { capi::CopyOut(buf, cap, len, CTestSuiteLog::GetStemDirectory()); });
}

extern "C" int tr_cleanup(void) noexcept
{
    return capi::Guard(__func__, [] { CTestSuiteLog::TestSuiteLogCleanup(); });
}

namespace
{

// The code of a recovery that failed: TR_ENOENT for a folder that holds no run, TR_EBUSY
// for a run whose application lives, else TR_EIO. Asked after the failure, as the tool
// asks before it recovers.
int RecoveryFailureCode(const char* directory) noexcept
{
    try
    {
        if (CTestSuiteLog::KindOfRunFolder(directory) != CTestSuiteLog::RunFolder::Run)
            return TR_ENOENT;
        if (CTestSuiteLog::IsRunAlive(directory))
            return TR_EBUSY;
    }
    catch (...)
    {
    }
    return TR_EIO;
}

void RecoverInto(char* buf, size_t cap, size_t* len, const char* log_directory)
{
    capi::RequireOutBuffer(buf, cap, len);
    const capi::NarrowPath directory(capi::Require(log_directory, "log_directory"));
    std::string report;
    try
    {
        report = CTestSuiteLog::RecoverReport(directory.c_str());
    }
    catch (const CZKRunTimeException& error)
    {
        // Not the temporary directory's failure: the recovery's, with its own text.
        throw capi::CapiError(RecoveryFailureCode(directory.c_str()),
                              capi::Utf8Message(error.what()), false);
    }
    capi::CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(report.c_str()));
}

} // namespace

extern "C" int tr_recover_report(char* buf, size_t cap, size_t* len,
                                 const char* log_directory) noexcept
{
    return capi::Guard(__func__, [&] { RecoverInto(buf, cap, len, log_directory); });
}
