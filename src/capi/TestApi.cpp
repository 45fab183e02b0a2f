// The C interface of the records, named by suite and 1-based index. Every entry point runs
// its body through capi::Guard.
#include "capi/ErrorState.h"
#include "capi/SuiteHandle.h"
#include "capi/TextArgs.h"

#include <chrono>
#include <string>

namespace capi = testreport::capi;

using capi::CopyOut;
using capi::Guard;
using capi::Record;
using capi::Require;

namespace testreport::capi
{
namespace
{

// Builds the shared text for a failed lookup: index 5 in a suite of 3 gives "no test at index 5
// (the suite has 3)". Guard puts the entry point's name in front. [[noreturn]] tells the compiler
// that Record does not go on to use its null pointer after this call.
[[noreturn]] void RaiseNoRecord(const CTestSuiteLog& log, int index)
{
    throw CapiError(TR_ERANGE, "no test at index " + std::to_string(index) + " (the suite has " +
                                   std::to_string(log.TestLogCount()) + ")");
}

} // namespace

// Finds a record for the entry points below, which call it anew each time and keep no reference
// between calls. A null suite is reported first, as TR_EINVAL; a bad index gives TR_ERANGE. It
// throws, so it belongs inside a Guard body.
CTestLog& Record(tr_suite* suite, int index)
{
    CTestSuiteLog& log = Suite(suite);
    // Zero and negative indexes are sorted out before the cast, which would turn -1 into a huge
    // unsigned number. The index is passed on as it is, with no 1 subtracted, because TestLogAt
    // takes the same 1-based numbers.
    CTestLog* record = index > 0 ? log.TestLogAt(static_cast<std::size_t>(index)) : nullptr;
    // One test covers both cases: an index below 1, and one for which TestLogAt found nothing.
    if (!record)
        RaiseNoRecord(log, index);
    return *record;
}

// The same lookup for callers that only read. Keep its index rule equal to the one above, or the
// same index could work for a setter and fail for its getter.
const CTestLog& Record(const tr_suite* suite, int index)
{
    const CTestSuiteLog& log = Suite(suite);
    const CTestLog* record = index > 0 ? log.TestLogAt(static_cast<std::size_t>(index)) : nullptr;
    if (!record)
        RaiseNoRecord(log, index);
    return *record;
}

} // namespace testreport::capi

namespace
{

// Runs one action on one record and returns the result code. The lookup comes first, so with a bad
// suite or index the action does not run. Guard calls the body before it returns, which is why
// callers may pass lambdas that capture their parameters by reference.
template <class Access>
int Act(const char* function, tr_suite* suite, int index, Access action)
{
    return Guard(function, [&] { action(Record(suite, index)); });
}

// Writes a yes-or-no answer as exactly 1 or 0. The suite and the index are checked before `out`,
// and `out` is written only after `read` has returned, so it keeps its old value on any failure.
template <class Access>
int ReadFlag(const char* function, int* out, const tr_suite* suite, int index, Access read)
{
    return Guard(function,
                 [&]
                 {
                     const CTestLog& record = Record(suite, index);
                     *Require(out, "out") = read(record) ? 1 : 0;
                 });
}

// As ReadFlag, but for unsigned numbers, which go out unchanged.
template <class Access>
int ReadCounter(const char* function, uint32_t* out, const tr_suite* suite, int index, Access read)
{
    return Guard(function,
                 [&]
                 {
                     const CTestLog& record = Record(suite, index);
                     *Require(out, "out") = read(record);
                 });
}

// Writes a time point as its bare count of ticks since the epoch. SetTime does the reverse, so a
// value read here can be given back to a setter.
template <class Access>
int ReadTicks(const char* function, int64_t* out, const tr_suite* suite, int index, Access read)
{
    return Guard(function,
                 [&]
                 {
                     // Taken before `out` is checked, so a missing record is reported even when
                     // `out` is null as well.
                     const CTestLog& record = Record(suite, index);
                     *Require(out, "out") = read(record).time_since_epoch().count();
                 });
}

// Stores a time given as ticks of ZkTimePoint::duration. These are the units tr_now returns, so
// its result can be passed in unchanged. Seconds or milliseconds from another clock have to be
// converted by the caller first.
template <class Access>
int SetTime(const char* function, tr_suite* suite, int index, int64_t ticks, Access store)
{
    // The inner step makes a duration from the bare number and the outer one a time point from
    // that duration. The number is not checked for sign or range.
    return Guard(function,
                 [&] { store(Record(suite, index), ZkTimePoint(ZkTimePoint::duration(ticks))); });
}

} // namespace

// Fragment file

extern "C" int tr_test_generate_temp_header(tr_suite* suite, int index) noexcept
{
    // Works on the record alone: the suite handle serves only to find it.
    return Act(__func__, suite, index, [](CTestLog& record) { record.GenerateTempHeader(); });
}

extern "C" int tr_test_write(tr_suite* suite, int index, uint32_t status, const char* message,
                             const char* style) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     // A missing record is reported before a null message, since this line runs
                     // first.
                     CTestLog& record = Record(suite, index);
                     // `message` is required, while `style` goes on as given, null included. The
                     // status is cast without a check; the TR_STATUS_ values can be used directly
                     // because they are asserted equal to the TEST_STATUS ones.
                     record.Write(static_cast<TEST_STATUS>(status), Require(message, "message"),
                                  style);
                 });
}

extern "C" int tr_test_open(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.Open(); });
}

extern "C" int tr_test_close(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.Close(); });
}

extern "C" int tr_test_is_open(int* out, const tr_suite* suite, int index) noexcept
{
    // Takes a const suite, so asking cannot open or close the record.
    return ReadFlag(__func__, out, suite, index,
                    [](const CTestLog& record) { return record.IsOpen(); });
}

// Names

extern "C" int tr_test_name(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                            int index) noexcept
{
    // Test names are report text, UTF-8 on every platform.
    return Guard(__func__, [&] { CopyOut(buf, cap, len, Record(suite, index).TestName()); });
}

extern "C" int tr_test_set_name(tr_suite* suite, int index, const char* name) noexcept
{
    // `name` is handed on without a null check or a conversion, as it is UTF-8 on both sides.
    return Guard(__func__, [&] { Record(suite, index).TestName(name); });
}

extern "C" int tr_test_file_name(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                                 int index) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestLog& record = Record(suite, index);
                     // Unlike the test's name, this is a file name in the file-system code page,
                     // so it has to be converted before it goes out as UTF-8.
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(record.TestFileName()));
                 });
}

extern "C" int tr_test_anchor(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                              int index) noexcept
{
    // Copied out as it is, with no conversion from the file-system code page.
    return Guard(__func__, [&] { CopyOut(buf, cap, len, Record(suite, index).Anchor()); });
}

// Status and flags

extern "C" int tr_test_status(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestLog& record = Record(suite, index);
                     *Require(out, "out") = static_cast<uint32_t>(record.TestStatus());
                 });
}

extern "C" int tr_test_set_status(tr_suite* suite, int index, uint32_t status) noexcept
{
    // The reverse of the cast in tr_test_status: a status read there can be stored here unchanged.
    // The number is not checked against the known statuses.
    return Guard(__func__,
                 [&] { Record(suite, index).TestStatus(static_cast<TEST_STATUS>(status)); });
}

extern "C" int tr_test_is_actual_test(int* out, const tr_suite* suite, int index) noexcept
{
    return ReadFlag(__func__, out, suite, index,
                    [](const CTestLog& record) { return record.IsActualTest(); });
}

extern "C" int tr_test_set_actual_test(tr_suite* suite, int index, int is_actual_test) noexcept
{
    // Any non-zero value marks the record as an actual test. TR_OK only says that the value was
    // stored.
    return Guard(__func__, [&] { Record(suite, index).IsActualTest(is_actual_test != 0); });
}

extern "C" int tr_test_is_aborted_by_user(int* out, const tr_suite* suite, int index) noexcept
{
    return ReadFlag(__func__, out, suite, index,
                    [](const CTestLog& record) { return record.IsAbortedByUser(); });
}

extern "C" int tr_test_set_aborted_by_user(tr_suite* suite, int index) noexcept
{
    // Sets the mark on this one record; tr_suite_set_aborted_by_user is the call for the suite
    // log.
    return Act(__func__, suite, index, [](CTestLog& record) { record.SetAbortedByUser(); });
}

extern "C" int tr_test_points_to_failed_test(int* out, const tr_suite* suite, int index) noexcept
{
    return ReadFlag(__func__, out, suite, index,
                    [](const CTestLog& record) { return record.PointsToFailedTest(); });
}

// Counters

extern "C" int tr_test_incr_aborts(tr_suite* suite, int index) noexcept
{
    // The five increment functions differ only in the method they call. They return a result code
    // and not the new count, which has to be read with the matching count function.
    return Act(__func__, suite, index, [](CTestLog& record) { record.IncrAborts(); });
}

extern "C" int tr_test_incr_failures(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.IncrFailures(); });
}

extern "C" int tr_test_incr_warnings(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.IncrWarnings(); });
}

extern "C" int tr_test_incr_info(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.IncrInfo(); });
}

extern "C" int tr_test_incr_unknowns(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.IncrUnknowns(); });
}

extern "C" int tr_test_abort_count(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    // The count goes to `out` and the return value is the result code, so a count must not be
    // taken from the return value. The same holds for the four functions that follow.
    return ReadCounter(__func__, out, suite, index,
                       [](const CTestLog& record) { return record.AbortCount(); });
}

extern "C" int tr_test_failure_count(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    return ReadCounter(__func__, out, suite, index,
                       [](const CTestLog& record) { return record.FailureCount(); });
}

extern "C" int tr_test_warning_count(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    return ReadCounter(__func__, out, suite, index,
                       [](const CTestLog& record) { return record.WarningCount(); });
}

extern "C" int tr_test_info_count(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    return ReadCounter(__func__, out, suite, index,
                       [](const CTestLog& record) { return record.InfoCount(); });
}

extern "C" int tr_test_unknown_count(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    return ReadCounter(__func__, out, suite, index,
                       [](const CTestLog& record) { return record.UnknownCount(); });
}

extern "C" int tr_test_reset(tr_suite* suite, int index) noexcept
{
    return Act(__func__, suite, index, [](CTestLog& record) { record.Reset(); });
}

// Times

extern "C" int tr_test_set_start_time(tr_suite* suite, int index, int64_t ticks) noexcept
{
    // The lambda picks the setter; SetTime has already turned the ticks into a ZkTimePoint. Start
    // and stop are stored by separate calls, and neither call compares the two.
    return SetTime(__func__, suite, index, ticks,
                   [](CTestLog& record, ZkTimePoint time) { record.StartTime(time); });
}

extern "C" int tr_test_set_stop_time(tr_suite* suite, int index, int64_t ticks) noexcept
{
    return SetTime(__func__, suite, index, ticks,
                   [](CTestLog& record, ZkTimePoint time) { record.StopTime(time); });
}

extern "C" int tr_test_duration(uint32_t* out, const tr_suite* suite, int index) noexcept
{
    // Uses ReadCounter because the duration goes out as a plain uint32_t. It is neither a tick
    // count like the start and stop times nor the signed 64-bit value of tr_test_elapsed_us.
    return ReadCounter(__func__, out, suite, index,
                       [](const CTestLog& record) { return record.GetTestDuration(); });
}

extern "C" int tr_test_start_time(int64_t* out, const tr_suite* suite, int index) noexcept
{
    // Comes back in the units that tr_test_set_start_time takes.
    return ReadTicks(__func__, out, suite, index,
                     [](const CTestLog& record) { return record.StartTime(); });
}

extern "C" int tr_test_stop_time(int64_t* out, const tr_suite* suite, int index) noexcept
{
    return ReadTicks(__func__, out, suite, index,
                     [](const CTestLog& record) { return record.StopTime(); });
}

extern "C" int tr_test_set_elapsed_us(tr_suite* suite, int index, int64_t microseconds) noexcept
{
    // Wraps the number in a chrono type, so the unit is fixed here: 1500 means 1.5 milliseconds.
    // Negative values are not refused at this point.
    return Act(__func__, suite, index,
               [&](CTestLog& record)
               { record.ElapsedTime(std::chrono::microseconds(microseconds)); });
}

extern "C" int tr_test_elapsed_us(int64_t* out, const tr_suite* suite, int index) noexcept
{
    // Does not use ReadTicks, because an elapsed time is a duration and has no time_since_epoch to
    // call.
    return Guard(__func__,
                 [&]
                 {
                     // The bare count is written without a duration_cast, so the result is in
                     // microseconds only while ElapsedTime returns a duration of that unit. If its
                     // type changes, a cast is needed here to keep the meaning of the C function.
                     const CTestLog& record = Record(suite, index);
                     *Require(out, "out") = record.ElapsedTime().count();
                 });
}

// Skip and JUnit identity

extern "C" int tr_test_skip(tr_suite* suite, int index, const char* reason) noexcept
{
    // The reason is report text, UTF-8 like the name.
    return Act(__func__, suite, index, [&](CTestLog& record) { record.Skip(reason); });
}

extern "C" int tr_test_is_skipped(int* out, const tr_suite* suite, int index) noexcept
{
    // Ask this to learn whether a record was skipped: tr_test_skip does not insist on a reason, so
    // the reason's text is no sure sign.
    return ReadFlag(__func__, out, suite, index,
                    [](const CTestLog& record) { return record.IsSkipped(); });
}

extern "C" int tr_test_skip_reason(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                                   int index) noexcept
{
    // No conversion is needed, as the reason was handed in as UTF-8.
    return Guard(__func__, [&] { CopyOut(buf, cap, len, Record(suite, index).SkipReason()); });
}

extern "C" int tr_test_set_junit_identity(tr_suite* suite, int index, const char* class_name,
                                          const char* case_name) noexcept
{
    // Both names go to the record in one call, so one of them cannot be set alone. Neither is
    // checked for null here.
    return Act(__func__, suite, index,
               [&](CTestLog& record) { record.JUnitIdentity(class_name, case_name); });
}
