/* CHECK(cond) for the test programs written in C: a failed condition is
 * reported with its place and counted in `failures`; the program decides its
 * exit code from that count at the end. */
#ifndef GCLKGAMMA_TEST_C_CHECK_H
#define GCLKGAMMA_TEST_C_CHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

#endif /* GCLKGAMMA_TEST_C_CHECK_H */
