#ifndef KORVANE_FUZZ_FUZZSUPPORTIMPL_H
#define KORVANE_FUZZ_FUZZSUPPORTIMPL_H

#include <ostream>

#include "model/DataTypes.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/UnusableInput.h"

namespace fuzz {

// Discards everything: an ostream without a buffer fails every write before
// formatting anything.
std::ostream& nullStream();

template <class Call>
void runQuietly(Call call) {
    korvane::ConsoleCapture quiet(nullStream());
    try {
        call();
    } catch (const korvane::UnusableInput& stop) {
        if (stop.exitStatus() != korvane::EXIT_BAD_INPUT)
            fail("the program would have ended with status " + std::to_string(stop.exitStatus()));
    }
}

}  // namespace fuzz

#endif
