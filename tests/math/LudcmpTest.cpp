/*
 * Checks an LU decomposition with row exchanges, ludcmp(), and the solver that uses it, solvlu().
 * The decomposition overwrites its matrix with both factors, fills the row order and returns the
 * sign of the exchanges, or 0 when a pivot is too small. The tests therefore keep the original
 * matrix aside and compare it with the product of the factors, row by row through that order. The
 * solver must be given the overwritten matrix and the same order, but the right-hand side in its
 * original row order. Captured stderr shows whether a failed pivot was reported.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/ludcmp.h"
#include "math/matrix.h"

namespace {

Matrix makeMatrix(int n, const std::vector<double>& values) {
    Matrix m(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) m[i][j] = values[i * n + j];
    return m;
}

// Element (i, j) of L*U, with L the lower triangle of lu (diagonal included)
// and U the unit-diagonal strict upper triangle.
double luProduct(const Matrix& lu, int i, int j) {
    double sum = 0;
    // L is zero right of its diagonal and U below its own, so terms past min(i, j) vanish. In lu
    // those places hold the other factor and must not be read. The diagonal of lu belongs to L, so
    // the 1 of U is put in by hand.
    for (int k = 0; k <= std::min(i, j); k++) sum += lu[i][k] * (k == j ? 1.0 : lu[k][j]);
    return sum;
}

void expectFactorsReproduceRows(const Matrix& original, const Matrix& lu,
                                const std::vector<int>& order, double tol) {
    int n = original.rows();
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            EXPECT_NEAR(original[order[i]][j], luProduct(lu, i, j), tol)
                << "at (" << i << ", " << j << ")";
}

// Finds the sign from the cycles: a cycle of even length is an odd number of exchanges and flips
// it. {1, 0, 2} has cycles of length 2 and 1 and gives -1; {1, 2, 0} is one cycle of length 3 and
// gives 1. The entries are used as indices, so they must be a permutation of 0 to n - 1.
int permutationSign(const std::vector<int>& order) {
    std::vector<bool> seen(order.size(), false);
    int sign = 1;
    for (size_t start = 0; start < order.size(); start++) {
        if (seen[start]) continue;
        size_t len = 0;
        for (size_t i = start; !seen[i]; i = static_cast<size_t>(order[i])) {
            seen[i] = true;
            len++;
        }
        if (len % 2 == 0) sign = -sign;
    }
    return sign;
}

TEST(LudcmpTest, OneByOneIsLeftUnchangedAndSolvedByDivision) {
    Matrix a = makeMatrix(1, {4});
    // Starts at -1 so that the 0 expected below must have been written by ludcmp().
    int order[1] = {-1};
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, ludcmp(a, order));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(4, a[0][0]);
    EXPECT_EQ(0, order[0]);

    Vec b(1);
    b[0] = 3;
    Vec x(1);
    solvlu(a, b, x, order);
    EXPECT_EQ(0.75, x[0]);
}

struct PivotCase {
    const char* name;
    int n;
    std::vector<double> values;
    int sign;
    std::vector<int> order;
};

class LudcmpPivotTest : public testing::TestWithParam<PivotCase> {};

TEST_P(LudcmpPivotTest, SignAndOrderFollowRowExchanges) {
    const PivotCase& c = GetParam();
    Matrix original = makeMatrix(c.n, c.values);
    Matrix a = original;
    std::vector<int> order(c.n, -1);
    EXPECT_EQ(c.sign, ludcmp(a, order.data()));
    EXPECT_EQ(c.order, order);
    expectFactorsReproduceRows(original, a, order, 1e-14);
}

// In TwoExchanges, column 0 has its 1 in row 1, which turns the order into {1, 0, 2}. Column 1
// then finds its 1 in the last row, which gives {1, 2, 0}, and two exchanges bring the sign back
// to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LudcmpPivotTest,
    testing::Values(
        PivotCase{"NoExchange", 3, {4, 1, 0, 1, 5, 1, 0, 1, 6}, 1, {0, 1, 2}},
        PivotCase{"OneExchange", 2, {0, 1, 1, 0}, -1, {1, 0}},
        PivotCase{"LargerNegativeMagnitudeWins", 2, {1, 2, -5, 3}, -1, {1, 0}},
        PivotCase{"TwoExchanges", 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}, 1, {1, 2, 0}},
        // |2| = |-2| = |2| in column 0: the diagonal row stays, no sign change.
        PivotCase{"TieWithDiagonalRowKeepsDiagonal", 3, {2, 1, 0, -2, 3, 1, 2, 0, 4}, 1, {0, 1, 2}},
        // |-3| = |3| below the diagonal: the earlier row is taken.
        PivotCase{
            "TieBelowDiagonalTakesEarlierRow", 3, {1, 5, 0, -3, 1, 0, 3, 0, 1}, -1, {1, 0, 2}}),
    [](const testing::TestParamInfo<PivotCase>& param) { return std::string(param.param.name); });

// Random matrices with one dominant element per row and column, placed by a
// random permutation, so that they are well conditioned and need pivoting.
TEST(LudcmpTest, SolvesRandomWellConditionedSystems) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> unif(-1.0, 1.0);
    for (int n : {2, 3, 5, 8, 13}) {
        for (int trial = 0; trial < 3; trial++) {
            SCOPED_TRACE("n=" + std::to_string(n) + " trial=" + std::to_string(trial));
            std::vector<int> perm(n);
            std::iota(perm.begin(), perm.end(), 0);
            std::shuffle(perm.begin(), perm.end(), gen);
            Matrix original(n, n);
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) original[i][j] = unif(gen);
            // The noise stays within 1, so the raised element has a magnitude of at least n - 1,
            // no less than the other n - 1 elements of its row together. For n = 5 that is at
            // least 4 against at most 4.
            for (int i = 0; i < n; i++) original[i][perm[i]] += (unif(gen) < 0 ? -1.0 : 1.0) * n;
            Vec b(n);
            for (int i = 0; i < n; i++) b[i] = unif(gen);

            Matrix a = original;
            std::vector<int> order(n);
            int sign = ludcmp(a, order.data());
            EXPECT_EQ(permutationSign(order), sign);
            expectFactorsReproduceRows(original, a, order, 1e-12);

            Vec x(n);
            solvlu(a, b, x, order.data());
            // Uses the original matrix, as a now holds the factors.
            Vec residual = original * x - b;
            for (int i = 0; i < n; i++) EXPECT_LT(std::fabs(residual[i]), 1e-12) << "row " << i;
        }
    }
}

struct SingularCase {
    const char* name;
    int n;
    std::vector<double> values;
};

class LudcmpSingularTest : public testing::TestWithParam<SingularCase> {};

TEST_P(LudcmpSingularTest, ReportsFailedPivotAndReturnsZero) {
    const SingularCase& c = GetParam();
    Matrix a = makeMatrix(c.n, c.values);
    std::vector<int> order(c.n);
    testing::internal::CaptureStderr();
    int sign = ludcmp(a, order.data());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, sign);
    // The text of the failed condition is matched literally, so renaming the variable or rewriting
    // the bound in ludcmp() breaks this test.
    EXPECT_NE(std::string::npos, err.find("fabs(big)>1e-30")) << err;

    // Asked not to report, it fails the same way in silence.
    Matrix quiet = makeMatrix(c.n, c.values);
    testing::internal::CaptureStderr();
    sign = ludcmp(quiet, order.data(), false);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, sign);
    EXPECT_EQ("", err);
}

// In DependentSecondColumn the second column is twice the first, so elimination leaves exact zeros
// there, before the last column is reached. A NaN is rejected because any greater-than comparison
// with it is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LudcmpSingularTest,
    testing::Values(SingularCase{"ZeroFirstColumn", 3, {0, 1, 2, 0, 3, 4, 0, 5, 7}},
                    SingularCase{"DependentSecondColumn", 3, {1, 2, 3, 2, 4, 5, 3, 6, 7}},
                    SingularCase{
                        "NanOnDiagonal", 2, {std::numeric_limits<double>::quiet_NaN(), 1, 1, 1}},
                    // The bound is strict: a pivot of exactly TINY is rejected.
                    SingularCase{"PivotEqualToTiny", 1, {1e-30}}),
    [](const testing::TestParamInfo<SingularCase>& param) {
        return std::string(param.param.name);
    });

TEST(LudcmpTest, PivotJustAboveTinyIsAccepted) {
    Matrix a = makeMatrix(1, {2e-30});
    int order[1];
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, ludcmp(a, order));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// The last diagonal element is never tested, so a matrix singular only there
// decomposes silently and the solve divides by zero.
TEST(LudcmpTest, SingularOnlyInLastPivotPassesAndSolveIsNotFinite) {
    Matrix a = makeMatrix(2, {1, 2, 2, 4});
    int order[2];
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, ludcmp(a, order));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // Row 1 becomes the pivot row with 2 and 4 / 2 = 2, so the last element is 2 - 1 * 2, exactly
    // 0.
    EXPECT_EQ(0, a[1][1]);

    Vec b(2);
    b[0] = 1;
    b[1] = 1;
    Vec x(2);
    // Forward substitution gives 1 / 2 = 0.5 and then (1 - 0.5) / 0, which is infinite. Back
    // substitution carries that into x[0] as well.
    solvlu(a, b, x, order);
    EXPECT_FALSE(std::isfinite(x[0]));
    EXPECT_FALSE(std::isfinite(x[1]));
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(LudcmpDeathTest, NonSquareMatrixIsAPreconditionViolation) {
    Matrix a(2, 3);
    a.set(1);
    int order[2];
    // The expected text is a regular expression, hence the escaped dot and parentheses.
    EXPECT_DEATH(ludcmp(a, order), "a\\.cols\\(\\)==n");
}

}  // namespace
