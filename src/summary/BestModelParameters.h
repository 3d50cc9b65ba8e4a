#ifndef KORVANE_SUMMARY_BESTMODELPARAMETERS_H
#define KORVANE_SUMMARY_BESTMODELPARAMETERS_H

#include <string>

#include "summary/BootstrapResults.h"
#include "summary/ByteFile.h"

// The parameters of a best-model file (bestModel_K_I_E.txt) of the
// estimation modes: the value line after each label, and N counted from the
// tau rows.

namespace korvane {

// The layout is checked as for the ICL (readBestModelShape): every label in
// order, K class proportions, K class probabilities in every tau row. The excess-trust
// line must hold K values and each network-wide line one; a value that is
// not a finite number is refused, since no model can be read from it.
// Errors are thrown as InputError naming the file and the line.
FittedModel readBestModelParameters(const std::string& path);
// The same of the file opened as file.
FittedModel readBestModelParameters(const ByteFile& file);

}  // namespace korvane

#endif
