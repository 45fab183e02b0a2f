/* The C interface of the test report library, for C programs and for other languages
 * (ctypes, P/Invoke). C99; it needs only <stddef.h> and <stdint.h>.
 *
 * Conventions:
 * - A function that can fail returns int: TR_OK (0) or a negative TR_E* code. Out-
 *   parameters come first. On failure tr_last_error() holds the reason as UTF-8 text; it
 *   is kept per thread and stays valid until the same thread's next failure.
 * - Every text in and out is UTF-8, on every platform. Text out goes into the caller's
 *   buffer: at most cap - 1 bytes and a terminating zero are written, *len is set to the
 *   full length without the zero. (NULL, 0, &len) only asks for the length. len is
 *   required and buf may be NULL only when cap is 0: else the call fails with TR_EINVAL
 *   and writes nothing, a function that writes a file included. A text that is absent
 *   (never set, or null) comes out as the empty text.
 * - A suite is an opaque handle from tr_suite_create, released by tr_suite_free. Its
 *   records are named by their 1-based position (the index tr_suite_add_test returned),
 *   never by pointer.
 * - Times are 64-bit counts of 100-nanosecond ticks since 1970-01-01 00:00:00 UTC.
 * - Every pointer argument is required (TR_EINVAL when NULL) unless its comment allows NULL.
 * - Threads: one thread manages a suite (creates it, adds records, creates the report,
 *   frees it). Other threads may write to records that exist already and add metadata
 *   while no record is being added.
 * - No function lets an exception or a C++ object out; no memory is handed to the caller.
 */
#ifndef TESTREPORT_TESTREPORT_H
#define TESTREPORT_TESTREPORT_H

#include <stddef.h>
#include <stdint.h>

#include <testreport/Export.h>

/* C++ callers see that no function throws. */
#ifdef __cplusplus
#define TR_NOEXCEPT noexcept
#else
#define TR_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C"
{
#endif

/* The version this header belongs to. A program built against one major version refuses
 * a library of another: compare TR_VERSION_MAJOR with tr_version() / 1000000. */
#define TR_VERSION_MAJOR 1
#define TR_VERSION_MINOR 0
#define TR_VERSION_PATCH 0
#define TR_VERSION_NUMBER (TR_VERSION_MAJOR * 1000000 + TR_VERSION_MINOR * 1000 + TR_VERSION_PATCH)

/* Results */
#define TR_OK 0
#define TR_EINVAL (-1)     /* a null or bad argument */
#define TR_ENOMEM (-2)     /* out of memory */
#define TR_EIO (-3)        /* a fragment, report or copied file failed */
#define TR_EDOCUMENTS (-4) /* the Documents folder cannot be found */
#define TR_ETEMPDIR (-5)   /* the run's temporary directory cannot be created */
#define TR_ECONVERT (-6)   /* a text cannot be converted (to the file-system code page) */
#define TR_ERANGE (-7)     /* no record at that index */
#define TR_EBUSY (-8)      /* tr_recover_report: the run is still alive */
#define TR_ENOENT (-9)     /* tr_recover_report: the folder holds no run */
#define TR_EINTERNAL (-99) /* any other failure inside the library */

/* Status of a message and of a test: zero or one bit each; combinations are allowed. */
#define TR_STATUS_UNKNOWN 0x00000000u
#define TR_STATUS_PASS 0x00000001u
#define TR_STATUS_INFO 0x04000000u
#define TR_STATUS_WARNING 0x08000000u
#define TR_STATUS_FAIL_INFO 0x20000000u
#define TR_STATUS_ABORT 0x40000000u
#define TR_STATUS_FAIL 0x80000000u

    typedef struct tr_suite tr_suite;

    /* Library */

    /* TR_VERSION_NUMBER of the library that is loaded. */
    TESTREPORT_API int tr_version(void) TR_NOEXCEPT;
    /* The calling thread's last failure, UTF-8; "" before the first. Never null. */
    TESTREPORT_API const char* tr_last_error(void) TR_NOEXCEPT;
    /* A fixed English text for a result code. Never null. */
    TESTREPORT_API const char* tr_error_str(int code) TR_NOEXCEPT;
    /* Takes the process's notices not yet taken about a switch value that is neither on nor
     * off (ZK_RECOVERY_STATE, ZK_SYNC_ON_CLOSE: read as unset), one line each, joined by
     * "\n", UTF-8; "" when there are none. Each is given out once. Valid until the calling
     * thread's next call. Never null. */
    TESTREPORT_API const char* tr_last_warning(void) TR_NOEXCEPT;
    /* The present time in 100-nanosecond ticks since the Unix epoch. */
    TESTREPORT_API int64_t tr_now(void) TR_NOEXCEPT;
    /* 1 when the status passes: exactly TR_STATUS_WARNING, or TR_STATUS_PASS or TR_STATUS_INFO
     * without TR_STATUS_ABORT and TR_STATUS_FAIL; else 0. */
    TESTREPORT_API int tr_is_passing_status(uint32_t status) TR_NOEXCEPT;
    /* The running system's name, version and machine, for tr_suite_set_os_version:
     * "Linux 6.1.0-18-amd64 (x86_64)", "Windows 10.0 (build 19045, x64)". */
    TESTREPORT_API int tr_os_text(char* buf, size_t cap, size_t* len) TR_NOEXCEPT;
    /* The process-wide report folder (Documents/Ombrel Test Suite/ZK Reports), known after the
     * first suite was created; the empty text before and after tr_cleanup. */
    TESTREPORT_API int tr_stem_directory(char* buf, size_t cap, size_t* len) TR_NOEXCEPT;
    /* Rebuilds the report of a run whose application died before its report was complete
     * (log_directory is that run's log directory) and writes the report's path to buf. A
     * finished report is left alone and its path given. TR_ENOENT when the folder holds no
     * run (it does not exist, is no log directory, or its temporary directory holds no run),
     * TR_EBUSY when the run is still alive (its application holds the run's lock), TR_EIO
     * when another recovery of the run is at work or the report cannot be written. */
    TESTREPORT_API int tr_recover_report(char* buf, size_t cap, size_t* len,
                                         const char* log_directory) TR_NOEXCEPT;
    /* Forgets the stem directory. Call when no suite is used any more. */
    TESTREPORT_API int tr_cleanup(void) TR_NOEXCEPT;

    /* Suite: construction and names */

    /* Creates the run's folders under Documents and the suite log. log_name and sub_path are
     * required; folder_name and app_name may be null. sub_path levels are separated by "\\"
     * or "/". Fails with TR_EDOCUMENTS, TR_ETEMPDIR (also when every name of the second is
     * taken) or TR_ECONVERT; *out is null on failure. Suites may be created on many threads
     * at once. */
    TESTREPORT_API int tr_suite_create(tr_suite** out, const char* log_name, const char* sub_path,
                                       const char* folder_name, int has_tests_to_run,
                                       const char* app_name) TR_NOEXCEPT;
    /* Closes fragment files still open and releases the suite; deletes no file. NULL is
     * allowed. */
    TESTREPORT_API void tr_suite_free(tr_suite* suite) TR_NOEXCEPT;

    /* The run's log directory: <stem directory>/[folder_name/]sub_path/<date stamp>. */
    TESTREPORT_API int tr_suite_log_directory(char* buf, size_t cap, size_t* len,
                                              const tr_suite* suite) TR_NOEXCEPT;
    /* The report's file name without ".html": "<stem> - <date stamp>", " (k)" added for a
     * run that shared its second with another. */
    TESTREPORT_API int tr_suite_log_file_name(char* buf, size_t cap, size_t* len,
                                              const tr_suite* suite) TR_NOEXCEPT;
    /* The log name with each of / \ : * ? " < > | replaced by "-". */
    TESTREPORT_API int tr_suite_log_file_name_stem(char* buf, size_t cap, size_t* len,
                                                   const tr_suite* suite) TR_NOEXCEPT;
    /* The run's date stamp, as its folder is named: "2024-05-17 14-03-09". */
    TESTREPORT_API int tr_suite_log_file_name_date_stamp(char* buf, size_t cap, size_t* len,
                                                         const tr_suite* suite) TR_NOEXCEPT;
    /* The full path of the report file that tr_suite_create_report writes. */
    TESTREPORT_API int tr_suite_report_path(char* buf, size_t cap, size_t* len,
                                            const tr_suite* suite) TR_NOEXCEPT;

    /* Suite: what the report head shows. A null text clears the value. */

    /* The TEST SUITE row, and the metadata item Suite-Name. */
    TESTREPORT_API int tr_suite_set_suite_name(tr_suite* suite, const char* name) TR_NOEXCEPT;
    /* The OPERATING SYSTEM row (tr_os_text gives the running system's text). */
    TESTREPORT_API int tr_suite_set_os_version(tr_suite* suite, const char* os_version) TR_NOEXCEPT;
    /* Appends one metadata item; name and content are required. Any thread. */
    TESTREPORT_API int tr_suite_add_meta(tr_suite* suite, const char* name,
                                         const char* content) TR_NOEXCEPT;
    /* Non-zero shows the DUT rows (TID, TEST-BED, ROOM NUMBER, COMMENTS); 0 at first. */
    TESTREPORT_API int tr_suite_set_dut_info_exists(tr_suite* suite, int exists) TR_NOEXCEPT;
    /* The DUT texts; invalid UTF-8 is stored with U+FFFD in its place. */
    TESTREPORT_API int tr_suite_set_dut_tid(tr_suite* suite, const char* text) TR_NOEXCEPT;
    /* The ROOM NUMBER row. */
    TESTREPORT_API int tr_suite_set_dut_room_number(tr_suite* suite, const char* text) TR_NOEXCEPT;
    /* The TEST-BED row. */
    TESTREPORT_API int tr_suite_set_dut_test_bed(tr_suite* suite, const char* text) TR_NOEXCEPT;
    /* The COMMENTS row. */
    TESTREPORT_API int tr_suite_set_dut_comments(tr_suite* suite, const char* text) TR_NOEXCEPT;
    /* 0 shows the APPLICATION row as a warning (red): not a release build; 1 at first. */
    TESTREPORT_API int tr_suite_set_release_build(tr_suite* suite, int release_build) TR_NOEXCEPT;

    /* Suite: records, statistics and flags */

    /* Appends a record and opens its fragment file; *out_index (may be null) receives its
     * 1-based index, or 0 on failure. A null name is the empty name. When only the opening
     * fails (TR_EIO), the record exists: tr_suite_record_count tells its index. */
    TESTREPORT_API int tr_suite_add_test(int* out_index, tr_suite* suite,
                                         const char* name) TR_NOEXCEPT;
    /* All records, actual tests or not. */
    TESTREPORT_API int tr_suite_record_count(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* Actual tests only. */
    TESTREPORT_API int tr_suite_test_count(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* Actual tests whose status passes and that are not skipped. */
    TESTREPORT_API int tr_suite_passed_test_count(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* Actual tests whose status fails (aborted ones included). */
    TESTREPORT_API int tr_suite_failed_test_count(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* Actual tests marked skipped (tr_test_skip); tr_suite_passed_test_count leaves them out. */
    TESTREPORT_API int tr_suite_skipped_test_count(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* 1 when no record counted an abort or a failure and no recovered record's verdict
     * is unknown. */
    TESTREPORT_API int tr_suite_passed(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* Message totals over all records; every pointer is required. */
    TESTREPORT_API int tr_suite_log_stats(uint32_t* aborts, uint32_t* failures, uint32_t* warnings,
                                          uint32_t* infos, uint32_t* unknowns,
                                          const tr_suite* suite) TR_NOEXCEPT;
    /* Marks the run, and its last record, aborted by the user. */
    TESTREPORT_API int tr_suite_set_aborted_by_user(tr_suite* suite) TR_NOEXCEPT;
    /* 1 once tr_suite_set_aborted_by_user was called. */
    TESTREPORT_API int tr_suite_is_aborted_by_user(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* The has_tests_to_run given to tr_suite_create; stored for the application. */
    TESTREPORT_API int tr_suite_has_tests_to_run(int* out, const tr_suite* suite) TR_NOEXCEPT;
    /* The phase: a number of the application's own for the stage its run is in (setup,
     * testing, teardown, say), which the library only stores; 0 at first. */
    TESTREPORT_API int tr_suite_phase(uint32_t* out, const tr_suite* suite) TR_NOEXCEPT;
    /* Stores the phase (see tr_suite_phase); the report does not show it. */
    TESTREPORT_API int tr_suite_set_phase(tr_suite* suite, uint32_t phase) TR_NOEXCEPT;

    /* Suite: report, clean-up and file copy */

    /* Writes the report file (tr_suite_report_path). TR_EIO when a fragment or the report
     * cannot be read or written. */
    TESTREPORT_API int tr_suite_create_report(tr_suite* suite) TR_NOEXCEPT;
    /* Writes the JUnit XML file (<log file name>.xml in the log directory) from the records
     * and their fragments; its path goes to buf. TR_EIO as for tr_suite_create_report. */
    TESTREPORT_API int tr_suite_create_junit_file(char* buf, size_t cap, size_t* len,
                                                  const tr_suite* suite) TR_NOEXCEPT;
    /* The same, written to `path` (UTF-8): an existing folder receives <log file name>.xml,
     * any other path is the file itself; NULL or "" is the log directory. The path written
     * goes to buf. */
    TESTREPORT_API int tr_suite_create_junit_file_at(char* buf, size_t cap, size_t* len,
                                                     const tr_suite* suite,
                                                     const char* path) TR_NOEXCEPT;
    /* Why the JUnit file that the environment variable ZK_JUNIT_REPORT asked for could not be
     * written by the last tr_suite_create_report; the empty text when it was written or not
     * asked for. */
    TESTREPORT_API int tr_suite_junit_error(char* buf, size_t cap, size_t* len,
                                            const tr_suite* suite) TR_NOEXCEPT;
    /* Removes the temporary directory with the fragments; a failed removal is not reported.
     * Call only after tr_suite_create_report succeeded. */
    TESTREPORT_API int tr_suite_delete_temp_files(tr_suite* suite) TR_NOEXCEPT;
    /* Copies the file `source` into the log directory; the copy's path goes to buf. TR_EIO
     * when the copy fails. */
    TESTREPORT_API int tr_suite_copy_to_log_dir(char* buf, size_t cap, size_t* len,
                                                const tr_suite* suite,
                                                const char* source) TR_NOEXCEPT;
    /* The name of the VIF (vendor information file) that describes the device under test:
     * a text the library only stores for the application; empty at first. */
    TESTREPORT_API int tr_suite_vif_file_name(char* buf, size_t cap, size_t* len,
                                              const tr_suite* suite) TR_NOEXCEPT;
    /* Stores the VIF file name (see tr_suite_vif_file_name); null clears it. */
    TESTREPORT_API int tr_suite_set_vif_file_name(tr_suite* suite,
                                                  const char* file_name) TR_NOEXCEPT;

    /* Records, by 1-based index; TR_ERANGE for an index that names no record. */

    /* Appends the fragment head; call once before the first tr_test_write. */
    TESTREPORT_API int tr_test_generate_temp_header(tr_suite* suite, int index) TR_NOEXCEPT;
    /* Appends one message line and flushes it. message is required; style may be null. The
     * counters and the status are not changed: the application keeps them. */
    TESTREPORT_API int tr_test_write(tr_suite* suite, int index, uint32_t status,
                                     const char* message, const char* style) TR_NOEXCEPT;
    /* Opens the fragment file again for appending, after tr_test_close. */
    TESTREPORT_API int tr_test_open(tr_suite* suite, int index) TR_NOEXCEPT;
    /* Closes the fragment file; tr_test_write fails until tr_test_open opens it again. */
    TESTREPORT_API int tr_test_close(tr_suite* suite, int index) TR_NOEXCEPT;
    /* 1 while the fragment file is open. */
    TESTREPORT_API int tr_test_is_open(int* out, const tr_suite* suite, int index) TR_NOEXCEPT;

    /* The record's name as the report shows it. */
    TESTREPORT_API int tr_test_name(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                                    int index) TR_NOEXCEPT;
    /* Renames the record; null is the empty name. */
    TESTREPORT_API int tr_test_set_name(tr_suite* suite, int index, const char* name) TR_NOEXCEPT;
    /* The path of the record's fragment file in the temporary directory. */
    TESTREPORT_API int tr_test_file_name(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                                         int index) TR_NOEXCEPT;
    /* The record's anchor in the report: "anchor_<index>". */
    TESTREPORT_API int tr_test_anchor(char* buf, size_t cap, size_t* len, const tr_suite* suite,
                                      int index) TR_NOEXCEPT;

    /* The record's status (TR_STATUS_* bits); TR_STATUS_PASS at first. */
    TESTREPORT_API int tr_test_status(uint32_t* out, const tr_suite* suite, int index) TR_NOEXCEPT;
    /* Sets the status that decides the record's verdict (see tr_is_passing_status). */
    TESTREPORT_API int tr_test_set_status(tr_suite* suite, int index, uint32_t status) TR_NOEXCEPT;
    /* 1 for an actual test (counted, with a verdict badge); 0, a section, at first. */
    TESTREPORT_API int tr_test_is_actual_test(int* out, const tr_suite* suite,
                                              int index) TR_NOEXCEPT;
    /* Non-zero makes the record an actual test, 0 a section. */
    TESTREPORT_API int tr_test_set_actual_test(tr_suite* suite, int index,
                                               int is_actual_test) TR_NOEXCEPT;
    /* 1 once the record was marked aborted by the user. */
    TESTREPORT_API int tr_test_is_aborted_by_user(int* out, const tr_suite* suite,
                                                  int index) TR_NOEXCEPT;
    /* Marks the record aborted by the user. */
    TESTREPORT_API int tr_test_set_aborted_by_user(tr_suite* suite, int index) TR_NOEXCEPT;
    /* 1 after tr_suite_create_report for a failed test whose header links to the next
     * failed one. */
    TESTREPORT_API int tr_test_points_to_failed_test(int* out, const tr_suite* suite,
                                                     int index) TR_NOEXCEPT;

    /* Counts one abort message of the record. */
    TESTREPORT_API int tr_test_incr_aborts(tr_suite* suite, int index) TR_NOEXCEPT;
    /* Counts one failure message of the record. */
    TESTREPORT_API int tr_test_incr_failures(tr_suite* suite, int index) TR_NOEXCEPT;
    /* Counts one warning message of the record. */
    TESTREPORT_API int tr_test_incr_warnings(tr_suite* suite, int index) TR_NOEXCEPT;
    /* Counts one info message of the record. */
    TESTREPORT_API int tr_test_incr_info(tr_suite* suite, int index) TR_NOEXCEPT;
    /* Counts one message of unknown status of the record. */
    TESTREPORT_API int tr_test_incr_unknowns(tr_suite* suite, int index) TR_NOEXCEPT;
    /* The abort messages counted. */
    TESTREPORT_API int tr_test_abort_count(uint32_t* out, const tr_suite* suite,
                                           int index) TR_NOEXCEPT;
    /* The failure messages counted. */
    TESTREPORT_API int tr_test_failure_count(uint32_t* out, const tr_suite* suite,
                                             int index) TR_NOEXCEPT;
    /* The warning messages counted. */
    TESTREPORT_API int tr_test_warning_count(uint32_t* out, const tr_suite* suite,
                                             int index) TR_NOEXCEPT;
    /* The info messages counted. */
    TESTREPORT_API int tr_test_info_count(uint32_t* out, const tr_suite* suite,
                                          int index) TR_NOEXCEPT;
    /* The messages of unknown status counted. */
    TESTREPORT_API int tr_test_unknown_count(uint32_t* out, const tr_suite* suite,
                                             int index) TR_NOEXCEPT;
    /* Counters and both times back to zero, the elapsed time unset; the name, status, flags
     * and skip mark stay. */
    TESTREPORT_API int tr_test_reset(tr_suite* suite, int index) TR_NOEXCEPT;

    /* The start time; stored in whole seconds, the fraction truncated. */
    TESTREPORT_API int tr_test_set_start_time(tr_suite* suite, int index,
                                              int64_t ticks) TR_NOEXCEPT;
    /* The stop time, in whole seconds like the start time. */
    TESTREPORT_API int tr_test_set_stop_time(tr_suite* suite, int index, int64_t ticks) TR_NOEXCEPT;
    /* The stored start time in ticks (whole seconds); 0 while unset. */
    TESTREPORT_API int tr_test_start_time(int64_t* out, const tr_suite* suite,
                                          int index) TR_NOEXCEPT;
    /* The stored stop time in ticks (whole seconds); 0 while unset. */
    TESTREPORT_API int tr_test_stop_time(int64_t* out, const tr_suite* suite,
                                         int index) TR_NOEXCEPT;
    /* Seconds from start to stop. */
    TESTREPORT_API int tr_test_duration(uint32_t* out, const tr_suite* suite,
                                        int index) TR_NOEXCEPT;
    /* The test's duration in microseconds, which the JUnit file gives to the millisecond. Set
     * here, it is used as given (a negative one counts as zero); unset, it is measured with a
     * monotonic clock from the tr_test_set_start_time call to the tr_test_set_stop_time call
     * (the whole seconds between the two times when they name other moments than the calls').
     * tr_test_reset unsets it. */
    TESTREPORT_API int tr_test_set_elapsed_us(tr_suite* suite, int index,
                                              int64_t microseconds) TR_NOEXCEPT;
    /* The duration as tr_test_set_elapsed_us describes it; 0 while a time is unset. */
    TESTREPORT_API int tr_test_elapsed_us(int64_t* out, const tr_suite* suite,
                                          int index) TR_NOEXCEPT;

    /* Records: skip and JUnit identity */

    /* Marks the record skipped: the test was not run, for `reason` (UTF-8; null: none given).
     * A skipped actual test whose status passes shows the "Skipped" badge and counts neither
     * as passed nor as failed; a failing status still makes it a failure. tr_test_reset
     * leaves the mark. */
    TESTREPORT_API int tr_test_skip(tr_suite* suite, int index, const char* reason) TR_NOEXCEPT;
    /* 1 once tr_test_skip marked the record. */
    TESTREPORT_API int tr_test_is_skipped(int* out, const tr_suite* suite, int index) TR_NOEXCEPT;
    /* The reason given to tr_test_skip; the empty text when none was given. */
    TESTREPORT_API int tr_test_skip_reason(char* buf, size_t cap, size_t* len,
                                           const tr_suite* suite, int index) TR_NOEXCEPT;
    /* How the JUnit file names this case (UTF-8): its classname and name attributes. A null
     * text keeps that part's default: the suite's name as classname, the record's name as
     * name. */
    TESTREPORT_API int tr_test_set_junit_identity(tr_suite* suite, int index,
                                                  const char* class_name,
                                                  const char* case_name) TR_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* TESTREPORT_TESTREPORT_H */
