#ifndef KORVANE_PREPARE_PREPARECOMMAND_H
#define KORVANE_PREPARE_PREPARECOMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace korvane::prepare {

// The whole of korvane-prepare, apart from main so that tests run it
// in-process: reads the input completely, builds the network, and only then
// writes the three files; the summary, or one message naming the file and
// line of what is wrong, goes to err. Returns the exit status (see
// PrepareError.h).
int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace korvane::prepare

#endif
