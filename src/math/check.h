#ifndef KORVANE_MATH_CHECK_H
#define KORVANE_MATH_CHECK_H

#include <cstdio>
#include <cstdlib>

#include "math/RunDiagnostics.h"

// Always-on precondition check of the linear-algebra kit: the diagnostic names
// the failed condition, the source file, the line and the function, on
// standard error (the file named relative to the repository), and the
// process aborts. It must not depend on NDEBUG. A failed check is a fault of
// the program, not of its input (unusable input is thrown as UnusableInput):
// nothing should catch it, and aborting stops every thread at once, leaves a
// core and is what a fuzzer reports.
//
// Compiled into a host that must not be ended by a library (the R package:
// KORVANE_CHECK_THROWS), a failed check throws std::logic_error with the same
// diagnostic instead, for the host to report.
#ifdef KORVANE_CHECK_THROWS
#define KORVANE_CHECK(cond)                                                        \
    do {                                                                           \
        if (!(cond)) korvane::throwFailedCheck(__FILE__, __LINE__, __func__, #cond); \
    } while (0)
#else
#define KORVANE_CHECK(cond)                                                            \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n",                \
                         korvane::repositoryPath(__FILE__), __LINE__, __func__, #cond); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
#endif

// The same diagnostic without stopping, for the one condition that data can
// reach (a singular pivot): the caller decides how to go on. Within a fit
// only the first is shown, and the others counted (RunDiagnostics).
#define KORVANE_REPORT_FAILED(cond) \
    korvane::reportFailedCondition(__FILE__, __LINE__, __func__, cond)

#endif
