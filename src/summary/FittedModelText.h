#ifndef KORVANE_SUMMARY_FITTEDMODELTEXT_H
#define KORVANE_SUMMARY_FITTEDMODELTEXT_H

#include <string>

#include "summary/BestModelFile.h"

// The fitted model file that mode 2 reads, made from a best-model file of
// modes 0 and 1: seven lines, N (the number of tau rows), K, the K class
// proportions, the K excess-trust parameters, then negDenTheta, negRecTheta
// and posRecTheta. The values are the text fields of the best-model file,
// copied, not read and printed again, so the bootstrap draws from exactly
// the fitted values; fields are separated by tabs and every line ends with a
// newline. For a file the engine wrote this is, byte for byte, what the
// awk/sed recipe of older READMEs made.

namespace korvane {

// Reads (and so checks) every tau row of the model from where it stands.
// Throws InputError when the model has no tau row.
std::string fittedModelText(BestModelReader& model);

}  // namespace korvane

#endif
