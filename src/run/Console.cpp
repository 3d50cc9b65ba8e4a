/*
 * Routes messages through a pointer that each thread has for itself, so a capture in one thread
 * leaves the others on standard output.
 */
#include "run/Console.h"

#include <iomanip>
#include <iostream>

#include "run/ThreadRules.h"

namespace korvane {

namespace {

thread_local std::ostream* capturedStream = nullptr;

}  // namespace

std::ostream& console() {
    checkMayPrint();
    return capturedStream != nullptr ? *capturedStream : std::cout;
}

void useTraceNumberFormat(std::ostream& out) {
    out << std::fixed << std::setprecision(20);
}

ProblemLine::ProblemLine() {
    text.copyfmt(console());
}

ProblemLine::~ProblemLine() {
    const std::string line = text.str();
    console() << line << std::endl;
    // Standard error in its own default format: the text is formatted once.
    std::cerr << line << std::endl;
}

ConsoleCapture::ConsoleCapture(std::ostream& buffer) : previous(capturedStream) {
    // The earlier stream comes back at destruction, so nested captures must end in reverse order,
    // on the thread that made them.
    capturedStream = &buffer;
}

ConsoleCapture::~ConsoleCapture() {
    capturedStream = previous;
}

}  // namespace korvane
