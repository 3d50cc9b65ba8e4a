#ifndef KORVANE_FUZZ_FUZZSUPPORTIMPL_H
#define KORVANE_FUZZ_FUZZSUPPORTIMPL_H

#include <ostream>

#include "model/DataTypes.h"
#include "util/Console.h"

namespace fuzz {

// Discards everything: an ostream without a buffer fails every write before
// formatting anything.
std::ostream& nullStream();

template <class Call>
void runQuietly(Call call) {
    korvane::ConsoleCapture quiet(nullStream());
    try {
        call();
    } catch (const OrderlyStop& stop) {
        if (stop.status != korvane::EXIT_BAD_INPUT)
            fail("the process would have ended with status " + std::to_string(stop.status));
    }
}

}  // namespace fuzz

#endif
