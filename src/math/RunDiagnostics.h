#ifndef KORVANE_MATH_RUNDIAGNOSTICS_H
#define KORVANE_MATH_RUNDIAGNOSTICS_H

#include <string>

namespace korvane {

// A source file's name relative to the repository ("src/math/ludcmp.cpp"),
// whatever directory the program was built in; a name from outside the
// repository is returned as it is.
const char* repositoryPath(const char* file);

// Writes the diagnostic of a failed condition that data can reach (a
// singular pivot): "FILE:LINE: FUNC: Assertion `COND' failed.". Inside a
// RunDiagnostics of this thread only its first one is kept, and the others
// counted; elsewhere it goes to standard error at once.
void reportFailedCondition(const char* file, int line, const char* function,
                           const char* condition);

// Throws std::logic_error with the diagnostic of a failed check (the
// KORVANE_CHECK of a host that must not be ended: math/check.h).
[[noreturn]] void throwFailedCheck(const char* file, int line, const char* function,
                                   const char* condition);

// Holds the failed-condition diagnostics of one fit (an EM run, a refit) on
// the thread that lives it: a degenerate fit can fail the same condition in
// every Newton iteration, and thousands of identical lines would hide every
// other message. The first diagnostic and the count of the further ones are
// given by text(), which the caller writes to standard error when it hands
// the fit over, so that fits side by side report in fit order.
class RunDiagnostics {
public:
    // fit names the fit in the count: "run", "refit".
    explicit RunDiagnostics(const char* fit);
    ~RunDiagnostics();
    RunDiagnostics(const RunDiagnostics&) = delete;
    RunDiagnostics& operator=(const RunDiagnostics&) = delete;

    // Empty when nothing failed; else the first diagnostic and, when there
    // were more, a line with their count. Every line ends with a newline.
    std::string text() const;

private:
    friend void reportFailedCondition(const char*, int, const char*, const char*);
    const char* fit;
    std::string first;
    long further = 0;
    RunDiagnostics* previous;
};

}  // namespace korvane

#endif
