#ifndef KORVANE_RESULTS_RUNMESSAGES_H
#define KORVANE_RESULTS_RUNMESSAGES_H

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

// Says on standard error that run runNumber, whose line could not be
// written to perRunFile, is not merged into the best files: a best bound
// must match a line of the per-run file.
void reportUnwrittenRun(unsigned runNumber, double bound, const std::string& perRunFile);

// Says on standard error that no run is merged into bestModelFile and
// bestBoundFile: of runs, unwritten had no per-run line and impossible ended
// with a bound that cannot be a result.
void reportNoRunToMerge(long runs, long unwritten, long impossible,
                        const std::string& bestModelFile, const std::string& bestBoundFile);

}  // namespace korvane

#endif
