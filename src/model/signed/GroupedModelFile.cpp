/*
 * Expands a grouped fit to one tau row per vertex while it writes, so the N * K table is never
 * held in memory, only one row of K values at a time. The model is only read, and rows come out in
 * vertex order, not group order.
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
    // This label has no value line of its own, since the parameters hold no such entry; the next
    // label follows directly.
    out << label::posDenTheta << '\n';
    out << label::negRecTheta << '\n';
    out << p.negRec << '\n';
    out << label::posRecTheta << '\n';
    out << p.posRec << '\n';
    out << label::tau << '\n';
    const uint32_t K = model.numOfClasses();
    const DegreeGroups& groups = model.groups();
    const DoubleVector& tau = model.tau();
    DoubleVector row(K);
    for (uint32_t i = 0; i < groups.numOfVertices(); ++i) {
        // With K = 3, a vertex of group 2 copies entries 6 to 8 of tau. The cast makes the product
        // size_t, so it cannot wrap at 32 bits.
        const double* groupRow = &tau[static_cast<size_t>(groups.groupOfVertex[i]) * K];
        row.assign(groupRow, groupRow + K);
        if (i > 0) out << '\n';
        printDoubleVector2TextFile(row, out);
    }
    out.flush();
}

}  // namespace korvane
