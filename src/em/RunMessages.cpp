/*
 * Reports trouble with single runs as text: a per-run line that could not be appended, told on the
 * console and standard error, or a bound that cannot be a result, told on standard error alone.
 */
#include "em/RunMessages.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "util/Console.h"
#include "util/ResultFiles.h"
#include "util/TextDiagnostics.h"

namespace korvane {

bool appendRunLine(const std::string& path, const std::string& line) {
    std::string problem;
    if (appendToFile(path, line, &problem)) return true;
    console() << "Can not open the file " << path << std::endl;
    // The line itself is repeated here with the cause, so that a run's figures can still be read
    // when the file lacks them.
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to " << path
              << " (" << problem << ")" << std::endl;
    return false;
}

void reportImpossibleRun(unsigned runNumber, double bound, const char* reason,
                         const std::string& perRunFile) {
    // Formatted apart, so that standard error keeps its number format; the
    // bound as the per-run file shows it.
    std::ostringstream message;
    // Fixed with ten decimals, a bound of 2.5 reads 2.5000000000.
    message << "Run " << runNumber << " ended with the lower bound " << std::fixed
            << std::setprecision(10) << bound << ", which cannot be a result: " << reason
            << ". It is recorded in " << perRunFile << " but never taken as a best";
    std::cerr << message.str() << std::endl;
}

}  // namespace korvane
