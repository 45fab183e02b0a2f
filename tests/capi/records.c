/* The C interface's record calls beyond messages: the skip mark and its reason, the
 * stored start and stop times, the sub-second elapsed time, the JUnit identity, the
 * suite's skipped count and the JUnit write's failure text, as a C program sees them. */
#include "capi_checks.h"

#include <testreport/testreport.h>

#include <stdio.h>
#include <string.h>

/* 2024-01-02 03:04:05 UTC in ticks, and the ticks of one second. */
#define SOME_SECOND ((int64_t)17041646450000000)
#define TICKS_PER_SECOND ((int64_t)10000000)

/* The record's skip reason; "<failed>" when the call fails. */
static const char* skip_reason(const tr_suite* suite, int index)
{
    static char text[256];
    size_t length = 0;
    if (tr_test_skip_reason(text, sizeof text, &length, suite, index) != TR_OK)
        return "<failed>";
    return length == strlen(text) ? text : "<length differs>";
}

static int skipped(const tr_suite* suite, int index)
{
    int value = -1;
    CHECK(tr_test_is_skipped(&value, suite, index) == TR_OK);
    return value;
}

static int64_t elapsed_us(const tr_suite* suite, int index)
{
    int64_t value = -1;
    CHECK(tr_test_elapsed_us(&value, suite, index) == TR_OK);
    return value;
}

/* The report's whole line that holds `text`, or "" (without the line end). */
static const char* report_line_with(const char* path, const char* text)
{
    static char line[4096];
    FILE* file = fopen(path, "r");
    if (!file)
        return "";
    while (fgets(line, sizeof line, file))
    {
        if (strstr(line, text))
        {
            line[strcspn(line, "\n")] = '\0';
            fclose(file);
            return line;
        }
    }
    fclose(file);
    return "";
}

static int starts_and_ends(const char* text, const char* head, const char* tail)
{
    const size_t length = strlen(text);
    return strncmp(text, head, strlen(head)) == 0 && length >= strlen(tail) &&
           strcmp(text + length - strlen(tail), tail) == 0;
}

/* A record is not skipped until it is marked; the reason is the empty text when none was
 * given, and Reset keeps the mark. */
static void check_skip_mark(tr_suite* suite)
{
    int given = 0;
    int none = 0;
    CHECK(tr_suite_add_test(&given, suite, "Given a reason") == TR_OK);
    CHECK(tr_suite_add_test(&none, suite, "Without reason") == TR_OK);
    CHECK(skipped(suite, given) == 0);
    CHECK(strcmp(skip_reason(suite, given), "") == 0);

    CHECK(tr_test_skip(suite, given, "needs the DUT on port 3 \xe2\x82\xac") == TR_OK);
    CHECK(tr_test_skip(suite, none, NULL) == TR_OK);
    CHECK(skipped(suite, given) == 1 && skipped(suite, none) == 1);
    CHECK(strcmp(skip_reason(suite, given), "needs the DUT on port 3 \xe2\x82\xac") == 0);
    CHECK(strcmp(skip_reason(suite, none), "") == 0);
    CHECK(tr_test_reset(suite, given) == TR_OK);
    CHECK(skipped(suite, given) == 1);
    CHECK(strcmp(skip_reason(suite, given), "needs the DUT on port 3 \xe2\x82\xac") == 0);

    CHECK_FAILS_WITH(tr_test_skip(suite, 99, "x"), TR_ERANGE,
                     "tr_test_skip: no test at index 99 (the suite has 2)");
    CHECK_FAILS_WITH(tr_test_is_skipped(NULL, suite, given), TR_EINVAL,
                     "tr_test_is_skipped: out is null");
    CHECK_FAILS_WITH(tr_test_skip_reason(NULL, 4, &(size_t){0}, suite, given), TR_EINVAL,
                     "tr_test_skip_reason: buf is null");
    CHECK_FAILS_WITH(tr_test_skip_reason(NULL, 0, NULL, suite, given), TR_EINVAL,
                     "tr_test_skip_reason: len is null");
}

/* The stored times are whole seconds (the fraction truncated), 0 while unset; the elapsed
 * time is the one given, else the whole seconds between times that name other moments
 * than the calls', and Reset unsets it with the times. */
static void check_times(tr_suite* suite)
{
    int test = 0;
    int64_t ticks = -1;
    CHECK(tr_suite_add_test(&test, suite, "Timed") == TR_OK);
    CHECK(tr_test_start_time(&ticks, suite, test) == TR_OK && ticks == 0);
    CHECK(tr_test_stop_time(&ticks, suite, test) == TR_OK && ticks == 0);
    CHECK(elapsed_us(suite, test) == 0);

    CHECK(tr_test_set_start_time(suite, test, SOME_SECOND + 1234567) == TR_OK);
    CHECK(tr_test_set_stop_time(suite, test, SOME_SECOND + 3 * TICKS_PER_SECOND + 9999999) ==
          TR_OK);
    CHECK(tr_test_start_time(&ticks, suite, test) == TR_OK && ticks == SOME_SECOND);
    CHECK(tr_test_stop_time(&ticks, suite, test) == TR_OK &&
          ticks == SOME_SECOND + 3 * TICKS_PER_SECOND);
    CHECK(elapsed_us(suite, test) == 3000000);

    {
        static const struct
        {
            int64_t given;
            int64_t read;
        } cases[] = {{900000, 900000}, {1, 1}, {0, 0}, {-5, 0}, {86400000000, 86400000000}};
        size_t i;
        for (i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        {
            CHECK(tr_test_set_elapsed_us(suite, test, cases[i].given) == TR_OK);
            CHECK(elapsed_us(suite, test) == cases[i].read);
        }
    }

    CHECK(tr_test_reset(suite, test) == TR_OK);
    CHECK(tr_test_start_time(&ticks, suite, test) == TR_OK && ticks == 0);
    CHECK(elapsed_us(suite, test) == 0);
    CHECK_FAILS_WITH(tr_test_start_time(NULL, suite, test), TR_EINVAL,
                     "tr_test_start_time: out is null");
    CHECK_FAILS_WITH(tr_test_elapsed_us(&ticks, suite, 0), TR_ERANGE,
                     "tr_test_elapsed_us: no test at index 0 (the suite has 3)");
    CHECK_FAILS_WITH(tr_test_set_elapsed_us(NULL, 1, 5), TR_EINVAL,
                     "tr_test_set_elapsed_us: suite is null");
}

static void check_junit_identity(tr_suite* suite)
{
    CHECK(tr_test_set_junit_identity(suite, 1, "Hub.Power", "Reset under load") == TR_OK);
    CHECK(tr_test_set_junit_identity(suite, 1, NULL, NULL) == TR_OK);
    CHECK_FAILS_WITH(tr_test_set_junit_identity(suite, 4, "A", "B"), TR_ERANGE,
                     "tr_test_set_junit_identity: no test at index 4 (the suite has 3)");
}

/* Which actual tests count as skipped, passed and failed: a failing status wins over the
 * mark, and a section is never counted. */
static void check_counts(void)
{
    static const struct
    {
        const char* name;
        int actual;
        uint32_t status;
        int skip;
    } records[] = {
        {"Passed", 1, TR_STATUS_PASS, 0},
        {"Skipped", 1, TR_STATUS_PASS, 1},
        {"Skipped with a warning", 1, TR_STATUS_WARNING, 1},
        {"Skipped but failed", 1, TR_STATUS_FAIL, 1},
        {"Skipped section", 0, TR_STATUS_PASS, 1},
    };
    tr_suite* suite = NULL;
    int count = -1;
    size_t i;
    size_t length = 0;
    char report[4096];
    char junit_error[64];
    CHECK(tr_suite_create(&suite, "Skip counts", "capi\\skip counts", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return;
    for (i = 0; i < sizeof records / sizeof records[0]; ++i)
    {
        int test = 0;
        CHECK(tr_suite_add_test(&test, suite, records[i].name) == TR_OK);
        CHECK(tr_test_set_actual_test(suite, test, records[i].actual) == TR_OK);
        CHECK(tr_test_set_status(suite, test, records[i].status) == TR_OK);
        if (records[i].skip)
            CHECK(tr_test_skip(suite, test, "not wired") == TR_OK);
        CHECK(tr_test_close(suite, test) == TR_OK);
    }
    CHECK(tr_suite_test_count(&count, suite) == TR_OK && count == 4);
    CHECK(tr_suite_skipped_test_count(&count, suite) == TR_OK && count == 2);
    CHECK(tr_suite_passed_test_count(&count, suite) == TR_OK && count == 1);
    CHECK(tr_suite_failed_test_count(&count, suite) == TR_OK && count == 1);
    CHECK_FAILS_WITH(tr_suite_skipped_test_count(NULL, suite), TR_EINVAL,
                     "tr_suite_skipped_test_count: out is null");

    /* The report shows the badge; no JUnit file was asked for, so no failure is told. */
    CHECK(tr_suite_create_report(suite) == TR_OK);
    CHECK(tr_suite_report_path(report, sizeof report, &length, suite) == TR_OK);
    /* The badge's look is the report's own business: its class and text are checked here. */
    CHECK(starts_and_ends(report_line_with(report, "'anchor_2'"),
                          "<DIV id='test-header'><A  name='anchor_2'>Skipped</A>"
                          "<DIV class='test-skip'",
                          ">Skipped</DIV></DIV>"));
    CHECK(strcmp(report_line_with(report, "'anchor_4'"),
                 "<DIV id='test-header'><A  name='anchor_4'>Skipped but failed</A>"
                 "<DIV class='test-fail'>Failed</DIV></DIV>") == 0);
    strcpy(junit_error, "unchanged");
    CHECK(tr_suite_junit_error(junit_error, sizeof junit_error, &length, suite) == TR_OK);
    CHECK(strcmp(junit_error, "") == 0 && length == 0);
    CHECK_FAILS_WITH(tr_suite_junit_error(junit_error, sizeof junit_error, NULL, suite), TR_EINVAL,
                     "tr_suite_junit_error: len is null");
    CHECK(tr_suite_delete_temp_files(suite) == TR_OK);
    tr_suite_free(suite);
}

int main(void)
{
    tr_suite* suite = NULL;
    CHECK(tr_suite_create(&suite, "Records", "capi\\records", NULL, 1, NULL) == TR_OK);
    if (!suite)
        return capi_summary();
    check_skip_mark(suite);
    check_times(suite);
    check_junit_identity(suite);
    tr_suite_free(suite);
    check_counts();
    tr_cleanup();
    return capi_summary();
}
