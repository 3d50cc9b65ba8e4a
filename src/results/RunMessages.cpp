/*
 * Appends one run's line to a result file and words the messages about runs that cannot become a
 * best. A failed append is told twice, briefly on the console stream, which a capturing thread
 * redirects, and in full on standard error; the other messages go to standard error alone. No
 * state is kept here: counts, bounds and reasons come from the caller.
 */
#include "results/RunMessages.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "run/Console.h"
#include "results/ResultFiles.h"
#include "util/TextDiagnostics.h"

namespace korvane {

bool appendRunLine(const std::string& path, const std::string& line) {
    std::string problem;
    // The reason in problem is read only on the failure path below.
    if (appendToFile(path, line, &problem)) return true;
    console() << "Can not open the file " << path << std::endl;
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to " << path
              << " (" << problem << ")" << std::endl;
    return false;
}

void reportImpossibleRun(unsigned runNumber, double bound, const char* reason,
                         const std::string& perRunFile) {
    // Formatted apart, so that standard error keeps its number format; the
    // bound as the per-run file shows it.
    std::ostringstream message;
    // Fixed with ten decimals, a bound of -1234.5 reads -1234.5000000000.
    message << "Run " << runNumber << " ended with the lower bound " << std::fixed
            << std::setprecision(10) << bound << ", which cannot be a result: " << reason
            << ". It is recorded in " << perRunFile << " but never taken as a best";
    std::cerr << message.str() << std::endl;
}

void reportUnwrittenRun(unsigned runNumber, double bound, const std::string& perRunFile) {
    std::ostringstream message;
    message << "Run " << runNumber << " (lower bound " << std::fixed << std::setprecision(10)
            << bound << ") is not merged into the best files: its line could not be written to "
            << perRunFile << ", and a best bound must be one of the per-run file's";
    std::cerr << message.str() << std::endl;
}

void reportNoRunToMerge(long runs, long unwritten, long impossible,
                        const std::string& bestModelFile, const std::string& bestBoundFile) {
    std::cerr << "No run can be merged into the best files (" << unwritten << " of " << runs
              << " could not be written to the per-run file";
    // With 5 runs, 2 unwritten and 1 impossible, the parenthesis holds both counts; with none
    // impossible it closes after the first.
    if (impossible > 0)
        std::cerr << ", " << impossible << " ended with a bound that cannot be a result";
    std::cerr << "); no best result is written to " << bestModelFile << " or " << bestBoundFile
              << std::endl;
}

}  // namespace korvane
