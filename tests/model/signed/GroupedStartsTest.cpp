// Where the runs over degree groups start: the cut points of the quantile
// partitions, the soft rows of a partition, the kind of start of each run
// number with its draws reproducible from the seed, and the threshold
// search's grid and ranking.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/signed/GroupedStarts.h"
#include "model/signed/GroupedTestSupport.h"
#include "model/signed/ThresholdSearch.h"

namespace {

using korvane::DoubleVector;
using korvane::StartKind;
using korvane::ThresholdCuts;

struct CutsCase {
    const char* name;
    DoubleVector counts;  // vertices per group, ascending sums
    uint32_t K;
    ThresholdCuts vertexQuantiles;
    ThresholdCuts valueQuantiles;
};

void PrintTo(const CutsCase& c, std::ostream* os) {
    *os << c.name;
}

class QuantileCuts : public ::testing::TestWithParam<CutsCase> {};

TEST_P(QuantileCuts, SplitTheVerticesOrTheValuesEvenly) {
    const CutsCase& c = GetParam();
    EXPECT_EQ(c.vertexQuantiles, korvane::vertexQuantileCuts(c.counts, c.K));
    EXPECT_EQ(c.valueQuantiles, korvane::valueQuantileCuts(c.counts.size(), c.K));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantileCuts,
    ::testing::Values(CutsCase{"EqualGroupsInHalves", {1, 1, 1, 1}, 2, {2}, {2}},
                      // Most vertices hold the smallest sum: the first class is that group.
                      CutsCase{"OneLargeGroupFirst", {90, 5, 3, 2}, 2, {1}, {2}},
                      // The group across a quantile goes to the side where most of its
                      // vertices lie, below on a tie.
                      CutsCase{"StraddlingGroupGoesBelow", {2, 5, 3}, 2, {2}, {2}},
                      CutsCase{"StraddlingGroupGoesAbove", {4, 5, 1}, 2, {1}, {2}},
                      CutsCase{"StraddlingGroupOnATie", {4, 2, 4}, 2, {2}, {2}},
                      CutsCase{"Thirds", {3, 3, 3, 3, 3, 3}, 3, {2, 4}, {2, 4}},
                      // More classes than groups: some classes start without a group.
                      CutsCase{"MoreClassesThanGroups", {5, 5}, 4, {1, 1, 2}, {1, 1, 2}},
                      CutsCase{"OneClass", {2, 7}, 1, {}, {}}),
    [](const ::testing::TestParamInfo<CutsCase>& p) { return std::string(p.param.name); });

TEST(ThresholdRows, GiveTheIntervalsClassTheWeightAndShareTheRest) {
    const DoubleVector rows = korvane::thresholdRows(5, 3, {2, 4}, 0.8);
    const DoubleVector expected = {0.8, 0.1, 0.1, 0.8, 0.1, 0.1, 0.1, 0.8,
                                   0.1, 0.1, 0.8, 0.1, 0.1, 0.1, 0.8};
    ASSERT_EQ(expected.size(), rows.size());
    for (size_t at = 0; at < rows.size(); ++at) EXPECT_DOUBLE_EQ(expected[at], rows[at]) << at;
    EXPECT_EQ(DoubleVector({1.0, 1.0}), korvane::thresholdRows(2, 1, {}, 0.8));
}

TEST(StartForRun, KindFollowsTheRunNumberAndDrawsRepeatWithTheSeed) {
    const DoubleVector counts = {5, 1, 2, 8, 3, 1, 1, 4};
    const std::vector<ThresholdCuts> searched = {{3, 6}, {2, 5}};
    struct Expected {
        unsigned run;
        StartKind kind;
        ThresholdCuts cuts;  // for the kinds that do not draw them
    };
    const std::vector<Expected> table = {
        {0, StartKind::RandomRows, {}},
        {1, StartKind::VertexQuantiles, korvane::vertexQuantileCuts(counts, 3)},
        {2, StartKind::RandomThresholds, {}},
        {3, StartKind::SearchedThresholds, {3, 6}},
        {4, StartKind::RandomRows, {}},
        {5, StartKind::ValueQuantiles, korvane::valueQuantileCuts(counts.size(), 3)},
        {7, StartKind::SearchedThresholds, {2, 5}},
        {11, StartKind::SearchedThresholds, {3, 6}},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE("run " + std::to_string(e.run));
        korvane::CounterStream stream = korvane::runStartStream(101, e.run);
        const korvane::GroupedStart start =
            korvane::startForRun(e.run, counts, 3, searched, stream);
        korvane::CounterStream same = korvane::runStartStream(101, e.run);
        const korvane::GroupedStart again = korvane::startForRun(e.run, counts, 3, searched, same);
        EXPECT_EQ(e.kind, start.kind) << korvane::startKindName(start.kind);
        EXPECT_EQ(start.rows, again.rows) << "the same seed must give the same start";
        EXPECT_EQ(counts.size() * 3, start.rows.size());
        if (e.kind == StartKind::RandomRows) continue;
        EXPECT_GE(start.weight, 0.7);
        EXPECT_LE(start.weight, 0.9);
        ASSERT_EQ(2u, start.cuts.size());
        EXPECT_LE(start.cuts[0], start.cuts[1]);
        EXPECT_GE(start.cuts[0], 1u);
        EXPECT_LT(start.cuts[1], counts.size());
        if (!e.cuts.empty()) {
            EXPECT_EQ(e.cuts, start.cuts);
        }
    }
    // Without searched partitions, run 3 draws random cut points.
    korvane::CounterStream stream = korvane::runStartStream(101, 3);
    EXPECT_EQ(StartKind::RandomThresholds, korvane::startForRun(3, counts, 3, {}, stream).kind);
}

struct SearchCase {
    const char* name;
    const char* network;
    uint32_t K;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class ThresholdSearch : public grouped_test::GroupedFixture,
                        public ::testing::WithParamInterface<SearchCase> {};

// Every partition of the grid is scored, and the best come first: none of
// the others has a higher bound after one M-step.
TEST_P(ThresholdSearch, ScoresEveryPartitionOfTheGridAndKeepsTheBest) {
    const uint32_t K = GetParam().K;
    load(GetParam().network, K);
    korvane::GroupedExcessTrustModel model = groupedModel(K);
    const korvane::ThresholdSearchResult result = korvane::searchThresholds(model, 32, 3);
    const size_t D = groups.size();
    const size_t grid = std::min<size_t>(32, D - 1);
    EXPECT_EQ(grid, result.gridPoints);
    EXPECT_EQ(K == 2 ? grid : grid * (grid - 1) / 2, result.scored);
    ASSERT_EQ(3u, result.best.size());
    std::vector<double> scores;
    for (const ThresholdCuts& cuts : result.best) {
        model.start(korvane::thresholdRows(D, K, cuts, 1.0));
        scores.push_back(model.bound());
    }
    EXPECT_EQ(result.bestScore, scores[0]);
    EXPECT_GE(scores[0], scores[1]);
    EXPECT_GE(scores[1], scores[2]);
}

INSTANTIATE_TEST_SUITE_P(Networks, ThresholdSearch,
                         ::testing::Values(SearchCase{"SampsonTwoClasses", "sampson", 2},
                                           SearchCase{"GeneratedTwoClasses", "generated", 2},
                                           SearchCase{"GeneratedThreeClasses", "generated", 3}),
                         [](const ::testing::TestParamInfo<SearchCase>& p) {
                             return std::string(p.param.name);
                         });

class ThresholdSearchElsewhere : public grouped_test::GroupedFixture {};

TEST_F(ThresholdSearchElsewhere, SearchesNothingForOneClassOrMoreThanThree) {
    for (uint32_t K : {1u, 4u}) {
        load("sampson", K);
        korvane::GroupedExcessTrustModel model = groupedModel(K);
        const korvane::ThresholdSearchResult result = korvane::searchThresholds(model, 32, 3);
        EXPECT_TRUE(result.best.empty()) << "K = " << K;
        EXPECT_EQ(0u, result.scored) << "K = " << K;
    }
}

}  // namespace
