#ifndef KORVANE_VAR_SIGNED_FITTEDMODELFILE_H
#define KORVANE_VAR_SIGNED_FITTEDMODELFILE_H

#include <cstdint>
#include <istream>
#include <string>

#include "model/DataTypes.h"

namespace korvane {

// The parameters of a fitted excess-trust model as its file gives them.
struct FittedExcessTrustModel {
    uint32_t numOfVertices = 0;
    uint32_t numOfClasses = 0;
    DoubleVector alpha;             // K class proportions, summing to 1
    DoubleVector excessTrustTheta;  // K
    double negDenTheta = 0;
    double negRecTheta = 0;
    double posRecTheta = 0;
};

// Reads a fitted model file (format/FittedModel.h): N on line 1, K on line
// 2, then the K class proportions, the K excess-trust parameters and the
// three network parameters, one line each (the first tokens at the
// delimiter; more are ignored). Echoes every line on the console as it is read. Throws
// UnusableInput, with the reason printed, when the file cannot be opened,
// ends early, or holds a count that is not a positive integer, a value that
// is not a finite number, a negative proportion or proportions that do not
// sum to 1.
FittedExcessTrustModel readFittedModelFile(const char* fileName, const char* delim);
// The same from the text of such a file (the fit of a library caller, laid
// out as korvane-summary fitted lays it out), fileName naming it in the
// messages.
FittedExcessTrustModel readFittedModel(std::istream& text, const char* fileName, const char* delim);

// Prints that the fitted model file is not usable and why, then throws
// UnusableInput.
[[noreturn]] void rejectFittedModelFile(const char* fileName, const std::string& problem);

}  // namespace korvane

#endif
