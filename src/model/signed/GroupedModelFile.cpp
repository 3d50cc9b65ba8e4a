/*
 * Writes a grouped fit as labelled text, with the parameters first and then tau, looking up each
 * vertex's row through groupOfVertex so that the file has per-vertex rows.
 */
#include "model/signed/GroupedModelFile.h"

#include "format/ModelFileLabels.h"
#include "model/DataTypes.h"

namespace korvane {

void writeExpandedModel(std::ofstream& out, const GroupedExcessTrustModel& model) {
    // The layout of MMExcessTrustModel::writeModel2File, line for line.
    namespace label = model_file_label;
    const GroupedExcessTrustModel::Parameters& p = model.parameters();
    out << label::alpha << '\n';
    printDoubleVector2TextFile(p.alpha, out);
    out << '\n' << label::excessTrustTheta << '\n';
    printDoubleVector2TextFile(p.theta, out);
    out << '\n' << label::negDenTheta << '\n';
    out << p.negDen << '\n';
    // This label has no value under it: the model has no such parameter, but the line keeps its
    // place in the layout.
    out << label::posDenTheta << '\n';
    out << label::negRecTheta << '\n';
    out << p.negRec << '\n';
    out << label::posRecTheta << '\n';
    out << p.posRec << '\n';
    out << label::tau << '\n';
    printIndexedRows2TextFile(model.tau(), model.numOfClasses(), model.groups().groupOfVertex, out);
    out.flush();
}

}  // namespace korvane
