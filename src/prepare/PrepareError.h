#ifndef KORVANE_PREPARE_PREPAREERROR_H
#define KORVANE_PREPARE_PREPAREERROR_H

#include <stdexcept>
#include <string>

// The exit statuses of korvane-prepare and the errors that lead to them. Each
// error carries the whole message for the user, naming the file and, where
// there is one, the line.

namespace korvane::prepare {

const int PREPARE_OK = 0;
const int PREPARE_INPUT_ERROR = 1;   // the input cannot be turned into a network
const int PREPARE_USAGE_ERROR = 2;   // the command line cannot be used
const int PREPARE_OUTPUT_ERROR = 3;  // the output files cannot be written

// A missing or unreadable input, a malformed row, an unknown column, a file
// in no format that can be read, a network without ties.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options that contradict each other or the input found (a column name
// without a header row, a column option for a GraphML file).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An output directory that does not exist, a full disk, a failed rename.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace korvane::prepare

#endif
