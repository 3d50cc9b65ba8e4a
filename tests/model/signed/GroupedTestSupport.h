#ifndef KORVANE_TESTS_MODEL_SIGNED_GROUPEDTESTSUPPORT_H
#define KORVANE_TESTS_MODEL_SIGNED_GROUPEDTESTSUPPORT_H

// Shared pieces of the tests of the fit over degree groups: the networks
// they run on (two small real ones and a generated one), a per-vertex model
// loaded with the same network, and the expansion of a grouped state to the
// per-vertex model.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"

namespace grouped_test {

// The networks of the tests, by name: "sampson" and "highland" are the files
// of tests/data (see their notes there), "generated" 1500 vertices with
// about 9000 random ties, a third of them negative.
inline std::string networkText(const std::string& name) {
    if (name == "generated") {
        std::mt19937 rng(20);
        return model_test::makeSparseRandomNetworkText(1500, 9000, rng);
    }
    const std::string file = name == "sampson" ? "sampson.txt" : "highland-tribes.txt";
    return model_test::readFile(std::string(KORVANE_TEST_DATA) + "/" + file);
}

// Random rows, one per group, each summing to 1.
inline korvane::DoubleVector randomGroupRows(size_t D, uint32_t K, unsigned seed) {
    std::mt19937 rng(seed);
    const korvane::DoubleMatrix rows =
        model_test::randomTau(static_cast<int>(D), static_cast<int>(K), rng);
    korvane::DoubleVector flat;
    for (const korvane::DoubleVector& row : rows) flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

// A network loaded into a per-vertex model, and its groups.
class GroupedFixture : public model_test::ModelTest {
protected:
    void load(const std::string& network, uint32_t K) {
        prepare(perVertex, static_cast<int>(K), networkText(network));
        groups = korvane::DegreeGroups::of(perVertex.excessTrustDegrees);
        counts = {perVertex.negDensity, perVertex.negReciprocity, perVertex.posReciprocity};
    }

    korvane::GroupedExcessTrustModel groupedModel(uint32_t K) const {
        return korvane::GroupedExcessTrustModel(groups, counts, K, perVertex.getMinTau(),
                                                perVertex.getMinAlpha());
    }

    // The per-vertex model set to the grouped state: every vertex gets its
    // group's row, and the parameters are copied; the dyad tables follow.
    void expandInto(const korvane::GroupedExcessTrustModel& grouped) {
        const uint32_t K = grouped.numOfClasses();
        for (uint32_t i = 0; i < perVertex.numOfVertices; ++i)
            for (uint32_t k = 0; k < K; ++k)
                perVertex.tau[i][k] = grouped.tau()[groups.groupOfVertex[i] * K + k];
        const korvane::GroupedExcessTrustModel::Parameters& p = grouped.parameters();
        perVertex.alpha = p.alpha;
        perVertex.excessTrustTheta = p.theta;
        perVertex.negDenTheta = p.negDen;
        perVertex.negRecTheta = p.negRec;
        perVertex.posRecTheta = p.posRec;
        perVertex.updateKappa();
    }

    model_test::TestableNRModel perVertex;
    korvane::DegreeGroups groups;
    korvane::NetworkSignCounts counts;
};

}  // namespace grouped_test

#endif
