/*
 * Lets a thread divert what it writes through console() into a buffer of its own.
 */
#include "util/Console.h"

#include <iostream>

namespace korvane {

namespace {

thread_local std::ostream* capturedStream = nullptr;

}  // namespace

std::ostream& console() { return capturedStream != nullptr ? *capturedStream : std::cout; }

ConsoleCapture::ConsoleCapture(std::ostream& buffer) : previous(capturedStream) {
    capturedStream = &buffer;
}

// Restoring the saved pointer lets captures nest, provided the innermost ends first.
ConsoleCapture::~ConsoleCapture() { capturedStream = previous; }

}  // namespace korvane
