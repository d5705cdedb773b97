// A minimal check harness for the unit tests: CHECK counts and reports, and
// the test's main returns CheckSummary().
#pragma once
#include <stdio.h>

static int ChecksRun, ChecksFailed;

#define CHECK(cond)                                                                 \
    do {                                                                            \
        ChecksRun++;                                                                \
        if (!(cond)) {                                                              \
            ChecksFailed++;                                                         \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                                           \
    } while (0)

static inline int CheckSummary() {
    fprintf(stderr, "%d checks, %d failed\n", ChecksRun, ChecksFailed);
    return ChecksFailed == 0 && ChecksRun > 0 ? 0 : 1;
}
