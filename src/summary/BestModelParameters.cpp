/*
 * Turns a best-model file into a FittedModel: the layout is checked first, which yields K, N and
 * the positions of the labels, and then the value line after each label is parsed and copied into
 * the model. A failed check throws InputError, so no partly filled model is returned.
 */
#include "summary/BestModelParameters.h"

#include <cmath>
#include <vector>

#include "format/ModelFileLabels.h"
#include "summary/EstimationResults.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

// The values of the line after label l, which must number expected; every
// one finite. A label directly followed by the next one has none.
std::vector<double> valuesAfter(const std::string& path, const BestModelLabels& labels, int l,
                                size_t expected) {
    const size_t valueLine = labels.labelLine[l] + 1;
    const std::string label = model_file_label::inFileOrder[l];
    const std::vector<double> values =
        labels.hasValueLine(l) ? parseNumberLine(path, valueLine + 1, labels.lineAfter[l])
                               : std::vector<double>();
    if (values.size() != expected)
        throw InputError(whereInFile(path, valueLine + 1) + "expected " + std::to_string(expected) +
                         (expected == 1 ? " value" : " values") + " after '" + label + "', found " +
                         std::to_string(values.size()));
    for (double value : values)
        if (!std::isfinite(value))
            throw InputError(whereInFile(path, valueLine + 1) +
                             "a value that is not a finite "
                             "number after '" +
                             label + "'");
    return values;
}

}  // namespace

FittedModel readBestModelParameters(const std::string& path) {
    const ByteFile file(path);
    return readBestModelParameters(file);
}

FittedModel readBestModelParameters(const ByteFile& file) {
    const std::string& path = file.path();
    BestModelLabels labels;
    // Fills labels, which each valuesAfter call below depends on.
    const BestModelShape shape = readBestModelShape(file, labels);
    FittedModel model;
    model.numOfVertices = shape.numOfVertices;
    model.parameters.alpha = valuesAfter(path, labels, 0, shape.numOfClasses);
    // A NaN would pass both comparisons, but valuesAfter has already refused it.
    for (double share : model.parameters.alpha)
        if (share < 0.0 || share > 1.0)
            throw InputError(whereInFile(path, labels.labelLine[0] + 2) +
                             "a class proportion outside 0 to 1");
    model.parameters.excessTrustTheta = valuesAfter(path, labels, 1, shape.numOfClasses);
    // Element 0 exists because valuesAfter throws unless it finds exactly one value. Index 3 is
    // passed over, the layout having one label without values.
    model.parameters.negDenTheta = valuesAfter(path, labels, 2, 1)[0];
    model.parameters.negRecTheta = valuesAfter(path, labels, 4, 1)[0];
    model.parameters.posRecTheta = valuesAfter(path, labels, 5, 1)[0];
    return model;
}

}  // namespace korvane
