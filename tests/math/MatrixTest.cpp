/*
 * Checks the dense matrix and vector types with small inputs whose results can be worked out by
 * hand. Tests build operands from literal lists, run one operation and compare shape and elements
 * with exact equality instead of a tolerance, so a change in rounding or in the order of
 * arithmetic can fail them. Several also compare row pointers, since reuse, exchange and
 * separation of storage are part of the tested behaviour. The death test at the end matches the
 * text of failed conditions, which ties it to their exact spelling.
 */
#include <cmath>
#include <initializer_list>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "math/matrix.h"

namespace {

// Fills row by row, so {1, 2, 3, 4, 5, 6} as 2 x 3 has 4 at [1][0]. The list needs at least rows *
// cols values, because the iterator is not checked against its end.
Matrix makeMatrix(int rows, int cols, std::initializer_list<double> values) {
    Matrix m(rows, cols);
    auto it = values.begin();
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) m[i][j] = *it++;
    return m;
}

Vec makeVec(std::initializer_list<double> values) {
    Vec v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// The shape assertions return from this helper before a wrong index can be used, but the calling
// test carries on. Exact comparison treats +0 and -0 as equal and fails on NaN.
void expectMatrixEq(const Matrix& expected, const Matrix& actual) {
    ASSERT_EQ(expected.rows(), actual.rows());
    ASSERT_EQ(expected.cols(), actual.cols());
    for (int i = 0; i < expected.rows(); i++)
        for (int j = 0; j < expected.cols(); j++)
            EXPECT_EQ(expected[i][j], actual[i][j]) << "at (" << i << ", " << j << ")";
}

void expectVecEq(const Vec& expected, const Vec& actual) {
    ASSERT_EQ(expected.length(), actual.length());
    for (int i = 0; i < expected.length(); i++) EXPECT_EQ(expected[i], actual[i]) << "at " << i;
}

// A 2 x 3 and a 3 x 2 matrix whose products are small integers.
class MatrixProductTest : public testing::Test {
protected:
    Matrix a = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix b = makeMatrix(3, 2, {7, 8, 9, 10, 11, 12});
};

TEST_F(MatrixProductTest, MatrixTimesMatrixHasShapeRowsByOtherCols) {
    // The first entry is 1*7 + 2*9 + 3*11 = 58; in the reverse product it is 7*1 + 8*4 = 39.
    expectMatrixEq(makeMatrix(2, 2, {58, 64, 139, 154}), a * b);
    expectMatrixEq(makeMatrix(3, 3, {39, 54, 69, 49, 68, 87, 59, 82, 105}), b * a);
}

TEST_F(MatrixProductTest, MatrixTimesVectorAndVectorTimesMatrix) {
    expectVecEq(makeVec({14, 32}), a * makeVec({1, 2, 3}));
    expectVecEq(makeVec({9, 12, 15}), makeVec({1, 2}) * a);
}

TEST_F(MatrixProductTest, TransposeSwapsIndicesAndLeavesSourceUnchanged) {
    Matrix t = a.transpose();
    expectMatrixEq(makeMatrix(3, 2, {1, 4, 2, 5, 3, 6}), t);
    expectMatrixEq(makeMatrix(2, 3, {1, 2, 3, 4, 5, 6}), a);
    // (A B)^T = B^T A^T ties transpose and product together.
    expectMatrixEq((a * b).transpose(), b.transpose() * a.transpose());
}

// Summing 1, 1e17, -1e17 from the first term loses the 1 to rounding and gives
// 0; any other order gives 1. Results are compared bit for bit elsewhere, so
// the order of summation is part of the contract.
TEST(MatrixSummationOrderTest, SumsStartAtZeroAndAddTermsInAscendingIndex) {
    // Doubles near 1e17 are 16 apart, so 1 + 1e17 rounds back to 1e17 and adding -1e17 leaves 0.
    // The factors of 1 keep the terms as they are.
    Matrix row = makeMatrix(1, 3, {1, 1e17, -1e17});
    Matrix col = makeMatrix(3, 1, {1, 1, 1});
    Vec ones = makeVec({1, 1, 1});
    Vec terms = makeVec({1, 1e17, -1e17});

    EXPECT_EQ(0.0, (row * col)[0][0]);
    EXPECT_EQ(0.0, (row * ones)[0]);
    EXPECT_EQ(0.0, (terms * col)[0]);
    EXPECT_EQ(0.0, dot(terms, ones));
}

TEST(MatrixTest, AddScaledMatrixUsesOnlyThisMatrixShape) {
    Matrix m = makeMatrix(2, 2, {1, 2, 3, 4});
    Matrix larger = makeMatrix(3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    m.addScaledMatrix(larger, 0.5);
    // Elements are paired by row and column: [1][0] is 3 + 0.5*40 = 23. Walking both matrices as
    // flat arrays would pair 3 with 30 and give 18.
    expectMatrixEq(makeMatrix(2, 2, {6, 12, 23, 29}), m);
    expectMatrixEq(makeMatrix(3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90}), larger);
}

TEST(MatrixTest, CreateKeepsContentsOnSameShapeAndResizesOtherwise) {
    Matrix m = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    const double* row0 = m[0];
    m.create(2, 3);
    EXPECT_EQ(row0, m[0]);
    expectMatrixEq(makeMatrix(2, 3, {1, 2, 3, 4, 5, 6}), m);

    // The element count stays 6, yet the shape must change. Only the new shape is checked, so
    // callers should not count on the contents here.
    m.create(3, 2);
    EXPECT_EQ(3, m.rows());
    EXPECT_EQ(2, m.cols());

    Vec v = makeVec({7, 8, 9});
    v.create(3);
    expectVecEq(makeVec({7, 8, 9}), v);
    v.create(5);
    EXPECT_EQ(5, v.length());
}

TEST(MatrixTest, AssignmentIsDeepCopyAndTakesSourceShape) {
    Matrix src = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix dst(1, 1);
    dst = src;
    // Writing to the source after the assignment would show up in dst if the two shared storage.
    src[0][0] = 100;
    expectMatrixEq(makeMatrix(2, 3, {1, 2, 3, 4, 5, 6}), dst);
    EXPECT_NE(src[0], dst[0]);

    Vec vsrc = makeVec({1, 2});
    Vec vdst(7);
    vdst = vsrc;
    vsrc[0] = 100;
    expectVecEq(makeVec({1, 2}), vdst);
}

TEST(MatrixTest, SelfAssignmentLeavesObjectUnchanged) {
    Matrix m = makeMatrix(2, 2, {1, 2, 3, 4});
    // The alias puts the same object on both sides; an assignment that released or overwrote its
    // storage before copying would lose the values.
    const Matrix& mAlias = m;
    m = mAlias;
    expectMatrixEq(makeMatrix(2, 2, {1, 2, 3, 4}), m);

    Vec v = makeVec({5, 6, 7});
    const Vec& vAlias = v;
    v = vAlias;
    expectVecEq(makeVec({5, 6, 7}), v);
}

TEST(MatrixTest, CopyMatrixCopiesCommonTopLeftBlockOnly) {
    Matrix src = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix dst(3, 2);
    // The -1 marks entries the copy must not reach. The common block is 2 x 2, so row 2 of dst
    // keeps -1 and the source's 3 and 6 are dropped.
    dst.set(-1);
    copy_matrix(dst, src);
    expectMatrixEq(makeMatrix(3, 2, {1, 2, 4, 5, -1, -1}), dst);
    expectMatrixEq(makeMatrix(2, 3, {1, 2, 3, 4, 5, 6}), src);
}

TEST(MatrixTest, SwaprowsExchangesRowPointers) {
    Matrix m = makeMatrix(3, 2, {1, 2, 3, 4, 5, 6});
    double* row0 = m[0];
    double* row2 = m[2];
    // A row pointer taken before the swap still points to the same numbers, but they now belong to
    // the other index.
    m.swaprows(0, 2);
    EXPECT_EQ(row2, m[0]);
    EXPECT_EQ(row0, m[2]);
    expectMatrixEq(makeMatrix(3, 2, {5, 6, 3, 4, 1, 2}), m);
}

TEST(MatrixTest, IdentityAndDiagonal) {
    expectMatrixEq(makeMatrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), identity(3));
    double d[] = {2.5, -1, 4};
    expectMatrixEq(makeMatrix(3, 3, {2.5, 0, 0, 0, -1, 0, 0, 0, 4}), diagonal(d, 3));
}

TEST(MatrixTest, PrintShowsValuesBelowThresholdAsZero) {
    // The pair 1e-14 and -1e-14 shows that the threshold applies to the magnitude, while 1e-13 is
    // still printed. Columns are ten characters wide with four significant digits.
    Matrix m = makeMatrix(2, 3, {1e-14, 1e-13, -2.5, -1e-14, 123456, 0});
    testing::internal::CaptureStdout();
    m.print();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        "         0     1e-13      -2.5\n"
        "         0 1.235e+05         0\n",
        out);
}

TEST(VecTest, ElementWiseOperators) {
    Vec a = makeVec({1, 2, 3});
    Vec b = makeVec({0.5, -1, 4});
    expectVecEq(makeVec({1.5, 1, 7}), a + b);
    expectVecEq(makeVec({0.5, 3, -1}), a - b);
    expectVecEq(makeVec({2, 4, 6}), 2.0 * a);
    expectVecEq(makeVec({2, 4, 6}), a * 2.0);
    expectVecEq(makeVec({0.25, 0.5, 0.75}), a / 4.0);
    EXPECT_EQ(10.5, dot(a, b));
}

TEST(VecTest, DivisionByZeroGivesInfinitiesAndNan) {
    Vec q = makeVec({1, -1, 0}) / 0.0;
    EXPECT_EQ(HUGE_VAL, q[0]);
    EXPECT_EQ(-HUGE_VAL, q[1]);
    EXPECT_TRUE(std::isnan(q[2]));
}

// The running value changes only on a strictly greater (smaller) element, so of
// two equal elements the first is kept: visible with +0 and -0.
TEST(VecTest, MaxAndMinKeepFirstOfEqualElements) {
    Vec v = makeVec({0.0, -0.0, -3, 5, 5});
    EXPECT_EQ(5, v.max());
    EXPECT_EQ(-3, v.min());

    // The two zeros compare equal, so only the sign bit tells which was kept; accepting equal
    // elements in the comparison would return the second.
    Vec zeros = makeVec({0.0, -0.0});
    EXPECT_FALSE(std::signbit(zeros.max()));
    EXPECT_FALSE(std::signbit(zeros.min()));
    Vec negFirst = makeVec({-0.0, 0.0});
    EXPECT_TRUE(std::signbit(negFirst.max()));
    EXPECT_TRUE(std::signbit(negFirst.min()));
}

TEST(VecTest, NormNormalizeAndApply) {
    Vec v = makeVec({3, 4});
    EXPECT_EQ(5, v.norm());
    v.normalize();
    // Exact equality holds for 3 / 5, whereas multiplying by the reciprocal, 3 * 0.2, gives
    // 0.6000000000000001 and would fail.
    expectVecEq(makeVec({0.6, 0.8}), v);

    Vec w = makeVec({1, 4, 9});
    w.apply(std::sqrt);
    expectVecEq(makeVec({1, 2, 3}), w);
}

TEST(VecTest, PrintUsesFixedWidthWithLeadingBlank) {
    // Unlike the matrix printer, this one shows 1e-20 as it is.
    Vec v = makeVec({1.5, -0.001234567, 1e-20});
    testing::internal::CaptureStdout();
    v.print();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("        1.5  -0.001235      1e-20\n", out);
}

// Running out of memory is no fault of the program: the driver reports it as
// such (std::bad_alloc), where an ended check would leave a crash.
TEST(MatrixTest, SizesThatCannotBeHadThrowBadAlloc) {
    EXPECT_THROW(Vec(-1), std::bad_alloc);
    EXPECT_THROW(Matrix(2, -1), std::bad_alloc);
    EXPECT_THROW(Matrix(-1, 2), std::bad_alloc);
}

// Each statement runs in a child process whose standard error is matched against a regular
// expression, hence the escaped dots and parentheses. Even the spacing in a condition matters.
TEST(MatrixDeathTest, ViolatedPreconditionsQuoteTheCondition) {
    Matrix m23(2, 3);
    m23.set(1);
    Vec v2(2);
    v2.set(1);
    Vec v3(3);
    v3.set(1);
    Matrix empty;

    EXPECT_DEATH(m23 * m23, "ncols == mx\\.rows\\(\\)");
    EXPECT_DEATH(m23 * v2, "n==v\\.length\\(\\)");
    EXPECT_DEATH(v3 * m23, "m==v\\.length\\(\\)");
    // A default-constructed matrix must be reported for its own size, so that check has to come
    // before the one on the vector's length.
    EXPECT_DEATH(empty * v2, "m>0 && n>0");
    EXPECT_DEATH(v2 * empty, "m>0 && n>0");
    EXPECT_DEATH(v2 + v3, "b\\.length\\(\\)==n");
    EXPECT_DEATH(v2 - v3, "b\\.length\\(\\)==n");
    // Length zero ends the process, unlike a negative length, which throws std::bad_alloc.
    EXPECT_DEATH(Vec(0), "`size'");
}

}  // namespace
