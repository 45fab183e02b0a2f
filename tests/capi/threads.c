/* Eight threads create, fill, report and close suite logs at once: every call succeeds,
 * every report is its own. Run under ThreadSanitizer by the test command. */
#include <testreport/testreport.h>

#include <pthread.h>
#include <stdio.h>
#include <string.h>

/* Four rounds on each of eight threads run through run_suites, and main judges the result. Each
   thread writes only to its own Run, so the counters and paths need no lock; main reads them once
   the thread is joined. Threads share two suite names in one folder, which makes them compete for
   the same report names. main then compares the 32 collected paths pair by pair, and tr_cleanup
   runs after the last join. */
enum
{
    kThreads = 8,
    kRounds = 4
};

struct Run
{
    int number;
    int failures;
    char reports[kRounds][1024];
};

static void* run_suites(void* argument)
{
    struct Run* run = (struct Run*)argument;
    char name[32];
    int round;
    /* Even threads are all "Thread 0" and odd ones "Thread 1", so four threads at a time ask for
       the same name. */
    snprintf(name, sizeof name, "Thread %d", run->number % 2);
    for (round = 0; round < kRounds; ++round)
    {
        tr_suite* suite = NULL;
        int index = 0;
        int test;
        size_t length = 0;
        if (tr_suite_create(&suite, name, "Threads", NULL, 1, "threads") != TR_OK)
        {
            ++run->failures;
            continue;
        }
        for (test = 0; test < 3; ++test)
        {
            /* The comparison binds tighter than +=, so each failed call adds exactly 1. */
            run->failures += tr_suite_add_test(&index, suite, "T") != TR_OK;
            run->failures += tr_test_set_actual_test(suite, index, 1) != TR_OK;
            run->failures += tr_test_generate_temp_header(suite, index) != TR_OK;
            run->failures += tr_test_write(suite, index, TR_STATUS_INFO, name, NULL) != TR_OK;
            run->failures += tr_test_close(suite, index) != TR_OK;
        }
        /* The report has to come before the temporary files go, since it is built from them. */
        run->failures += tr_suite_create_report(suite) != TR_OK;
        run->failures += tr_suite_report_path(run->reports[round], sizeof run->reports[round],
                                              &length, suite) != TR_OK;
        run->failures += tr_suite_delete_temp_files(suite) != TR_OK;
        tr_suite_free(suite);
    }
    return NULL;
}

int main(void)
{
    pthread_t threads[kThreads];
    struct Run runs[kThreads];
    int failures = 0;
    int i;
    int j;
    /* A round whose suite was not created leaves an empty path here, already counted as a failure. */
    memset(runs, 0, sizeof runs);
    for (i = 0; i < kThreads; ++i)
    {
        runs[i].number = i;
        if (pthread_create(&threads[i], NULL, run_suites, &runs[i]) != 0)
            return 1;
    }
    for (i = 0; i < kThreads; ++i)
    {
        pthread_join(threads[i], NULL);
        failures += runs[i].failures;
    }
    /* Every report has a name of its own. */
    for (i = 0; i < kThreads * kRounds; ++i)
    {
        /* Starting at i + 1 compares each of the 496 pairs once; index 13 is thread 3, round 1. */
        for (j = i + 1; j < kThreads * kRounds; ++j)
        {
            if (strcmp(runs[i / kRounds].reports[i % kRounds],
                       runs[j / kRounds].reports[j % kRounds]) == 0)
                ++failures;
        }
    }
    tr_cleanup();
    if (failures != 0)
    {
        printf("capi threads: FAILED: %d failed calls or shared reports\n", failures);
        return 1;
    }
    printf("capi threads: all checks passed\n");
    return 0;
}
