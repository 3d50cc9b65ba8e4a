#include "summary/FittedModelText.h"

#include <vector>

#include "summary/TextFields.h"

namespace korvane {

namespace {

std::string tabbed(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : "\t") + fields[i];
    return line;
}

}  // namespace

std::string fittedModelText(BestModelReader& model) {
    const uint64_t rows = model.countRows();
    if (rows == 0) throw InputError(model.path() + ": no tau rows after 'tau:', so no N");
    const BestModelParameters& p = model.parameters();
    return std::to_string(rows) + "\n" + std::to_string(p.numOfClasses()) + "\n" + tabbed(p.alpha) +
           "\n" + tabbed(p.excessTrustTheta) + "\n" + p.negDenTheta + "\n" + p.negRecTheta + "\n" +
           p.posRecTheta + "\n";
}

}  // namespace korvane
