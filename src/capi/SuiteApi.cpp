// The C interface of a suite log: construction, names, report head, records, statistics,
// report, clean-up and file copy. Every entry point runs its body through capi::Guard.
#include "capi/ErrorState.h"
#include "capi/SuiteHandle.h"
#include "capi/TextArgs.h"

#include <baseutil/Utf8.h>

#include <climits>
#include <string>

namespace capi = testreport::capi;

using capi::CopyOut;
using capi::Guard;
using capi::NarrowPath;
using capi::Require;
using capi::Suite;

namespace testreport::capi
{

// Gives the log held in the C handle; a null handle raises CapiError with TR_EINVAL and the text
// "suite is null". Call it only inside a body that Guard runs: thrown straight out of a noexcept
// entry point, the exception would end the process.
CTestSuiteLog& Suite(tr_suite* suite)
{
    return Require(suite, "suite")->log;
}

// The constness of the handle picks the overload. An entry point that takes a const tr_suite* gets
// a const log, so a call to a method that changes the log does not compile there.
const CTestSuiteLog& Suite(const tr_suite* suite)
{
    return Require(suite, "suite")->log;
}

} // namespace testreport::capi

namespace
{

// Writes a yes-or-no answer as exactly 1 or 0, whatever true value `read` gives. `function` has to
// come from the entry point as its own __func__: used in here, __func__ would put this helper's
// name into the error text.
template <class Access>
int SetFlag(const char* function, int* out, const tr_suite* suite, Access read)
{
    return Guard(function,
                 [&]
                 {
                     // The handle is checked before `out`, so with both null the error names the
                     // suite. The right side of the assignment is evaluated first: `read` has
                     // already run when a null `out` is found, and `out` keeps its old value if
                     // `read` throws.
                     const CTestSuiteLog& log = Suite(suite);
                     *Require(out, "out") = read(log) ? 1 : 0;
                 });
}

// As SetFlag, but the number goes out unchanged. Kept apart because SetFlag would turn a count of
// 5 into 1.
template <class Access>
int SetCount(const char* function, int* out, const tr_suite* suite, Access read)
{
    return Guard(function,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     *Require(out, "out") = read(log);
                 });
}

// Names and paths come back from the C++ API in the file-system code page.
template <class Access>
int PathOut(const char* function, char* buf, size_t cap, size_t* len, const tr_suite* suite,
            Access read)
{
    return Guard(function,
                 [&]
                 {
                     // Looked up before the conversion and the copy, so a null suite is reported
                     // before the buffer arguments are used.
                     const CTestSuiteLog& log = Suite(suite);
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(read(log)));
                 });
}

// Stores one of the device texts, which the log takes as wide strings while the C interface takes
// UTF-8. `store` picks the setter, and the null and conversion rules stay the same for all its
// callers.
template <class Access>
int SetDutText(const char* function, tr_suite* suite, const char* text, Access store)
{
    return Guard(function,
                 [&]
                 {
                     CTestSuiteLog& log = Suite(suite);
                     // Null is handed on as null and not as an empty string, so the setter can
                     // tell "no text" from "". It also has to be caught before the conversion,
                     // which needs a real string.
                     if (!text)
                     {
                         store(log, nullptr);
                         return;
                     }
                     // Converted before `store` is called: if the conversion throws, the setter
                     // never runs and the log keeps what it had. `wide` owns the characters, so
                     // the pointer given to the setter is valid only until this body ends.
                     const std::wstring wide = baseutil::WideFromUtf8(text);
                     store(log, wide.c_str());
                 });
}

} // namespace

// Construction and names

extern "C" int tr_suite_create(tr_suite** out, const char* log_name, const char* sub_path,
                               const char* folder_name, int has_tests_to_run,
                               const char* app_name) noexcept
{
    // Cleared outside Guard, before anything can fail, so that after any error the caller holds
    // null and not a stale handle; null may go to tr_suite_free. The test is needed here because a
    // null `out` is only reported inside the body.
    if (out)
        *out = nullptr;
    return Guard(__func__,
                 [&]
                 {
                     // Comes before the construction, so that no suite is built that could not be
                     // handed back.
                     Require(out, "out");
                     // Only `log_name` and `sub_path` are refused when null. `folder_name` and
                     // `app_name` get no such check and go on as they are, the first to NarrowPath
                     // and the second to the constructor.
                     Require(log_name, "log_name");
                     Require(sub_path, "sub_path");
                     // The three NarrowPath objects own the converted names and have to live until
                     // the constructor has returned, since it is given bare pointers into them.
                     // `app_name` is not converted at all.
                     const NarrowPath logName(log_name);
                     const NarrowPath subPath(sub_path);
                     const NarrowPath folderName(folder_name);
                     *out = new tr_suite(logName.c_str(), subPath.c_str(), folderName.c_str(),
                                         has_tests_to_run != 0, app_name);
                 });
}

// Ends the life of a handle from tr_suite_create. Null is allowed and does nothing, as with any
// delete. It returns no code and does not pass through Guard. The handle must not be used or freed
// again afterwards, and references that Record gave out for it end here too.
extern "C" void tr_suite_free(tr_suite* suite) noexcept
{
    delete suite;
}

// The lambda picks the getter; PathOut does the null check, the conversion to UTF-8 and the copy.
// The three name functions that follow work the same way.
extern "C" int tr_suite_log_directory(char* buf, size_t cap, size_t* len,
                                      const tr_suite* suite) noexcept
{
    return PathOut(__func__, buf, cap, len, suite,
                   [](const CTestSuiteLog& log) { return log.GetLogDirectoryName(); });
}

extern "C" int tr_suite_log_file_name(char* buf, size_t cap, size_t* len,
                                      const tr_suite* suite) noexcept
{
    return PathOut(__func__, buf, cap, len, suite,
                   [](const CTestSuiteLog& log) { return log.GetLogFileName(); });
}

extern "C" int tr_suite_log_file_name_stem(char* buf, size_t cap, size_t* len,
                                           const tr_suite* suite) noexcept
{
    return PathOut(__func__, buf, cap, len, suite,
                   [](const CTestSuiteLog& log) { return log.GetLogFileNameStem(); });
}

extern "C" int tr_suite_log_file_name_date_stamp(char* buf, size_t cap, size_t* len,
                                                 const tr_suite* suite) noexcept
{
    return PathOut(__func__, buf, cap, len, suite,
                   [](const CTestSuiteLog& log) { return log.GetLogFileNameDateStamp(); });
}

extern "C" int tr_suite_report_path(char* buf, size_t cap, size_t* len,
                                    const tr_suite* suite) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     // Held in a named object because get() points into it and the text is still
                     // needed by the conversion on the next line.
                     const CSafeString path = Suite(suite).GetReportFilePath();
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(path.get()));
                 });
}

// What the report head shows

extern "C" int tr_suite_set_suite_name(tr_suite* suite, const char* name) noexcept
{
    // Only the suite is required. `name` goes to the log as given, without a null check or a
    // conversion.
    return Guard(__func__, [&] { Suite(suite).SetSuiteName(name); });
}

extern "C" int tr_suite_set_os_version(tr_suite* suite, const char* os_version) noexcept
{
    // As with the suite name, the text is handed on unchecked and unconverted.
    return Guard(__func__, [&] { Suite(suite).SetOSVersion(os_version); });
}

extern "C" int tr_suite_add_meta(tr_suite* suite, const char* name, const char* content) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     CTestSuiteLog& log = Suite(suite);
                     // Both texts are required. C++ leaves the order of argument evaluation open,
                     // so when both are null the error may name either one. AddMeta is not called
                     // unless both checks pass.
                     log.AddMeta(Require(name, "name"), Require(content, "content"));
                 });
}

extern "C" int tr_suite_set_dut_info_exists(tr_suite* suite, int exists) noexcept
{
    // Any non-zero value counts as true, so 2 and -1 mean the same as 1.
    return Guard(__func__, [&] { Suite(suite).DUTInfoExists(exists != 0); });
}

extern "C" int tr_suite_set_dut_tid(tr_suite* suite, const char* text) noexcept
{
    // Null and "" reach the setter as different values, see SetDutText. The same holds for the
    // three device texts below.
    return SetDutText(__func__, suite, text,
                      [](CTestSuiteLog& log, const wchar_t* wide) { log.DUTInfoTID(wide); });
}

extern "C" int tr_suite_set_dut_room_number(tr_suite* suite, const char* text) noexcept
{
    return SetDutText(__func__, suite, text,
                      [](CTestSuiteLog& log, const wchar_t* wide) { log.DUTInfoRoomNumber(wide); });
}

extern "C" int tr_suite_set_dut_test_bed(tr_suite* suite, const char* text) noexcept
{
    return SetDutText(__func__, suite, text,
                      [](CTestSuiteLog& log, const wchar_t* wide) { log.DUTInfoTestBed(wide); });
}

extern "C" int tr_suite_set_dut_comments(tr_suite* suite, const char* text) noexcept
{
    return SetDutText(__func__, suite, text,
                      [](CTestSuiteLog& log, const wchar_t* wide) { log.DUTInfoComments(wide); });
}

extern "C" int tr_suite_set_release_build(tr_suite* suite, int release_build) noexcept
{
    return Guard(__func__, [&] { Suite(suite).ReleaseBuild(release_build != 0); });
}

// Records, statistics and flags

extern "C" int tr_suite_add_test(int* out_index, tr_suite* suite, const char* name) noexcept
{
    // 0 names no record: what a failed call leaves behind.
    if (out_index)
        *out_index = 0;
    return Guard(__func__,
                 [&]
                 {
                     CTestSuiteLog& log = Suite(suite);
                     // The new record's index is the count after the addition, and it has to fit
                     // an int. With INT_MAX records the next index would overflow, so the call is
                     // refused with TR_ERANGE. The test comes before the addition, so a refused
                     // call leaves the suite unchanged.
                     if (log.TestLogCount() >= static_cast<std::size_t>(INT_MAX))
                         throw capi::CapiError(TR_ERANGE, "no index is left for another record");
                     // May invalidate references from Record, so none should be held across this
                     // call; the index is what callers keep.
                     log.AddTestLog(name);
                     // Indexes start at 1, so the count after the addition is the new record's
                     // index: a suite that had 2 records hands out 3. `out_index` is optional, and
                     // a caller that passes null still gets the record added.
                     if (out_index)
                         *out_index = static_cast<int>(log.TestLogCount());
                 });
}

extern "C" int tr_suite_record_count(int* out, const tr_suite* suite) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     // The cast below loses nothing for records added through tr_suite_add_test,
                     // which stops at INT_MAX.
                     const CTestSuiteLog& log = Suite(suite);
                     *Require(out, "out") = static_cast<int>(log.TestLogCount());
                 });
}

extern "C" int tr_suite_test_count(int* out, const tr_suite* suite) noexcept
{
    // The log's own figure, taken from TestCount and not from TestLogCount. Loop over indexes with
    // tr_suite_record_count, which gives the number of records and so the highest valid index.
    return SetCount(__func__, out, suite, [](const CTestSuiteLog& log) { return log.TestCount(); });
}

extern "C" int tr_suite_passed_test_count(int* out, const tr_suite* suite) noexcept
{
    return SetCount(__func__, out, suite,
                    [](const CTestSuiteLog& log) { return log.PassedTestCount(); });
}

extern "C" int tr_suite_failed_test_count(int* out, const tr_suite* suite) noexcept
{
    return SetCount(__func__, out, suite,
                    [](const CTestSuiteLog& log) { return log.FailedTestCount(); });
}

extern "C" int tr_suite_skipped_test_count(int* out, const tr_suite* suite) noexcept
{
    return SetCount(__func__, out, suite,
                    [](const CTestSuiteLog& log) { return log.SkippedTestCount(); });
}

extern "C" int tr_suite_passed(int* out, const tr_suite* suite) noexcept
{
    return SetFlag(__func__, out, suite,
                   [](const CTestSuiteLog& log) { return log.SuitePassed(); });
}

extern "C" int tr_suite_log_stats(uint32_t* aborts, uint32_t* failures, uint32_t* warnings,
                                  uint32_t* infos, uint32_t* unknowns,
                                  const tr_suite* suite) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     // All five pointers are required, even by a caller that wants one figure.
                     // They are checked before GetLogStats is entered, so one null pointer leaves
                     // all five values unwritten. Which one is named when several are null depends
                     // on the order of argument evaluation.
                     log.GetLogStats(*Require(aborts, "aborts"), *Require(failures, "failures"),
                                     *Require(warnings, "warnings"), *Require(infos, "infos"),
                                     *Require(unknowns, "unknowns"));
                 });
}

extern "C" int tr_suite_set_aborted_by_user(tr_suite* suite) noexcept
{
    return Guard(__func__, [&] { Suite(suite).SetAbortedByUser(); });
}

extern "C" int tr_suite_is_aborted_by_user(int* out, const tr_suite* suite) noexcept
{
    return SetFlag(__func__, out, suite,
                   [](const CTestSuiteLog& log) { return log.IsAbortedByUser(); });
}

extern "C" int tr_suite_has_tests_to_run(int* out, const tr_suite* suite) noexcept
{
    return SetFlag(__func__, out, suite,
                   [](const CTestSuiteLog& log) { return log.HasTestsToRun(); });
}

extern "C" int tr_suite_phase(uint32_t* out, const tr_suite* suite) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     *Require(out, "out") = static_cast<uint32_t>(log.TestSuitePhase());
                 });
}

extern "C" int tr_suite_set_phase(tr_suite* suite, uint32_t phase) noexcept
{
    // The cast does not check the range: `phase` has to be a value of ETestSuitePhase, such as one
    // that tr_suite_phase returned.
    return Guard(__func__,
                 [&] { Suite(suite).TestSuitePhase(static_cast<ETestSuitePhase>(phase)); });
}

// Report, clean-up and file copy

extern "C" int tr_suite_create_report(tr_suite* suite) noexcept
{
    // If writing throws an ios_base::failure, Guard returns TR_EIO and the error text includes the
    // system's reason when one was nested in the exception.
    return Guard(__func__, [&] { Suite(suite).CreateReportFile(); });
}

extern "C" int tr_suite_create_junit_file(char* buf, size_t cap, size_t* len,
                                          const tr_suite* suite) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     // Done before the file is made. Left to CopyOut, bad buffer arguments would
                     // be reported only after the file was written, and the caller would see a
                     // failure with the file already there.
                     capi::RequireOutBuffer(buf, cap, len);
                     // The const handle promises that the log object is not changed, not that the
                     // disk is left alone.
                     const CSafeString path = log.CreateJUnitFile();
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(path.get()));
                 });
}

extern "C" int tr_suite_create_junit_file_at(char* buf, size_t cap, size_t* len,
                                             const tr_suite* suite, const char* path) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     capi::RequireOutBuffer(buf, cap, len);
                     // A null path becomes "", so CreateJUnitFile sees no difference between an
                     // omitted path and an empty one.
                     const NarrowPath target(path ? path : "");
                     // The path that goes back to the caller is the one CreateJUnitFile returns,
                     // not the `path` argument.
                     const CSafeString written = log.CreateJUnitFile(target.c_str());
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(written.get()));
                 });
}

extern "C" int tr_suite_junit_error(char* buf, size_t cap, size_t* len,
                                    const tr_suite* suite) noexcept
{
    // The reason quotes the file's path in the file-system code page.
    return Guard(__func__,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     const char* error = log.JUnitFileError();
                     // A null from JUnitFileError is turned into empty text and the call still
                     // returns TR_OK. Callers therefore tell "no error" from the empty text and
                     // not from the result code.
                     CopyOut(buf, cap, len, error ? capi::Utf8Message(error) : std::string());
                 });
}

extern "C" int tr_suite_delete_temp_files(tr_suite* suite) noexcept
{
    return Guard(__func__, [&] { Suite(suite).AttemptDeleteTempFiles(); });
}

extern "C" int tr_suite_copy_to_log_dir(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                                        const char* source) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     const CTestSuiteLog& log = Suite(suite);
                     // As for the JUnit files, the buffer arguments are checked before anything is
                     // copied to the log directory.
                     capi::RequireOutBuffer(buf, cap, len);
                     const NarrowPath sourcePath(Require(source, "source"));
                     // Declared outside the try block because the path is needed after it. CopyOut
                     // stays outside too, so that only exceptions from the copy itself are
                     // relabelled below.
                     std::optional<CSafeString> copy;
                     try
                     {
                         // A failed copy is asked for as an exception. Without the catch below,
                         // Guard would map CZKRunTimeException to TR_ETEMPDIR; the `false` there
                         // sends the library's text out without the function's name in front.
                         copy = log.CopyToLogDir(basic_sv_wrap<char>(sourcePath.c_str()),
                                                 COPY_FAIL_THROW);
                     }
                     catch (const CZKRunTimeException& error)
                     {
                         // A failed copy is a file failure, not the temporary directory's.
                         throw capi::CapiError(TR_EIO, capi::Utf8Message(error.what()), false);
                     }
                     // Reached only when CopyToLogDir did not throw, since the catch block ends in
                     // a throw. An empty `copy` is passed on as a null path.
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(copy ? copy->get() : nullptr));
                 });
}

extern "C" int tr_suite_vif_file_name(char* buf, size_t cap, size_t* len,
                                      const tr_suite* suite) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     // A named object again, because the pointer from get() is used on the next
                     // line.
                     const CSafeString name = Suite(suite).VifFileName();
                     CopyOut(buf, cap, len, capi::Utf8FromNarrowPath(name.get()));
                 });
}

extern "C" int tr_suite_set_vif_file_name(tr_suite* suite, const char* file_name) noexcept
{
    return Guard(__func__,
                 [&]
                 {
                     // Looked up before the name is converted, so a null suite is reported
                     // whatever `file_name` holds.
                     CTestSuiteLog& log = Suite(suite);
                     // Owns the converted characters that the wrapper on the next line refers to,
                     // so it must outlive the call. A null `file_name` is not refused here.
                     const NarrowPath name(file_name);
                     log.VifFileName(basic_sv_wrap<char>(name.c_str()));
                 });
}
