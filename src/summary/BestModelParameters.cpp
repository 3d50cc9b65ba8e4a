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
std::vector<double> valuesAfter(const std::string& path, const std::vector<std::string>& lines,
                                const size_t* labelLine, int l, size_t expected) {
    const size_t valueLine = labelLine[l] + 1;
    const std::string label = model_file_label::inFileOrder[l];
    const std::vector<double> values =
        valueLine < labelLine[l + 1] ? parseNumberLine(path, valueLine + 1, lines[valueLine])
                                     : std::vector<double>();
    if (values.size() != expected)
        throw InputError(whereInFile(path, valueLine + 1) + "expected " +
                         std::to_string(expected) + (expected == 1 ? " value" : " values") +
                         " after '" + label + "', found " +
                         std::to_string(values.size()));
    for (double value : values)
        if (!std::isfinite(value))
            throw InputError(whereInFile(path, valueLine + 1) + "a value that is not a finite "
                             "number after '" + label + "'");
    return values;
}

}  // namespace

FittedModel readBestModelParameters(const std::string& path) {
    const BestModelShape shape = readBestModelShape(path);
    const std::vector<std::string> lines = readLines(path);
    // The labels in file order, found as the shape reader finds them.
    size_t labelLine[model_file_label::kCount];
    size_t next = 0;
    for (int l = 0; l < model_file_label::kCount; ++l) {
        const std::vector<std::string> label{model_file_label::inFileOrder[l]};
        while (next < lines.size() && splitFields(lines[next]) != label) ++next;
        // The file was checked a moment ago; it can only have changed since.
        if (next == lines.size())
            throw InputError(path + ": no line '" + label[0] + "' (the file changed while read)");
        labelLine[l] = next++;
    }
    FittedModel model;
    model.numOfVertices = shape.numOfVertices;
    model.parameters.alpha = valuesAfter(path, lines, labelLine, 0, shape.numOfClasses);
    for (double share : model.parameters.alpha)
        if (share < 0.0 || share > 1.0)
            throw InputError(whereInFile(path, labelLine[0] + 2) + "a class proportion outside "
                             "0 to 1");
    model.parameters.excessTrustTheta = valuesAfter(path, lines, labelLine, 1, shape.numOfClasses);
    model.parameters.negDenTheta = valuesAfter(path, lines, labelLine, 2, 1)[0];
    model.parameters.negRecTheta = valuesAfter(path, lines, labelLine, 4, 1)[0];
    model.parameters.posRecTheta = valuesAfter(path, lines, labelLine, 5, 1)[0];
    return model;
}

}  // namespace korvane
