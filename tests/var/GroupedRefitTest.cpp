// The bootstrap refit over degree groups: the threshold start it takes from
// the true classes, and the fit it leaves in the per-vertex refit model.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grouped/GroupedFit.h"
#include "model/signed/GroupedTestSupport.h"
#include "var/ClassAlignment.h"
#include "var/GroupedRefit.h"

namespace {

using korvane::DegreeGroups;
using korvane::DoubleVector;
using korvane::UnsignedIntVector;

// Sums -2, 0, 1, 5 held by 2, 1, 3 and 2 of eight vertices.
DegreeGroups fourGroups() {
    DegreeGroups groups;
    groups.values = {-2, 0, 1, 5};
    groups.counts = {2, 1, 3, 2};
    groups.groupOfVertex = {0, 0, 1, 2, 2, 2, 3, 3};
    return groups;
}

struct ThresholdCase {
    const char* name;
    uint32_t K;
    UnsignedIntVector Z;
    korvane::ThresholdCuts cuts;
    std::vector<uint32_t> order;
};

TEST(GroupedRefitTest, TrueClassesGiveTheNearestThresholds) {
    const std::vector<ThresholdCase> cases = {
        {"in the order of the sums", 2, {0, 0, 0, 1, 1, 1, 1, 1}, {2}, {0, 1}},
        {"against the order of the sums", 2, {1, 1, 1, 0, 0, 0, 0, 0}, {2}, {1, 0}},
        // Class 1 holds the low and the high sums: its mean, 1.5, lies above
        // class 0's, 0.75. Of class 0's four vertices the cut after the
        // second group gives three, the one after the third six: the nearer
        // stands.
        {"mixed classes", 2, {1, 1, 0, 0, 0, 0, 1, 1}, {2}, {0, 1}},
        {"a class without vertices goes last", 3, {2, 2, 2, 0, 0, 0, 0, 0}, {2, 4}, {2, 0, 1}},
        {"one class", 1, {0, 0, 0, 0, 0, 0, 0, 0}, {}, {0}},
    };
    const DegreeGroups groups = fourGroups();
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        const korvane::TrueThresholds found = korvane::trueClassThresholds(groups, c.Z, c.K);
        EXPECT_EQ(found.cuts, c.cuts);
        EXPECT_EQ(found.order, c.order);
    }
    // The rows keep the true classes' columns: the low sums start in class 1.
    const DoubleVector rows = korvane::trueThresholdRows(groups, cases[1].Z, 2);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_DOUBLE_EQ(rows[0 * 2 + 1], korvane::kTrueThresholdWeight);
    EXPECT_DOUBLE_EQ(rows[3 * 2 + 0], korvane::kTrueThresholdWeight);
}

struct RefitCase {
    const char* name;
    const char* network;
    uint32_t K;
};
void PrintTo(const RefitCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupedRefitFitTest : public grouped_test::GroupedFixture,
                            public ::testing::WithParamInterface<RefitCase> {};

// The refit converges, leaves the per-vertex model with the bound of the
// grouped fit from the same start (every vertex of a group on its row), and
// draws nothing, so that it repeats exactly.
TEST_P(GroupedRefitFitTest, LeavesTheGroupedFitInTheRefitModel) {
    const uint32_t K = GetParam().K;
    load(GetParam().network, K);
    UnsignedIntVector Z(perVertex.numOfVertices);
    for (uint32_t i = 0; i < perVertex.numOfVertices; ++i) Z[i] = (i * 7 + 3) % K;

    korvane::GroupedExcessTrustModel grouped = groupedModel(K);
    const korvane::GroupedRunOutcome direct = korvane::fitFromStart(
        grouped, korvane::trueThresholdRows(groups, Z, K), korvane::GroupedFitSettings());
    ASSERT_EQ(direct.ended, korvane::GroupedFitEnd::Converged);

    const korvane::FitOutcome outcome = korvane::refitOverGroups(perVertex, Z);
    EXPECT_EQ(outcome.ending, korvane::FitOutcome::Ending::Converged);
    EXPECT_TRUE(outcome.tested);
    EXPECT_EQ(outcome.iterations, direct.iterations);
    const double bound = perVertex.getLLHLowerBound();
    EXPECT_NEAR(bound, direct.bound, 1e-9 * std::fabs(direct.bound));
    EXPECT_EQ(perVertex.alpha, grouped.parameters().alpha);
    for (uint32_t i = 0; i < perVertex.numOfVertices; ++i)
        for (uint32_t k = 0; k < K; ++k)
            ASSERT_EQ(perVertex.tau[i][k], grouped.tau()[groups.groupOfVertex[i] * K + k]);

    korvane::refitOverGroups(perVertex, Z);
    EXPECT_EQ(perVertex.getLLHLowerBound(), bound);

    // Without rows of tau: the grouped fit's own bound, the same as the
    // expanded rows' to rounding, and the class counts from which the
    // matching comes out as from the rows, with the same parameters.
    const korvane::ClassMatching fromRows = korvane::matchClasses(perVertex.tau, Z, K);
    korvane::CompactGroupedRefit compact;
    korvane::refitOverGroups(perVertex, Z, korvane::GroupedFitSettings(), &compact);
    EXPECT_TRUE(perVertex.tau.empty());
    EXPECT_EQ(perVertex.alpha, grouped.parameters().alpha);
    EXPECT_NEAR(compact.bound, bound, 1e-9 * std::fabs(bound));
    const korvane::ClassMatching fromCounts =
        korvane::matchClassCounts(compact.classCounts, perVertex.numOfVertices);
    EXPECT_EQ(fromRows.refitClass, fromCounts.refitClass);
    EXPECT_NEAR(fromRows.agreement, fromCounts.agreement, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Networks, GroupedRefitFitTest,
                         ::testing::Values(RefitCase{"SampsonTwoClasses", "sampson", 2},
                                           RefitCase{"GeneratedThreeClasses", "generated", 3}),
                         [](const ::testing::TestParamInfo<RefitCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
