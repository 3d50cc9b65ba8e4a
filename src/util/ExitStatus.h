#ifndef KORVANE_UTIL_EXITSTATUS_H
#define KORVANE_UTIL_EXITSTATUS_H

namespace korvane {

// Exit statuses of korvane's orderly stops. Unusable input (configuration,
// data, fitted model) ends with -1, which the shell reports as 255; an output
// location that cannot be created or written, or a result that could not be
// written, ends with 1; a command line that cannot be used (no or an unknown
// mode, too few arguments, an integer argument that is not one or out of its
// range) ends with 2, before anything is read. The table of every
// program's statuses is docs/exit-statuses.md.
const int EXIT_BAD_INPUT = -1;
const int EXIT_OUTPUT_FAILED = 1;
const int EXIT_BAD_COMMAND_LINE = 2;

}  // namespace korvane

#endif
