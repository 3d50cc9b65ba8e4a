// The fit over degree groups against the per-vertex model on the same
// network: the per-vertex engine keeps the rows of a group equal, the
// grouped E-step gives the per-vertex rows to the bit, the coordinate step
// maximises the bound over a lone vertex's row, the grouped M-step
// reaches the per-vertex M-step's optimum, the bound of the expanded tau is
// the grouped bound, and the expanded model file is the per-vertex one.

#include <cmath>
#include <cstring>
#include <random>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "grouped/GroupedFit.h"
#include "model/signed/GroupedModelFile.h"
#include "model/signed/GroupedTestSupport.h"

namespace {

using korvane::DoubleVector;
using korvane::GroupedExcessTrustModel;

struct GroupedCase {
    const char* name;
    const char* network;
    uint32_t K;
    // Whether the M-step's optimum is a point: on the highland tribes, where
    // every pair is reciprocated, the parameters grow without end and only
    // the objective can be compared.
    bool finiteOptimum;
};

void PrintTo(const GroupedCase& c, std::ostream* os) {
    *os << c.name;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double relativeDifference(double a, double b) {
    return std::fabs(a - b) / std::fabs(b);
}

class GroupedModelTest : public grouped_test::GroupedFixture,
                         public ::testing::WithParamInterface<GroupedCase> {
protected:
    void SetUp() override {
        GroupedFixture::SetUp();
        load(GetParam().network, GetParam().K);
    }
};

// The property the grouped fit rests on: rows that start equal within a
// group stay equal, to the bit, through the per-vertex E-steps and M-steps.
TEST_P(GroupedModelTest, PerVertexEngineKeepsTheRowsOfAGroupEqual) {
    GroupedExcessTrustModel grouped = groupedModel(GetParam().K);
    grouped.start(grouped_test::randomGroupRows(groups.size(), GetParam().K, 3));
    expandInto(grouped);
    model_test::captureStdout([&] {
        for (int iteration = 0; iteration < 4; ++iteration) {
            for (int e = 0; e < 3; ++e) perVertex.runFixedPointEstimationEStep(iteration, e);
            perVertex.runModelEstimationMStep(iteration);
        }
    });
    std::vector<uint32_t> firstOfGroup(groups.size(), UINT32_MAX);
    for (uint32_t i = 0; i < perVertex.numOfVertices; ++i) {
        const uint32_t g = groups.groupOfVertex[i];
        if (firstOfGroup[g] == UINT32_MAX) {
            firstOfGroup[g] = i;
            continue;
        }
        for (uint32_t k = 0; k < GetParam().K; ++k)
            ASSERT_TRUE(sameBits(perVertex.tau[firstOfGroup[g]][k], perVertex.tau[i][k]))
                << "vertex " << i << " class " << k << ": expected the row of vertex "
                << firstOfGroup[g] << " of its group, found " << perVertex.tau[i][k] << " for "
                << perVertex.tau[firstOfGroup[g]][k];
    }
}

TEST_P(GroupedModelTest, EStepGivesThePerVertexRowsToTheBit) {
    GroupedExcessTrustModel grouped = groupedModel(GetParam().K);
    grouped.start(grouped_test::randomGroupRows(groups.size(), GetParam().K, 5));
    // A few iterations first, so that the parameters are those of a fit.
    for (int iteration = 0; iteration < 3; ++iteration) {
        grouped.eStep();
        grouped.mStep();
    }
    expandInto(grouped);
    model_test::captureStdout([&] { perVertex.runFixedPointEstimationEStep(0, 0); });
    grouped.eStep();
    const uint32_t K = GetParam().K;
    for (uint32_t i = 0; i < perVertex.numOfVertices; ++i)
        for (uint32_t k = 0; k < K; ++k) {
            const double expected = perVertex.tau[i][k];
            const double found = grouped.tau()[groups.groupOfVertex[i] * K + k];
            ASSERT_TRUE(sameBits(expected, found))
                << "vertex " << i << " class " << k << ": expected " << std::setprecision(17)
                << expected << ", found " << found;
        }
}

// The coordinate step sets a row to the maximiser of the bound over it with
// every other row held: for a group of one vertex, no other row of that
// group, all else as before the step, has a higher bound.
TEST_P(GroupedModelTest, CoordinateStepMaximisesTheBoundOverALoneVertexsRow) {
    const uint32_t K = GetParam().K;
    GroupedExcessTrustModel grouped = groupedModel(K);
    grouped.start(grouped_test::randomGroupRows(groups.size(), K, 17));
    grouped.eStep();
    grouped.mStep();
    const DoubleVector before = grouped.tau();
    const GroupedExcessTrustModel::Parameters parameters = grouped.parameters();
    grouped.coordinateStep();
    const DoubleVector after = grouped.tau();
    std::mt19937 rng(19);
    int lone = 0;
    for (size_t g = 0; g < groups.size() && lone < 3; ++g) {
        if (groups.counts[g] != 1) continue;
        ++lone;
        DoubleVector rows = before;
        for (uint32_t k = 0; k < K; ++k) rows[g * K + k] = after[g * K + k];
        grouped.setState(rows, parameters);
        const double best = grouped.bound();
        for (int trial = 0; trial < 20; ++trial) {
            DoubleVector moved = rows;
            double sum = 0;
            for (uint32_t k = 0; k < K; ++k)
                sum += moved[g * K + k] *= 1 + 0.01 * (model_test::uniform01(rng) - 0.5);
            for (uint32_t k = 0; k < K; ++k) moved[g * K + k] /= sum;
            grouped.setState(moved, parameters);
            EXPECT_LE(grouped.bound(), best + 1e-12 * std::fabs(best))
                << "group " << g << ", trial " << trial;
        }
    }
    EXPECT_GT(lone, 0) << "the network needs a sum that one vertex holds";
}

// Both M-steps maximise the same objective from the same tau: the same
// parameters and, on the expanded tau, the same bound.
TEST_P(GroupedModelTest, MStepReachesThePerVertexOptimum) {
    const uint32_t K = GetParam().K;
    GroupedExcessTrustModel grouped = groupedModel(K);
    const DoubleVector rows = grouped_test::randomGroupRows(groups.size(), K, 7);
    grouped.start(rows);
    for (uint32_t i = 0; i < perVertex.numOfVertices; ++i)
        for (uint32_t k = 0; k < K; ++k)
            perVertex.tau[i][k] = rows[groups.groupOfVertex[i] * K + k];
    model_test::captureStdout([&] { perVertex.resetParameters(perVertex.tau); });
    const GroupedExcessTrustModel::Parameters& p = grouped.parameters();
    for (uint32_t k = 0; k < K; ++k) EXPECT_NEAR(perVertex.alpha[k], p.alpha[k], 1e-12) << k;
    EXPECT_LT(relativeDifference(grouped.bound(), perVertex.getLLHLowerBound()), 1e-9);
    if (!GetParam().finiteOptimum) return;
    // Both stop once the gain left is below about 1e-12 of the objective;
    // the mutual pairs of the generated network are few, which leaves their
    // parameters the least determined.
    for (uint32_t k = 0; k < K; ++k)
        EXPECT_NEAR(perVertex.excessTrustTheta[k], p.theta[k], 1e-4) << "theta " << k;
    EXPECT_NEAR(perVertex.negDenTheta, p.negDen, 1e-4);
    EXPECT_NEAR(perVertex.negRecTheta, p.negRec, 1e-3);
    EXPECT_NEAR(perVertex.posRecTheta, p.posRec, 1e-3);
}

// At a start and at the end of a converged fit.
TEST_P(GroupedModelTest, BoundIsThatOfTheExpandedTau) {
    const uint32_t K = GetParam().K;
    GroupedExcessTrustModel grouped = groupedModel(K);
    grouped.start(grouped_test::randomGroupRows(groups.size(), K, 11));
    for (const char* when : {"start", "converged"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "converged") {
            const korvane::GroupedRunOutcome outcome =
                korvane::fitToConvergence(grouped, korvane::GroupedFitSettings());
            ASSERT_EQ(korvane::GroupedFitEnd::Converged, outcome.ended);
            EXPECT_EQ(outcome.bound, grouped.bound());
        }
        expandInto(grouped);
        const double expected = perVertex.getLLHLowerBound();
        const double found = grouped.bound();
        EXPECT_LT(relativeDifference(found, expected), 1e-9)
            << std::setprecision(17) << "expected " << expected << ", found " << found;
        EXPECT_LT(relativeDifference(grouped.icl(), perVertex.getICL()), 1e-9);
    }
}

TEST_P(GroupedModelTest, ExpandedModelFileIsThePerVertexOne) {
    const uint32_t K = GetParam().K;
    GroupedExcessTrustModel grouped = groupedModel(K);
    grouped.start(grouped_test::randomGroupRows(groups.size(), K, 13));
    expandInto(grouped);
    const auto written = [&](const std::string& name, const auto& write) {
        std::ofstream out(path(name));
        out << std::fixed << std::setprecision(10);
        write(out);
        out.close();
        return model_test::readFile(path(name));
    };
    const std::string expected =
        written("per-vertex.txt", [&](std::ofstream& out) { perVertex.writeModel2File(out); });
    const std::string found = written(
        "grouped.txt", [&](std::ofstream& out) { korvane::writeExpandedModel(out, grouped); });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, found);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, GroupedModelTest,
    ::testing::Values(GroupedCase{"SampsonTwoClasses", "sampson", 2, true},
                      GroupedCase{"SampsonFiveClasses", "sampson", 5, true},
                      GroupedCase{"HighlandThreeClasses", "highland", 3, false},
                      GroupedCase{"GeneratedTwoClasses", "generated", 2, true},
                      GroupedCase{"GeneratedFourClasses", "generated", 4, true}),
    [](const ::testing::TestParamInfo<GroupedCase>& p) { return std::string(p.param.name); });

}  // namespace
