#ifndef KORVANE_FUZZ_FUZZSUPPORT_H
#define KORVANE_FUZZ_FUZZSUPPORT_H

// Shared pieces of the fuzz targets: scratch files in a directory of the
// process (the readers take file names), a console that discards the
// progress messages, and the acceptance of a reader's stop on unusable input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The scratch directory of this process, created on first use and removed
// when the process ends.
const std::string& scratchDirectory();

// Writes the bytes to the file of that name in the scratch directory and
// returns its path.
std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size);
std::string writeScratchFile(const std::string& name, const std::string& text);

// Runs the reader call with the console discarded. A stop for unusable input
// with status -1 is the reader's accepted answer to a bad file and ends the
// call; one with any other status is a fault and aborts, so that libFuzzer
// reports it (as it reports a failed precondition of the linear algebra,
// which aborts by itself).
template <class Call>
void runQuietly(Call call);

// Aborts with the message when a property of a reader's result is violated.
[[noreturn]] void fail(const std::string& message);

}  // namespace fuzz

#include "FuzzSupportImpl.h"

#endif
