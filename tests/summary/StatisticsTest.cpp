/*
 * Checks the mean, percentiles, sample standard deviation and relative tolerance on small inputs
 * whose results come from R or from hand arithmetic. Percentile cases are rows of a parameter list
 * fed one at a time to a single test body, so a new case needs only a new row. The other checks
 * are plain tests, and no state is shared between any of them.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "summary/Statistics.h"

namespace {

using korvane::mean;
using korvane::percentile;
using korvane::sampleStandardDeviation;

struct PercentileCase {
    std::vector<double> values;
    double p;
    double expected;  // R: quantile(values, p) (type 7)
};

class PercentileTest : public testing::TestWithParam<PercentileCase> {};

TEST_P(PercentileTest, InterpolatesLikeRsDefault) {
    const PercentileCase& c = GetParam();
    // Type 7 interpolates at position (n - 1) * p of the sorted values: for 1 to 10 and p = 0.025
    // that is 9 * 0.025 = 0.225 past the first value, so 1.225.
    EXPECT_NEAR(c.expected, percentile(c.values, c.p), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Type7, PercentileTest,
                         testing::Values(
                             // quantile(1:10, c(0.025, 0.975, 0.5, 0, 1)) = 1.225 9.775 5.5 1 10
                             PercentileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.025, 1.225},
                             PercentileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.975, 9.775},
                             PercentileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.5, 5.5},
                             PercentileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.0, 1},
                             PercentileCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1.0, 10},
                             // Unsorted input, repeated values: quantile(c(4, 1, 1), 0.975) = 3.85
                             PercentileCase{{4, 1, 1}, 0.975, 3.85},
                             PercentileCase{{4, 1, 1}, 0.025, 1},
                             PercentileCase{{-7.5}, 0.025, -7.5},
                             PercentileCase{{-7.5}, 0.975, -7.5}));

TEST(StatisticsTest, StandardDeviationDividesByNMinusOne) {
    // Deviations -2, -1, 3 from the mean 3: (4 + 1 + 9) / 2 = 7.
    EXPECT_DOUBLE_EQ(3.0, mean({1, 2, 6}));
    EXPECT_DOUBLE_EQ(std::sqrt(7.0), sampleStandardDeviation({1, 2, 6}));
    // Far from zero, where the sum-of-squares formula would lose every digit.
    EXPECT_NEAR(1.0, sampleStandardDeviation({1e9 - 1, 1e9, 1e9 + 1}), 1e-9);
    EXPECT_DOUBLE_EQ(0.0, sampleStandardDeviation({-3.5, -3.5, -3.5}));
}

// One value leaves n - 1 = 0 as the divisor, and an empty list has no mean or percentile: NaN is
// the answer, not 0.
TEST(StatisticsTest, TooFewValuesGiveNaN) {
    EXPECT_TRUE(std::isnan(sampleStandardDeviation({2.0})));
    EXPECT_TRUE(std::isnan(sampleStandardDeviation({})));
    EXPECT_TRUE(std::isnan(mean({})));
    EXPECT_TRUE(std::isnan(percentile({}, 0.5)));
}

TEST(StatisticsTest, RelativeToleranceIsInclusiveAndScalesWithTheReference) {
    // The limit is 1e-6 * 15 = 1.5e-5, so a difference of 1e-5 passes and 2e-5 fails.
    EXPECT_TRUE(korvane::isWithinRelative(-15.00001, -15.0, 1e-6));
    EXPECT_FALSE(korvane::isWithinRelative(-15.00002, -15.0, 1e-6));
    EXPECT_TRUE(korvane::isWithinRelative(-250.0, -250.0, 1e-6));
    // A NaN must count as outside the tolerance, even against a finite reference.
    EXPECT_FALSE(korvane::isWithinRelative(std::nan(""), -250.0, 1e-6));
}

}  // namespace
