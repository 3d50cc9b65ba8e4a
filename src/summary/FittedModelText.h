#ifndef KORVANE_SUMMARY_FITTEDMODELTEXT_H
#define KORVANE_SUMMARY_FITTEDMODELTEXT_H

#include <string>

#include "summary/BestModelFile.h"

// The fitted model file that mode 2 reads (format/FittedModel.h), made from
// a best-model file of modes 0 and 1. The values are the text fields of the
// best-model file, copied, not read and printed again, so the bootstrap
// draws from exactly the fitted values. For a file the engine wrote this is,
// byte for byte, what the awk/sed recipe of older READMEs made.

namespace korvane {

// Reads (and so checks) every tau row of the model from where it stands.
// Throws InputError when the model has no tau row.
std::string fittedModelText(BestModelReader& model);

}  // namespace korvane

#endif
