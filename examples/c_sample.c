/* The sample test application in C: records the same simulated suite as sample_suite.cpp
 * through the C interface, writes the HTML report and prints where it is. */

#include <testreport/testreport.h>

#include <stdio.h>
#include <stdlib.h>

/* Every call of the C interface is checked; the first failure ends the run with its text. */
#define TRY(call)                                                                                  \
    do                                                                                             \
    {                                                                                              \
        if ((call) != TR_OK)                                                                       \
            return fail(#call);                                                                    \
    } while (0)

/* Returns 1 so that callers can write "return fail(...)". That 1 passes up through write_counted,
   the test functions and record_suite until main returns it as the exit code. The error text is
   fetched here, right after the failed call, before the clean-up calls in main run. */
static int fail(const char* call)
{
    fprintf(stderr, "c_sample: %s failed: %s\n", call, tr_last_error());
    return 1;
}

/* Writes one message and counts it by its status, as the C++ sample does. */
static int write_counted(tr_suite* suite, int test, uint32_t status, const char* message,
                         const char* style)
{
    /* The message is written before it is counted, so a failed write returns 1 with the counters
       untouched. */
    TRY(tr_test_write(suite, test, status, message, style));
    switch (status)
    {
    case TR_STATUS_FAIL:
        TRY(tr_test_incr_failures(suite, test));
        break;
    case TR_STATUS_ABORT:
        TRY(tr_test_incr_aborts(suite, test));
        break;
    case TR_STATUS_WARNING:
        TRY(tr_test_incr_warnings(suite, test));
        break;
    case TR_STATUS_UNKNOWN:
        TRY(tr_test_incr_unknowns(suite, test));
        break;
    /* TR_STATUS_FAIL_INFO has no case of its own and lands here, so the temperature line in
       event_log counts as info, not as a failure. */
    default:
        TRY(tr_test_incr_info(suite, test));
        break;
    }
    return 0;
}

static int power_on_self_test(tr_suite* suite, int test)
{
    /* 0 means success, so || goes on to the second message only after the first was recorded, and
       the whole expression yields 0 or 1. This is the one test function that sets no status
       itself. */
    return write_counted(suite, test, TR_STATUS_INFO, "Applying 5.0 V to the device", NULL) ||
           write_counted(suite, test, TR_STATUS_INFO, "Self-test completed in 120 ms", NULL);
}

static int firmware_version(tr_suite* suite, int test)
{
    if (write_counted(suite, test, TR_STATUS_INFO, "Firmware reports version 2.4.1", NULL) ||
        write_counted(suite, test, TR_STATUS_WARNING,
                      "Version 2.4.1 is older than the recommended 2.5.0", NULL))
        return 1;
    TRY(tr_test_set_status(suite, test, TR_STATUS_WARNING));
    return 0;
}

/* The return value tells whether recording worked, not how the simulated test ended: with one info
   and two failures counted, this still returns 0 and the run goes on to the next test. */
static int port_voltages(tr_suite* suite, int test)
{
    if (write_counted(suite, test, TR_STATUS_INFO, "Port 1: 5.02 V", NULL) ||
        write_counted(suite, test, TR_STATUS_FAIL, "Port 2: 4.41 V, expected 4.75 V to 5.25 V",
                      NULL) ||
        write_counted(suite, test, TR_STATUS_FAIL, "Port 3: 0.00 V, expected 4.75 V to 5.25 V",
                      NULL))
        return 1;
    TRY(tr_test_set_status(suite, test, TR_STATUS_FAIL));
    return 0;
}

static int reset_under_load(tr_suite* suite, int test)
{
    if (write_counted(suite, test, TR_STATUS_INFO, "Drawing 900 mA from every port", NULL) ||
        write_counted(suite, test, TR_STATUS_ABORT, "The device stopped answering; test aborted",
                      NULL))
        return 1;
    /* The status is set by its own call, next to the abort counter that write_counted raised. The
       abort concerns this test alone; returning 0 lets record_suite continue with the event log. */
    TRY(tr_test_set_status(suite, test, TR_STATUS_ABORT));
    return 0;
}

static int event_log(tr_suite* suite, int test)
{
    /* The first message holds three line breaks, so it is four lines of text but one info count.
       The UTF-8 literals are split after \xBC and \xB0 because a hex escape takes in every hex
       digit that follows: "\xBCf" or "\xB0C" would be read as one oversized escape. In all, this
       test counts four infos and one unknown. */
    if (write_counted(suite, test, TR_STATUS_INFO,
                      "Event log read back:\n  00:01 power on\n  00:02 ports enabled\n"
                      "  00:05 self-test passed",
                      NULL) ||
        write_counted(suite, test, TR_STATUS_INFO,
                      "Register dump: <ctrl=0x1F> & <status=\"ready\"> (it's fine)", NULL) ||
        /* UTF-8: "Device label: Prüfgerät Ω-7 — “Zürich” lab" */
        write_counted(
            suite, test, TR_STATUS_INFO,
            "Device label: Pr\xC3\xBC"
            "fger\xC3\xA4t \xCE\xA9-7 \xE2\x80\x94 \xE2\x80\x9CZ\xC3\xBCrich\xE2\x80\x9D lab",
            NULL) ||
        write_counted(suite, test, TR_STATUS_FAIL_INFO,
                      "Temperature 71 \xC2\xB0"
                      "C, close to the 75 \xC2\xB0"
                      "C limit",
                      "color: DarkOrange; font-family: 'Courier New'") ||
        write_counted(suite, test, TR_STATUS_UNKNOWN, "Unrecognised reply 0xFF", NULL))
        return 1;
    TRY(tr_test_set_status(suite, test, TR_STATUS_INFO));
    return 0;
}

/* One row of the table in record_suite. run gets the suite and the test's index, and returns 0
   once everything is recorded or nonzero after a failed call. */
struct simulated_test
{
    const char* name;
    int (*run)(tr_suite* suite, int test);
};

static int record_suite(tr_suite* suite)
{
    /* Tests are recorded in the order of the rows; a new test needs only a function and a row,
       since the loop takes its count from the array. */
    static const struct simulated_test tests[] = {
        {"Power-on self-test", power_on_self_test},
        {"Firmware version", firmware_version},
        {"Port voltages", port_voltages},
        {"Reset under load", reset_under_load},
        {"Event log", event_log},
    };
    char os_text[256];
    int setup = 0;
    size_t i;
    size_t os_length = 0;

    TRY(tr_os_text(os_text, sizeof os_text, &os_length));
    TRY(tr_suite_set_suite_name(suite, "Hub power and reset tests"));
    TRY(tr_suite_set_os_version(suite, os_text));
    TRY(tr_suite_set_dut_info_exists(suite, 1));
    TRY(tr_suite_set_dut_tid(suite, "TID-0042"));
    TRY(tr_suite_set_dut_test_bed(suite, "Bench 3"));
    TRY(tr_suite_set_dut_room_number(suite, "B-117"));
    TRY(tr_suite_set_dut_comments(suite, "Prototype, rev. C board"));
    TRY(tr_suite_add_meta(suite, "Station", "Bench 3"));
    TRY(tr_suite_add_meta(suite, "Firmware", "2.4.1"));
    TRY(tr_suite_set_release_build(suite, 0));

    /* The index of the new entry comes back through the first argument and names the entry in the
       later calls. Unlike the entries in the loop, Setup is not marked as an actual test and gets
       no start or stop time. */
    TRY(tr_suite_add_test(&setup, suite, "Setup"));
    TRY(tr_test_generate_temp_header(suite, setup));
    if (write_counted(suite, setup, TR_STATUS_INFO, "Connecting to the device on COM3", NULL))
        return 1;
    TRY(tr_test_close(suite, setup));

    for (i = 0; i < sizeof tests / sizeof tests[0]; ++i)
    {
        int test = 0;
        TRY(tr_suite_add_test(&test, suite, tests[i].name));
        TRY(tr_test_set_actual_test(suite, test, 1));
        TRY(tr_test_set_start_time(suite, test, tr_now()));
        /* The header is generated after the start time is set and before run writes the first
           message; the stop time then follows the last message and precedes the close. */
        TRY(tr_test_generate_temp_header(suite, test));
        /* A failed call leaves at once: this test stays unclosed and no report is created, but
           main still frees the suite. */
        if (tests[i].run(suite, test))
            return 1;
        TRY(tr_test_set_stop_time(suite, test, tr_now()));
        TRY(tr_test_close(suite, test));
    }

    /* The report is created while the temporary files still exist; they are deleted only after
       that has succeeded. */
    TRY(tr_suite_create_report(suite));
    TRY(tr_suite_delete_temp_files(suite));
    return 0;
}

static int print_report_path(const tr_suite* suite)
{
    size_t length = 0;
    char* path;
    /* The first call passes no buffer and only asks for the length, which excludes the terminating
       zero. A path of 40 bytes gives length 40, so 41 bytes are allocated and passed as the
       capacity of the second call. */
    TRY(tr_suite_report_path(NULL, 0, &length, suite));
    path = malloc(length + 1);
    if (!path)
    {
        fprintf(stderr, "c_sample: out of memory\n");
        return 1;
    }
    /* TRY would return without releasing path, so this call is checked by hand and the buffer
       freed first. */
    if (tr_suite_report_path(path, length + 1, &length, suite) != TR_OK)
    {
        free(path);
        return fail("tr_suite_report_path");
    }
    printf("%s\n", path);
    free(path);
    return 0;
}

int main(void)
{
    tr_suite* suite = NULL;
    int result;

    /* The major version is the number divided by 1000000, so 1002003 gives 1. Only a different
       major version is refused; other differences pass. This comes before the suite is created,
       and prints its own text because no library call has failed. */
    if (tr_version() / 1000000 != TR_VERSION_MAJOR)
    {
        fprintf(stderr, "c_sample: built for version %d of the library, found %d\n",
                TR_VERSION_NUMBER, tr_version());
        return 1;
    }
    if (tr_suite_create(&suite, "Hub: Power/Reset", "Hub\\Power", "Sample Lab", 1,
                        "Sample Test Runner 1.0") != TR_OK)
        return fail("tr_suite_create");
    /* The result is kept instead of returned, so that the suite is freed and the library cleaned
       up, in that order, on success and failure alike. The path is printed only if recording
       succeeded. */
    result = record_suite(suite);
    if (result == 0)
        result = print_report_path(suite);
    tr_suite_free(suite);
    tr_cleanup();
    return result;
}
