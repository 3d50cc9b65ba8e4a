/*
 * Builds the text of failed conditions and decides where it goes: to the thread's innermost
 * RunDiagnostics, to standard error when there is none, or into an exception. The constructor and
 * destructor link collectors into a per-thread stack, so they must be destroyed in reverse order
 * of creation, on the thread that made them.
 */
#include "math/RunDiagnostics.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace korvane {

namespace {

// This file's own name ends with its place in the repository; what comes
// before it is the repository's root as the compiler was given it.
const char* const kThisFile = __FILE__;
// Must match the end of this file's real path: otherwise rootLength returns 0 and names are
// reported uncut.
const char* const kPlaceInRepository = "src/math/RunDiagnostics.cpp";

// Built as "/work/src/math/RunDiagnostics.cpp", 33 characters less 27 leave 6, the length of
// "/work/". The length test comes first, as the pointer would otherwise land before the string.
size_t rootLength() {
    const size_t whole = std::strlen(kThisFile);
    const size_t place = std::strlen(kPlaceInRepository);
    if (whole < place || std::strcmp(kThisFile + whole - place, kPlaceInRepository) != 0) return 0;
    return whole - place;
}

std::string diagnostic(const char* file, int line, const char* function, const char* condition) {
    std::string text(repositoryPath(file));
    text += ":" + std::to_string(line) + ": " + function + ": Assertion `" + condition +
            "' failed.\n";
    return text;
}

thread_local RunDiagnostics* current = nullptr;

}  // namespace

const char* repositoryPath(const char* file) {
    static const size_t root = rootLength();
    if (root > 0 && std::strncmp(file, kThisFile, root) == 0) return file + root;
    return file;
}

void reportFailedCondition(const char* file, int line, const char* function,
                           const char* condition) {
    if (current == nullptr) {
#ifdef KORVANE_CHECK_THROWS
        // A host's library writes through the streams it can capture.
        std::cerr << diagnostic(file, line, function, condition);
#else
        std::fputs(diagnostic(file, line, function, condition).c_str(), stderr);
#endif
        return;
    }
    // A diagnostic is never empty, so an empty first means nothing has failed yet. Three failures
    // leave the first text and further at 2.
    if (current->first.empty())
        current->first = diagnostic(file, line, function, condition);
    else
        ++current->further;
}

void throwFailedCheck(const char* file, int line, const char* function, const char* condition) {
    std::string text = diagnostic(file, line, function, condition);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    throw std::logic_error(text);
}

RunDiagnostics::RunDiagnostics(const char* fitName) : fit(fitName), previous(current) {
    current = this;
}

RunDiagnostics::~RunDiagnostics() { current = previous; }

std::string RunDiagnostics::text() const {
    if (further == 0) return first;
    return first + "... and " + std::to_string(further) + " more singular " +
           (further == 1 ? "pivot" : "pivots") + " in this " + fit + "\n";
}

}  // namespace korvane
