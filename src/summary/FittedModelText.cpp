/*
 * Builds the text of a fitted model file from a best-model reader: N is the number of tau rows, so
 * a model without any is refused, and the class count and five parameter values come from the
 * reader's parameters.
 */
#include "summary/FittedModelText.h"

#include "format/FittedModel.h"
#include "summary/TextFields.h"

namespace korvane {

std::string fittedModelText(BestModelReader& model) {
    const uint64_t rows = model.countRows();
    if (rows == 0) throw InputError(model.path() + ": no tau rows after 'tau:', so no N");
    const BestModelParameters& p = model.parameters();
    fitted_model::Fields fields;
    fields.numOfVertices = std::to_string(rows);
    fields.numOfClasses = std::to_string(p.numOfClasses());
    fields.alpha = p.alpha;
    fields.excessTrustTheta = p.excessTrustTheta;
    fields.negDenTheta = p.negDenTheta;
    fields.negRecTheta = p.negRecTheta;
    fields.posRecTheta = p.posRecTheta;
    return fitted_model::text(fields);
}

}  // namespace korvane
