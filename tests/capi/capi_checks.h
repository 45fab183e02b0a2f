/* A tiny check harness for the C tests of the C interface: each failed check prints where
 * and why; the program ends with one summary line that ctest looks for. */
#ifndef CAPI_CHECKS_H
#define CAPI_CHECKS_H

#include <stdio.h>
#include <string.h>

/* Being static in a header, this counter is separate in each C file that includes it. Both macros
   add to it and capi_summary turns it into the outcome. */
static int capi_failures = 0;

/* The do/while (0) makes the macro one statement, so it can be the body of an unbraced if. A
   failure only counts and prints: the caller must return itself when later steps need the result,
   such as a suite that is still null. */
#define CHECK(condition)                                                                           \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            ++capi_failures;                                                                       \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                   \
        }                                                                                          \
    } while (0)

/* The call's result and the thread's error text, both compared whole. */
#define CHECK_FAILS_WITH(call, code, text)                                                         \
    do                                                                                             \
    {                                                                                              \
        const int capi_result = (call);                                                            \
        if (capi_result != (code) || strcmp(tr_last_error(), (text)) != 0)                         \
        {                                                                                          \
            ++capi_failures;                                                                       \
            printf("%s:%d: %s gave %d \"%s\", expected %d \"%s\"\n", __FILE__, __LINE__, #call,    \
                   capi_result, tr_last_error(), (int)(code), (text));                             \
        }                                                                                          \
    } while (0)

/* Call it last and return its value from main, since later failures would change neither the line
   nor the exit status. */
static int capi_summary(void)
{
    if (capi_failures != 0)
    {
        /* The number counts failed evaluations, so one CHECK failing three times in a loop adds 3. */
        printf("capi: FAILED (%d checks)\n", capi_failures);
        /* A fixed 1, not the count: POSIX keeps only the low 8 bits of an exit status, so 256
           failures would read as 0. */
        return 1;
    }
    printf("capi: all checks passed\n");
    return 0;
}

#endif
