/* The C interface's failures as a C program sees them: every bad argument, a missing
 * record, a failed report, JUnit file, copy and recovery, the buffer rule for text out,
 * the thread's error text, a bad out-buffer refused before a file is written, and invalid
 * UTF-8 in a DUT text. Each failure leaves the process and the suite usable.
 *
 * With the argument "documents-is-a-file" it checks only that creating a suite where the
 * Documents folder is a plain file (HOME prepared by the test) fails with TR_ETEMPDIR;
 * with "non-utf8-paths" (POSIX, where a path may hold any bytes) only that the error text
 * quoting a path that is not UTF-8 is UTF-8. */
#include "capi_checks.h"

#include <testreport/testreport.h>

#include <stdlib.h>
#include <string.h>

/* A text out of the C interface into a fresh buffer; "" on failure. */
static char text_buffer[4096];

static const char* suite_text(int (*read)(char*, size_t, size_t*, const tr_suite*),
                              const tr_suite* suite)
{
    size_t length = 0;
    if (read(text_buffer, sizeof text_buffer, &length, suite) != TR_OK)
        return "";
    return text_buffer;
}

static int starts_with(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* The report's line that starts with `prefix`, or "" (whole lines, without the line end). */
static const char* report_line(const char* path, const char* prefix)
{
    static char line[4096];
    FILE* file = fopen(path, "r");
    if (!file)
        return "";
    while (fgets(line, sizeof line, file))
    {
        if (starts_with(line, prefix))
        {
            line[strcspn(line, "\n")] = '\0';
            fclose(file);
            return line;
        }
    }
    fclose(file);
    return "";
}

static void check_library(void)
{
    static const int codes[] = {TR_OK,         TR_EINVAL,   TR_ENOMEM,   TR_EIO,
                                TR_EDOCUMENTS, TR_ETEMPDIR, TR_ECONVERT, TR_ERANGE,
                                TR_EBUSY,      TR_ENOENT,   TR_EINTERNAL};
    size_t i, j;
    CHECK(tr_version() == TR_VERSION_NUMBER);
    CHECK(strcmp(tr_last_error(), "") == 0);
    for (i = 0; i < sizeof codes / sizeof codes[0]; ++i)
        for (j = i + 1; j < sizeof codes / sizeof codes[0]; ++j)
            CHECK(strcmp(tr_error_str(codes[i]), tr_error_str(codes[j])) != 0);
    CHECK(strcmp(tr_error_str(TR_ERANGE), "no such test") == 0);
    CHECK(strcmp(tr_error_str(TR_EBUSY), "the run is still alive") == 0);
    CHECK(strcmp(tr_error_str(TR_ENOENT), "no run here") == 0);
    CHECK(strcmp(tr_error_str(12345), "unknown result code") == 0);
    CHECK(tr_is_passing_status(TR_STATUS_WARNING) == 1);
    CHECK(tr_is_passing_status(TR_STATUS_PASS | TR_STATUS_FAIL) == 0);
    CHECK(tr_now() > (int64_t)16000000000000000); /* after 2020 */
}

static void check_null_arguments(tr_suite* suite)
{
    tr_suite* none = (tr_suite*)&none; /* must be reset to null on failure */
    size_t length = 99;
    int value = 0;
    uint32_t count = 0;

    CHECK_FAILS_WITH(tr_suite_create(NULL, "Log", "Sub", NULL, 1, NULL), TR_EINVAL,
                     "tr_suite_create: out is null");
    CHECK_FAILS_WITH(tr_suite_create(&none, NULL, "Sub", NULL, 1, NULL), TR_EINVAL,
                     "tr_suite_create: log_name is null");
    CHECK(none == NULL);
    CHECK_FAILS_WITH(tr_suite_create(&none, "Log", NULL, NULL, 1, NULL), TR_EINVAL,
                     "tr_suite_create: sub_path is null");
    CHECK_FAILS_WITH(tr_suite_add_test(NULL, NULL, "Test"), TR_EINVAL,
                     "tr_suite_add_test: suite is null");
    CHECK_FAILS_WITH(tr_suite_passed(NULL, suite), TR_EINVAL, "tr_suite_passed: out is null");
    CHECK_FAILS_WITH(tr_suite_add_meta(suite, "Name", NULL), TR_EINVAL,
                     "tr_suite_add_meta: content is null");
    CHECK_FAILS_WITH(tr_suite_log_stats(&count, &count, NULL, &count, &count, suite), TR_EINVAL,
                     "tr_suite_log_stats: warnings is null");
    CHECK_FAILS_WITH(tr_test_write(suite, 1, TR_STATUS_INFO, NULL, NULL), TR_EINVAL,
                     "tr_test_write: message is null");
    CHECK_FAILS_WITH(tr_test_is_open(&value, NULL, 1), TR_EINVAL, "tr_test_is_open: suite is null");
    CHECK_FAILS_WITH(tr_suite_log_directory(NULL, 8, &length, suite), TR_EINVAL,
                     "tr_suite_log_directory: buf is null");
    CHECK_FAILS_WITH(tr_suite_log_directory(text_buffer, sizeof text_buffer, NULL, suite),
                     TR_EINVAL, "tr_suite_log_directory: len is null");
    CHECK_FAILS_WITH(
        tr_suite_copy_to_log_dir(text_buffer, sizeof text_buffer, &length, suite, NULL), TR_EINVAL,
        "tr_suite_copy_to_log_dir: source is null");
    tr_suite_free(NULL);
}

static void check_indexes(tr_suite* suite)
{
    int record_count = 0;
    uint32_t status = 0;
    CHECK(tr_suite_record_count(&record_count, suite) == TR_OK && record_count == 1);
    CHECK_FAILS_WITH(tr_test_write(suite, 0, TR_STATUS_INFO, "x", NULL), TR_ERANGE,
                     "tr_test_write: no test at index 0 (the suite has 1)");
    CHECK_FAILS_WITH(tr_test_status(&status, suite, 2), TR_ERANGE,
                     "tr_test_status: no test at index 2 (the suite has 1)");
    CHECK_FAILS_WITH(tr_test_incr_failures(suite, -1), TR_ERANGE,
                     "tr_test_incr_failures: no test at index -1 (the suite has 1)");
    /* A success leaves the last failure's text in place. */
    CHECK(tr_test_status(&status, suite, 1) == TR_OK && status == TR_STATUS_PASS);
    CHECK(strcmp(tr_last_error(), "tr_test_incr_failures: no test at index -1 (the suite has 1)") ==
          0);
}

static void check_text_out(const tr_suite* suite)
{
    char small[6];
    size_t length = 0;
    memset(small, 'x', sizeof small);
    CHECK(tr_test_anchor(NULL, 0, &length, suite, 1) == TR_OK && length == 8);
    CHECK(tr_test_anchor(small, sizeof small, &length, suite, 1) == TR_OK);
    CHECK(length == 8 && memcmp(small, "ancho", 6) == 0);
    CHECK(tr_test_anchor(small, 1, &length, suite, 1) == TR_OK && length == 8 && small[0] == 0);
    CHECK(tr_test_anchor(text_buffer, 9, &length, suite, 1) == TR_OK);
    CHECK(strcmp(text_buffer, "anchor_1") == 0);
}

static void check_copy(const tr_suite* suite)
{
    size_t length = 0;
    char source[4096];
    FILE* file;
    CHECK(tr_suite_copy_to_log_dir(text_buffer, sizeof text_buffer, &length, suite,
                                   "no such file.vif") == TR_EIO);
    /* The library's own text, not prefixed with the function's name. */
    CHECK(strlen(tr_last_error()) > 0 && !starts_with(tr_last_error(), "tr_"));

    snprintf(source, sizeof source, "%s", suite_text(tr_suite_log_directory, suite));
    strcat(source, "/../copied.vif");
    file = fopen(source, "w");
    CHECK(file != NULL);
    if (!file)
        return;
    fputs("vif\n", file);
    fclose(file);
    CHECK(tr_suite_copy_to_log_dir(text_buffer, sizeof text_buffer, &length, suite, source) ==
          TR_OK);
    CHECK(length == strlen(text_buffer) && strstr(text_buffer, "copied.vif") != NULL);
    file = fopen(text_buffer, "r");
    CHECK(file != NULL);
    if (file)
        fclose(file);
}

/* A fragment that is gone when the report is made fails the report with TR_EIO; the suite
 * can still be asked and freed. */
static void check_failed_report(void)
{
    tr_suite* suite = NULL;
    int test = 0;
    int passed = 0;
    char fragment[4096];
    CHECK(tr_suite_create(&suite, "Failed report", "capi\\failed report", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return;
    CHECK(tr_suite_add_test(&test, suite, "Gone") == TR_OK && test == 1);
    CHECK(tr_test_file_name(fragment, sizeof fragment, &(size_t){0}, suite, test) == TR_OK);
    CHECK(tr_test_close(suite, test) == TR_OK);
    CHECK(remove(fragment) == 0);
    CHECK(tr_suite_create_report(suite) == TR_EIO);
    CHECK(strlen(tr_last_error()) > 0 && !starts_with(tr_last_error(), "tr_"));
    CHECK(tr_suite_create_junit_file(fragment, sizeof fragment, &(size_t){0}, suite) == TR_EIO);
    CHECK(tr_suite_passed(&passed, suite) == TR_OK && passed == 1);
    tr_suite_free(suite);
}

/* A run freed before its report gets it from the recovery; a run still alive is refused
 * with TR_EBUSY, a folder without a run with TR_ENOENT, each with the recovery's own text. */
static void check_recovery(void)
{
    tr_suite* suite = NULL;
    int test = 0;
    size_t length = 0;
    char directory[4096];
    char report[4096];
    char recovered[4096];
    char expected[4200];
    CHECK(tr_suite_create(&suite, "Recovered", "capi\\recovered", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return;
    CHECK(tr_suite_add_test(&test, suite, "Interrupted") == TR_OK);
    CHECK(tr_test_write(suite, test, TR_STATUS_INFO, "kept", NULL) == TR_OK);
    CHECK(tr_suite_log_directory(directory, sizeof directory, &length, suite) == TR_OK);
    CHECK(tr_suite_report_path(report, sizeof report, &length, suite) == TR_OK);
    snprintf(expected, sizeof expected, "The run in %s is still alive.", directory);
    CHECK_FAILS_WITH(tr_recover_report(recovered, sizeof recovered, &length, directory), TR_EBUSY,
                     expected);
    tr_suite_free(suite);

    CHECK(tr_recover_report(recovered, sizeof recovered, &length, directory) == TR_OK);
    CHECK(strcmp(recovered, report) == 0 && length == strlen(report));
    CHECK(strcmp(report_line(report, "</BODY>"), "</BODY></HTML>") == 0);

    strcat(directory, "-none");
    snprintf(expected, sizeof expected, "No run to recover in %s: it has no temporary directory.",
             directory);
    CHECK_FAILS_WITH(tr_recover_report(recovered, sizeof recovered, &length, directory), TR_ENOENT,
                     expected);
    CHECK_FAILS_WITH(tr_recover_report(recovered, sizeof recovered, &length, NULL), TR_EINVAL,
                     "tr_recover_report: log_directory is null");
}

static int file_exists(const char* path)
{
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    fclose(file);
    return 1;
}

/* A function that writes a file refuses a bad out-buffer before it writes anything. */
static void check_out_buffer_before_work(void)
{
    tr_suite* suite = NULL;
    int test = 0;
    size_t length = 0;
    char directory[2048];
    char report[2048];
    char junit[4096];
    char source[4096];
    char copy[4096];
    FILE* file;
    CHECK(tr_suite_create(&suite, "Out buffer", "capi\\out buffer", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return;
    CHECK(tr_suite_add_test(&test, suite, "Only") == TR_OK);
    CHECK(tr_test_close(suite, test) == TR_OK);
    CHECK(tr_suite_log_directory(directory, sizeof directory, &length, suite) == TR_OK);
    CHECK(tr_suite_report_path(report, sizeof report, &length, suite) == TR_OK);
    snprintf(junit, sizeof junit, "%.*s.xml", (int)(strlen(report) - 5), report);

    CHECK_FAILS_WITH(tr_suite_create_junit_file(NULL, 8, &length, suite), TR_EINVAL,
                     "tr_suite_create_junit_file: buf is null");
    CHECK_FAILS_WITH(tr_suite_create_junit_file(junit, sizeof junit, NULL, suite), TR_EINVAL,
                     "tr_suite_create_junit_file: len is null");
    CHECK(!file_exists(junit));

    snprintf(source, sizeof source, "%s/../out-buffer.vif", directory);
    snprintf(copy, sizeof copy, "%s/out-buffer.vif", directory);
    file = fopen(source, "w");
    CHECK(file != NULL);
    if (file)
    {
        fputs("vif\n", file);
        fclose(file);
    }
    CHECK_FAILS_WITH(tr_suite_copy_to_log_dir(NULL, 8, &length, suite, source), TR_EINVAL,
                     "tr_suite_copy_to_log_dir: buf is null");
    CHECK(!file_exists(copy));
    tr_suite_free(suite);

    /* The run is dead now: its report is only made by a call with a good buffer. */
    CHECK_FAILS_WITH(tr_recover_report(NULL, 8, &length, directory), TR_EINVAL,
                     "tr_recover_report: buf is null");
    CHECK_FAILS_WITH(tr_recover_report(report, sizeof report, NULL, directory), TR_EINVAL,
                     "tr_recover_report: len is null");
    CHECK(!file_exists(report));
    CHECK(tr_recover_report(NULL, 0, &length, directory) == TR_OK && length > 0);
    CHECK(file_exists(report));
}

/* The thread's error text is UTF-8 whatever the path it quotes: a non-ASCII path comes back
 * as the caller gave it. */
static void check_error_text_quotes_paths_as_utf8(void)
{
    char recovered[64];
    size_t length = 0;
    CHECK(tr_recover_report(recovered, sizeof recovered, &length, "capi-no-run-\xe2\x82\xac") ==
          TR_ENOENT);
    CHECK(strstr(tr_last_error(), " capi-no-run-\xe2\x82\xac") != NULL);
}

/* Invalid UTF-8 in a DUT text is stored with U+FFFD in its place. */
static void check_dut_replacement(void)
{
    tr_suite* suite = NULL;
    size_t length = 0;
    char report[4096];
    CHECK(tr_suite_create(&suite, "DUT text", "capi\\dut text", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return;
    CHECK(tr_suite_set_dut_info_exists(suite, 1) == TR_OK);
    CHECK(tr_suite_set_dut_tid(suite, "A\xff"
                                      "B\xe2\x82"
                                      "C\xed\xa0\x80"
                                      "D\xe2\x82\xac") == TR_OK);
    CHECK(tr_suite_create_report(suite) == TR_OK);
    CHECK(tr_suite_report_path(report, sizeof report, &length, suite) == TR_OK);
    CHECK(strcmp(report_line(report, "\t<DIV><STRONG>TEST ID NUMBER (TID)</STRONG>"),
                 "\t<DIV><STRONG>TEST ID NUMBER (TID)</STRONG>: "
                 "A\xef\xbf\xbd"
                 "B\xef\xbf\xbd"
                 "C\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                 "D\xe2\x82\xac<BR></DIV>") == 0);
    {
        /* The JUnit file stands beside the report: same name, ".xml". */
        char junit[4096];
        FILE* file;
        CHECK(tr_suite_create_junit_file(junit, sizeof junit, &length, suite) == TR_OK);
        CHECK(length == strlen(junit) && length == strlen(report) - 1);
        CHECK(strncmp(junit, report, length - 3) == 0 && strcmp(junit + length - 4, ".xml") == 0);
        file = fopen(junit, "r");
        CHECK(file != NULL);
        if (file)
            fclose(file);
        /* A path of its own: the file written there, its path handed back. */
        {
            char named[4096 + 8];
            char at[4096];
            snprintf(named, sizeof named, "%s.ci.xml", report);
            CHECK(tr_suite_create_junit_file_at(at, sizeof at, &length, suite, named) == TR_OK);
            CHECK(strcmp(at, named) == 0);
            file = fopen(named, "r");
            CHECK(file != NULL);
            if (file)
                fclose(file);
            CHECK(tr_suite_create_junit_file_at(at, sizeof at, &length, suite, NULL) == TR_OK);
            CHECK(strcmp(at, junit) == 0);
        }
    }
    CHECK(tr_suite_delete_temp_files(suite) == TR_OK);
    tr_suite_free(suite);
}

/* On POSIX a path is bytes: the error text quotes one that is not UTF-8 with U+FFFD for
 * each ill-formed part, in the recovery's own text and in the library's copy failure. */
static int check_non_utf8_paths(void)
{
    tr_suite* suite = NULL;
    char out[4096];
    size_t length = 0;
    const char* error;
    CHECK(tr_recover_report(out, sizeof out, &length,
                            "capi-no-run-\xff"
                            "A\xe2\x82") == TR_ENOENT);
    error = tr_last_error();
    CHECK(strstr(error, " capi-no-run-\xef\xbf\xbd"
                        "A\xef\xbf\xbd") != NULL);
    CHECK(strchr(error, '\xff') == NULL);

    CHECK(tr_suite_create(&suite, "Non-UTF-8", "capi\\non utf8", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return capi_summary();
    CHECK(tr_suite_copy_to_log_dir(out, sizeof out, &length, suite,
                                   "no such file \xed\xa0\x80.vif") == TR_EIO);
    error = tr_last_error();
    CHECK(strstr(error, "no such file \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.vif") != NULL);
    CHECK(strstr(error, "\xed") == NULL);
    tr_suite_free(suite);
    tr_cleanup();
    return capi_summary();
}

static int check_documents_is_a_file(void)
{
    tr_suite* suite = (tr_suite*)&suite;
    const char* prefix = "Error creating temporary log directory: ";
    CHECK(tr_suite_create(&suite, "Log", "Sub", NULL, 1, NULL) == TR_ETEMPDIR);
    CHECK(suite == NULL);
    CHECK(starts_with(tr_last_error(), prefix));
    return capi_summary();
}

int main(int argc, char** argv)
{
    tr_suite* suite = NULL;
    int test = 0;
    if (argc > 1 && strcmp(argv[1], "documents-is-a-file") == 0)
        return check_documents_is_a_file();
    if (argc > 1 && strcmp(argv[1], "non-utf8-paths") == 0)
        return check_non_utf8_paths();

    check_library();
    CHECK(tr_suite_create(&suite, "Error paths", "capi\\error paths", "C", 1, "capi") == TR_OK);
    if (!suite)
        return capi_summary();
    CHECK(tr_suite_add_test(&test, suite, "Only") == TR_OK && test == 1);
    check_null_arguments(suite);
    check_indexes(suite);
    check_text_out(suite);
    check_copy(suite);
    tr_suite_free(suite);

    check_failed_report();
    check_dut_replacement();
    check_recovery();
    check_out_buffer_before_work();
    check_error_text_quotes_paths_as_utf8();
    tr_cleanup();
    return capi_summary();
}
