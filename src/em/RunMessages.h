#ifndef KORVANE_EM_RUNMESSAGES_H
#define KORVANE_EM_RUNMESSAGES_H

#include <string>

namespace korvane {

// Appends a run's line to the per-run file; says so on both streams when it
// could not be, and returns false then.
bool appendRunLine(const std::string& path, const std::string& line);

// Says on standard error that run runNumber ended with a bound that cannot
// be a result, for the reason given, and that it is recorded in perRunFile
// but never taken as a best.
void reportImpossibleRun(unsigned runNumber, double bound, const char* reason,
                         const std::string& perRunFile);

}  // namespace korvane

#endif
