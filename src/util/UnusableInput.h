#ifndef KORVANE_UTIL_UNUSABLEINPUT_H
#define KORVANE_UTIL_UNUSABLEINPUT_H

#include <stdexcept>
#include <string>

namespace korvane {

// Thrown by library code on an input it cannot use (configuration, network,
// fitted model, memberships), once the messages that say why are printed:
// the driver ends the run with the status carried here and prints nothing
// more. Library code never ends the process itself, so that a worker thread,
// a test or a fuzzing harness gets the stop as an exception that unwinds
// every frame in between.
class UnusableInput : public std::runtime_error {
public:
    explicit UnusableInput(int exitStatus, const std::string& what = "unusable input")
        : std::runtime_error(what), status(exitStatus) {}

    // The process's exit status for this stop.
    int exitStatus() const { return status; }

private:
    int status;
};

}  // namespace korvane

#endif
