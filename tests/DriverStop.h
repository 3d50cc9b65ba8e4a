#ifndef KORVANE_TESTS_DRIVERSTOP_H
#define KORVANE_TESTS_DRIVERSTOP_H

// Library code stops on unusable input by throwing; the driver turns the
// throw into the process's status. Death tests run their statement through
// this helper to see the status and the messages the program ends with.

#include <cstdlib>
#include <functional>

#include "util/UnusableInput.h"

namespace test_files {

// Runs call; an UnusableInput thrown by it ends the process with the status
// it carries, as the driver ends the program.
inline void endLikeTheDriver(const std::function<void()>& call) {
    try {
        call();
    } catch (const korvane::UnusableInput& stop) {
        std::exit(stop.exitStatus());
    }
}

}  // namespace test_files

#endif
