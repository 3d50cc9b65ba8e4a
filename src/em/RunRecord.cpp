/*
 * Turns a run's record into its line of the per-run table. runTableLine joins the columns with
 * tabs and ends the line, taking the ending's word and the marks from the two functions above it.
 * Values that do not exist get a placeholder, so the number of columns stays the same.
 */
#include "em/RunRecord.h"

#include <cmath>
#include <cstdio>

#include "format/RunTable.h"

namespace korvane {

namespace {

// A number of the table with six significant digits, or "-" when there is
// none.
std::string shortNumber(double value) {
    // NaN stands for a value that was not measured; 0.00012345678 would print as 0.000123457.
    if (std::isnan(value)) return kNoValue;
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string seconds(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

// Extreme parameters come first, then the count of cut-short M-steps, separated by commas without
// spaces.
std::string RunRecord::marks() const {
    std::string text;
    auto add = [&text](const std::string& mark) {
        if (!text.empty()) text += ",";
        text += mark;
    };
    for (const std::string& name : extremeParameters) add(kExtremeMark + name);
    if (fit.newtonCutShort > 0) add(kNewtonCutMark + std::to_string(fit.newtonCutShort));
    return text.empty() ? kNoValue : text;
}

// An abandoned run shares the word of the iteration limit.
const char* endingWord(FitOutcome::Ending ending) {
    switch (ending) {
        case FitOutcome::Ending::Converged: return kEndedConverged;
        case FitOutcome::Ending::NewtonNoStep: return kEndedNewtonNoStep;
        case FitOutcome::Ending::NewtonSingular: return kEndedNewtonSingular;
        case FitOutcome::Ending::IterationLimit:
        case FitOutcome::Ending::Abandoned: break;
    }
    return kEndedAtLimit;
}

std::string runTableLine(const RunRecord& record, int boundPrecision) {
    // Room for the largest double, with 309 digits before the point, and up to 200 decimals;
    // snprintf would cut off a longer text.
    char bound[512];
    std::snprintf(bound, sizeof bound, "%.*f", boundPrecision, record.bound);
    // The order of the columns must agree with the table's header line.
    return std::to_string(record.run) + "\t" + bound + "\t" +
           std::to_string(record.fit.iterations) + "\t" + endingWord(record.fit.ending) + "\t" +
           shortNumber(record.fit.largestChange) + "\t" +
           shortNumber(record.fit.relativeBoundChange) + "\t" + seconds(record.cpuSeconds) +
           "\t" + record.marks() + "\n";
}

}  // namespace korvane
