// The starts made from a neighbouring class count's fit: a class split at
// its median sum, two classes merged, classes ordered by their mean sum.

#include <gtest/gtest.h>

#include "model/signed/NeighbourStarts.h"

namespace {

using korvane::DegreeGroups;
using korvane::DoubleVector;

// Five groups of sums -2 .. 2 holding 4, 1, 1, 1, 3 vertices; two classes,
// class 1 mostly on the high sums.
DegreeGroups fiveGroups() {
    DegreeGroups groups;
    groups.values = {-2, -1, 0, 1, 2};
    groups.counts = {4, 1, 1, 1, 3};
    groups.groupOfVertex = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4};
    return groups;
}

const DoubleVector kTau = {0.9, 0.1, 0.8, 0.2, 0.5, 0.5, 0.2, 0.8, 0.1, 0.9};

TEST(NeighbourStartsTest, SplitKeepsEveryRowsWeightAndPartsTheClassAtItsMedian) {
    const DegreeGroups groups = fiveGroups();
    // Class 0's weight by group: 3.6, 0.8, 0.5, 0.2, 0.3 of 5.4: half is
    // reached in group 0, so group 0 is the lower half, the rest the upper.
    const DoubleVector rows = korvane::splitClassRows(groups, kTau, 2, 0, 0.8);
    ASSERT_EQ(15u, rows.size());
    for (size_t g = 0; g < 5; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        EXPECT_DOUBLE_EQ(kTau[g * 2 + 1], rows[g * 3 + 1]) << "the other class is kept";
        EXPECT_DOUBLE_EQ(kTau[g * 2], rows[g * 3] + rows[g * 3 + 2]) << "the weight is kept";
        const double kept = g == 0 ? 0.8 : 0.2;
        EXPECT_DOUBLE_EQ(kTau[g * 2] * kept, rows[g * 3]);
    }
    // Class 1's weight (0.4, 0.2, 0.5, 0.8, 2.7 of 4.6) reaches half in the
    // last group: all of its groups are the lower half.
    const DoubleVector upper = korvane::splitClassRows(groups, kTau, 2, 1, 0.6);
    for (size_t g = 0; g < 5; ++g) EXPECT_DOUBLE_EQ(kTau[g * 2 + 1] * 0.6, upper[g * 3 + 1]);
}

TEST(NeighbourStartsTest, MergeSumsTheTwoColumnsIntoTheLowerOne) {
    const DoubleVector three = {0.5, 0.3, 0.2, 0.1, 0.1, 0.8};
    const DoubleVector merged = korvane::mergeClassRows(three, 3, 2, 0);
    EXPECT_EQ((DoubleVector{0.7, 0.3, 0.9, 0.1}), merged);
    EXPECT_EQ((DoubleVector{0.5, 0.5, 0.1, 0.9}), korvane::mergeClassRows(three, 3, 1, 2));
}

TEST(NeighbourStartsTest, ClassesOrderedByTheirMeanSum) {
    const DegreeGroups groups = fiveGroups();
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), korvane::classesBySum(groups, kTau, 2));
    DoubleVector swapped(kTau.size());
    for (size_t g = 0; g < 5; ++g) {
        swapped[g * 2] = kTau[g * 2 + 1];
        swapped[g * 2 + 1] = kTau[g * 2];
    }
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), korvane::classesBySum(groups, swapped, 2));
}

}  // namespace
