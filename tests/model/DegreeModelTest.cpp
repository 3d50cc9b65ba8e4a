// The numerical helpers every model shares: column sums, the floored row
// normalisation of tau, the floored vector normalisation, the per-row
// quadratic solver of the E-step, and the two vector printers.

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/DegreeModel.h"
#include "model/signed/NRMMExcessTrustModel.h"
#include "model/ModelTestSupport.h"

namespace {

using korvane::DoubleMatrix;
using korvane::DoubleVector;

// The helpers are members of the abstract base; a concrete model without a
// network serves, with N and K set by hand.
struct ModelWithCounts : korvane::NRMMExcessTrustModel {
    ModelWithCounts(uint32_t N, uint32_t K) {
        numOfVertices = N;
        numOfClasses = K;
    }
};

void expectRowsEq(const DoubleMatrix& expected, const DoubleMatrix& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].size(), actual[i].size()) << "row " << i;
        for (size_t k = 0; k < expected[i].size(); ++k)
            EXPECT_EQ(expected[i][k], actual[i][k]) << "at (" << i << ", " << k << ")";
    }
}

// ---------------------------------------------------------------- solveQP

struct QPRow {
    const char* name;
    DoubleVector m;
    DoubleVector s;
    DoubleVector expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const QPRow& c, std::ostream* os) {
    *os << c.name;
}

class SolveQPRowTest : public testing::TestWithParam<QPRow> {};

TEST_P(SolveQPRowTest, RowMatchesTheActiveSetIteration) {
    const QPRow& row = GetParam();
    korvane::NRMMExcessTrustModel model;
    DoubleMatrix tau(1, DoubleVector(row.m.size(), -7.0));
    model.solveQP({row.m}, {row.s}, tau, 1e-10);
    ASSERT_EQ(row.expected.size(), tau[0].size());
    for (size_t j = 0; j < row.expected.size(); ++j)
        EXPECT_NEAR(row.expected[j], tau[0][j], 1e-15) << "class " << j;
}

INSTANTIATE_TEST_SUITE_P(Rows, SolveQPRowTest,
                         testing::Values(
                             // One class: the first pass ends on the pass limit with the entry 1,
                             // whether the class lands inside or at the upper bound.
                             QPRow{"OneClassInside", {3}, {0.5}, {1}},
                             QPRow{"OneClassLargeLinear", {1}, {100}, {1}},
                             // Both classes inside; the row sum is met exactly.
                             QPRow{"TwoEqualClasses", {1, 1}, {0, 0}, {0.5, 0.5}},
                             // Class 0 at the upper bound, class 1 at the lower bound, nothing
                             // inside: the row is written at once.
                             QPRow{"UpperAndLowerBound", {1, 1}, {10, 0}, {1, 0}},
                             // Class 2 is dropped after the first pass; the second pass meets the
                             // sum with the two others.
                             QPRow{"ClassDroppedThenSolved", {2, 2, 2}, {2, 2, -4}, {0.5, 0.5, 0}},
                             // Two classes at the upper bound: the indicator row sums to 2; the
                             // E-step's normalisation makes halves of it.
                             QPRow{"TwoClassesAtUpperBound", {1, 1, 1}, {10, 10, 0}, {1, 1, 0}},
                             // Unequal curvatures, all inside: (s - lambda) / (2 m) with
                             // lambda = (sum s/m - 2) / sum 1/m = -4/3.
                             QPRow{"UnequalCurvatures", {1, 2}, {0, 0}, {2.0 / 3, 1.0 / 3}}),
                         [](const testing::TestParamInfo<QPRow>& p) {
                             return std::string(p.param.name);
                         });

TEST(SolveQPTest, EveryRowStartsWithAllClassesFree) {
    // The first row drops class 2; the second row needs it again. Rows of
    // tau beyond m's rows and columns beyond m's width stay as they were.
    korvane::NRMMExcessTrustModel model;
    const DoubleMatrix m = {{2, 2, 2}, {1, 1, 1}};
    const DoubleMatrix s = {{2, 2, -4}, {0, 0, 0}};
    DoubleMatrix tau(3, DoubleVector(4, 9.0));
    model.solveQP(m, s, tau, 1e-10);
    EXPECT_NEAR(0.5, tau[0][0], 1e-15);
    EXPECT_NEAR(0.5, tau[0][1], 1e-15);
    EXPECT_EQ(0, tau[0][2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(1.0 / 3, tau[1][k], 1e-15) << "class " << k;
    EXPECT_EQ(9.0, tau[0][3]);
    EXPECT_EQ(9.0, tau[1][3]);
    EXPECT_EQ(DoubleVector(4, 9.0), tau[2]);
}

TEST(SolveQPTest, EmptyCoefficientsLeaveTauUnchanged) {
    korvane::NRMMExcessTrustModel model;
    DoubleMatrix tau = {{0.25, 0.75}};
    model.solveQP({}, {}, tau, 1e-10);
    expectRowsEq({{0.25, 0.75}}, tau);
}

TEST(SolveQPTest, InteriorSolutionIsTheConstrainedMaximum) {
    // For rows whose optimum lies inside the box, the result is the
    // maximiser of sum s t - m t^2 on the simplex: it satisfies the
    // stationarity condition s_j - 2 m_j t_j = lambda for every j.
    korvane::NRMMExcessTrustModel model;
    const DoubleMatrix m = {{1.5, 2.0, 3.0, 2.5}};
    const DoubleMatrix s = {{0.4, 0.1, 0.3, -0.2}};
    DoubleMatrix tau(1, DoubleVector(4, 0.0));
    model.solveQP(m, s, tau, 1e-12);
    double sum = 0;
    for (double t : tau[0]) {
        EXPECT_GT(t, 0);
        EXPECT_LT(t, 1);
        sum += t;
    }
    EXPECT_NEAR(1.0, sum, 1e-12);
    const double lambda = s[0][0] - 2 * m[0][0] * tau[0][0];
    for (int j = 1; j < 4; ++j)
        EXPECT_NEAR(lambda, s[0][j] - 2 * m[0][j] * tau[0][j], 1e-12) << "class " << j;
}

// ---------------------------------------------------------- normalizeTau

TEST(NormalizeTauTest, RowWithoutZerosIsDividedOnce) {
    ModelWithCounts model(1, 2);
    DoubleMatrix tau = {{0.6, 0.4}};
    model.normalizeTau(tau, 1e-10);
    expectRowsEq({{0.6, 0.4}}, tau);
}

TEST(NormalizeTauTest, FlooredRowIsDividedASecondTime) {
    ModelWithCounts model(1, 3);
    DoubleMatrix tau = {{1, 0, 0}};
    model.normalizeTau(tau, 1e-10);
    const double sum = 1 + 1e-10 + 1e-10;
    expectRowsEq({{1 / sum, 1e-10 / sum, 1e-10 / sum}}, tau);
}

TEST(NormalizeTauTest, EntryExactlyAtTheFloorDoesNotTriggerTheSecondPass) {
    // After the first division this row sums to slightly less than 1, so a
    // second division would move every entry.
    const double a = 0.1, b = 0.3, c = 0.2;
    const double d = a + b + c;
    const double first[3] = {a / d, b / d, c / d};
    ASSERT_NE(1.0, first[0] + first[1] + first[2]);

    ModelWithCounts model(1, 3);
    DoubleMatrix atFloor = {{a, b, c}};
    model.normalizeTau(atFloor, first[0]);
    expectRowsEq({{first[0], first[1], first[2]}}, atFloor);

    // One step above the entry, the floor applies and the row is divided again.
    const double floor = std::nextafter(first[0], 1.0);
    DoubleMatrix aboveFloor = {{a, b, c}};
    model.normalizeTau(aboveFloor, floor);
    const double sum = floor + first[1] + first[2];
    expectRowsEq({{floor / sum, first[1] / sum, first[2] / sum}}, aboveFloor);
}

TEST(NormalizeTauTest, RowSummingToZeroBecomesUniform) {
    ModelWithCounts model(2, 4);
    DoubleMatrix tau = {{0, 0, 0, 0}, {1, 0, 0, 1}};
    model.normalizeTau(tau, 1e-10);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(0.25, tau[0][k]) << "class " << k;
    EXPECT_DOUBLE_EQ(0.5 / (1 + 2e-10), tau[1][0]);
    EXPECT_DOUBLE_EQ(1e-10 / (1 + 2e-10), tau[1][1]);

    ModelWithCounts single(1, 1);
    DoubleMatrix one = {{0}};
    single.normalizeTau(one, 1e-10);
    EXPECT_EQ(1.0, one[0][0]);
}

TEST(NormalizeTauTest, OnlyTheModelsRowsAndClassesAreTouched) {
    // N and K of the model decide the extent, not the matrix's size.
    ModelWithCounts model(1, 2);
    DoubleMatrix tau = {{1, 3, 5}, {2, 2, 2}};
    model.normalizeTau(tau, 1e-10);
    expectRowsEq({{0.25, 0.75, 5}, {2, 2, 2}}, tau);
}

// --------------------------------------------------------- normalizeVector

TEST(NormalizeVectorTest, FloorComesBeforeTheDivision) {
    korvane::NRMMExcessTrustModel model;
    DoubleVector v = {0, 1};
    model.normalizeVector(v, 0.1);
    EXPECT_DOUBLE_EQ(0.1 / 1.1, v[0]);
    EXPECT_DOUBLE_EQ(1 / 1.1, v[1]);
    EXPECT_LT(v[0], 0.1);  // the floored entry ends below the floor

    DoubleVector plain = {1, 3};
    model.normalizeVector(plain, 1e-10);
    EXPECT_EQ(DoubleVector({0.25, 0.75}), plain);
}

// ------------------------------------------------- sumDoubleMatrixOverRows

TEST(SumDoubleMatrixOverRowsTest, TargetLengthDecidesTheColumns) {
    korvane::NRMMExcessTrustModel model;
    DoubleVector sums = {100, 200};  // earlier contents are replaced
    model.sumDoubleMatrixOverRows({{1, 2, 3}, {4, 5, 6}}, sums);
    EXPECT_EQ(DoubleVector({5, 7}), sums);
}

TEST(SumDoubleMatrixOverRowsTest, MatrixWithoutRowsLeavesTargetUntouched) {
    korvane::NRMMExcessTrustModel model;
    DoubleVector sums = {7, 8};
    model.sumDoubleMatrixOverRows({}, sums);
    EXPECT_EQ(DoubleVector({7, 8}), sums);
}

// ------------------------------------------------------------ the printers

class VectorPrinterTest : public model_test::ModelTest {};

TEST_F(VectorPrinterTest, TextFileLineHasTabsBetweenEntriesAndNoLineEnd) {
    const std::string file = path("vector.txt");
    {
        std::ofstream out(file);
        out.setf(std::ios::fixed);
        out.precision(2);
        korvane::printDoubleVector2TextFile({1.5, -2, 0.25}, out);
        out << "|";
        korvane::printDoubleVector2TextFile({3}, out);
    }
    EXPECT_EQ("1.50\t-2.00\t0.25|3.00", model_test::readFile(file));
}

TEST_F(VectorPrinterTest, TextFileNumbersAreThoseOfTheStreamInEveryFormat) {
    // Tau rows are converted directly where the stream is in plain fixed
    // notation; the characters must be those the stream itself writes, for
    // halfway cases, extremes and special values as for ordinary ones.
    const DoubleVector values = {0.125,    0.375,     2.5,          -0.5,          1e300,
                                 -1e-300,  0.0,       -0.0,         5e-324,        1.0 / 3,
                                 HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan(""), 123456789.0};
    struct Format {
        std::ios_base::fmtflags flags;
        int precision;
    };
    const Format formats[] = {{std::ios::fixed, 0},      {std::ios::fixed, 2},
                              {std::ios::fixed, 20},     {std::ios::fixed | std::ios::showpos, 3},
                              {std::ios::scientific, 6}, {std::ios::fmtflags(), 6}};
    for (const Format& format : formats) {
        const std::string file = path("vector.txt");
        std::ostringstream expected;
        {
            std::ofstream out(file);
            for (std::ostream* stream :
                 {static_cast<std::ostream*>(&out), static_cast<std::ostream*>(&expected)}) {
                stream->flags(format.flags);
                stream->precision(format.precision);
            }
            korvane::printDoubleVector2TextFile(values, out);
            for (size_t i = 0; i < values.size(); ++i)
                expected << values[i] << (i + 1 < values.size() ? "\t" : "");
        }
        EXPECT_EQ(expected.str(), model_test::readFile(file))
            << "flags " << format.flags << " precision " << format.precision;
    }
}

TEST_F(VectorPrinterTest, MatrixRowsAreLinesOfTheStreamsNumbers) {
    // Enough rows for several pieces of output, with long and short numbers,
    // in plain fixed notation (converted directly) and in a format the
    // stream writes itself.
    korvane::DoubleMatrix rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({i * 0.1 + 1.0 / 3, -1e300 / (i + 1), 5e-324 * i});
    rows.push_back({});
    rows.push_back({0.5});
    for (const std::ios_base::fmtflags flags : {std::ios::fixed, std::ios::scientific}) {
        const std::string file = path("matrix.txt");
        std::ostringstream expected;
        {
            std::ofstream out(file);
            for (std::ostream* stream :
                 {static_cast<std::ostream*>(&out), static_cast<std::ostream*>(&expected)}) {
                stream->flags(flags);
                stream->precision(10);
            }
            korvane::printDoubleMatrix2TextFile(rows, out);
            for (size_t i = 0; i < rows.size(); ++i) {
                for (size_t k = 0; k < rows[i].size(); ++k)
                    expected << rows[i][k] << (k + 1 < rows[i].size() ? "\t" : "");
                if (i + 1 < rows.size()) expected << "\n";
            }
        }
        EXPECT_EQ(expected.str(), model_test::readFile(file)) << "flags " << flags;
    }
}

TEST_F(VectorPrinterTest, StandardOutputHasLabelLineAndTrailingTab) {
    const std::string printed = model_test::captureStdout([] {
        korvane::printDoubleVector("alpha", {0.5, 2});
    });
    EXPECT_EQ("alpha\n0.5\t2\t\n", printed);
}

}  // namespace
