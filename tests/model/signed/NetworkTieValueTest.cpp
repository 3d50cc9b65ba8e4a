// Lines that are not ties of a signed network: values other than the two
// signs (ratings left in the file, a matrix entry other than 0, 1 and -1),
// later lines of an ordered pair already read, and self-ties in both
// layouts. Each is skipped, so that the statistics are those of the ties
// that stand, and reported on standard error with its line numbers.

#include <string>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::DoubleVector;
using korvane::MATRIX_FORMAT;
using korvane::SPARSE_FORMAT;

struct ValueCase {
    const char* name;
    const char* text;
    int format;
    uint32_t edges;
    DoubleVector degrees;
    double negDensity;
    double negReciprocity;
    double posReciprocity;
    std::string error;  // the whole of standard error, the file's path as @
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kRatingsHint = "): map ratings or weights to signs (1 or -1) before the fit\n";

std::vector<ValueCase> cases() {
    return {
        // --- values that are not signs
        // Ratings as a rating network holds them; only the 1 and the -1 stand.
        {"RatingsLeftInTheFile",
         "3\n0 1 3\n1 0 10\n0 2 -5\n2 0 0\n1 2 1\n2 1 -1\n",
         SPARSE_FORMAT,
         2,
         {0, -1, 1},
         1,
         0,
         0,
         std::string("Skipped 4 lines of the network file @ whose value is neither 1 nor -1, the "
                     "two signs of a tie (lines 2, 3, 4, 5; the first holds \"0 1 3\"") +
             kRatingsHint},
        // Values the fast line scan does not take: a fraction, a word, blanks.
        {"FractionsAndWords",
         "3\n0 1 2.5\n0 2 pos\n1 0 1.0\n 2  1 -1\n",
         SPARSE_FORMAT,
         2,
         {1, -1, 0},
         1,
         0,
         0,
         std::string("Skipped 2 lines of the network file @ whose value is neither 1 nor -1, the "
                     "two signs of a tie (lines 2, 3; the first holds \"0 1 2.5\"") +
             kRatingsHint},
        // Only the first five lines are shown.
        {"ManyRatingsShowFiveLines",
         "2\n0 1 2\n0 1 3\n0 1 4\n0 1 5\n0 1 6\n0 1 7\n1 0 -1\n",
         SPARSE_FORMAT,
         1,
         {-1, 0},
         1,
         0,
         0,
         std::string("Skipped 6 lines of the network file @ whose value is neither 1 nor -1, the "
                     "two signs of a tie (lines 2, 3, 4, 5, 6, ...; the first holds \"0 1 2\"") +
             kRatingsHint},
        // A row with several such entries is shown once; 0 is no tie and
        // says nothing.
        {"MatrixEntriesOtherThanSigns",
         "3\n0 3 -2\n1 0 x\n0 -1 0\n",
         MATRIX_FORMAT,
         2,
         {1, -1, 0},
         1,
         0,
         0,
         "Skipped 3 matrix entries of the network file @ that are neither 0, 1 nor -1 (lines 2, "
         "3; the first is \"3\"): an entry is 0 (no tie) or the sign of a tie, 1 or -1; map "
         "ratings or weights to signs before the fit\n"},
        {"MatrixZerosWrittenAsDecimals",
         "2\n0.0 -1\n1.00 -0\n",
         MATRIX_FORMAT,
         2,
         {1, -1},
         1,
         0,
         0,
         ""},
        // --- repeated ordered pairs
        // The first line of a pair stands, whatever the sign of a later one;
        // the reverse line makes a reciprocated pair, not a repeat.
        {"RepeatsOfEitherSign",
         "3\n0 1 -1\n0 1 1\n1 0 -1\n0 1 -1\n1 0 1\n2 0 1\n",
         SPARSE_FORMAT,
         3,
         {0, -1, 0},
         2,
         1,
         0,
         "Skipped 3 lines of the network file @ that repeat the sender and receiver of an "
         "earlier line, whose tie stands (lines 3, 5, 6)\n"},
        // A pair reciprocated and then written again in both directions:
        // the set of pending reverse ties alone would not see these.
        {"RepeatsAfterAReciprocatedPair",
         "2\n0 1 1\n1 0 1\n0 1 1\n1 0 1\n",
         SPARSE_FORMAT,
         2,
         {1, 1},
         0,
         0,
         1,
         "Skipped 2 lines of the network file @ that repeat the sender and receiver of an "
         "earlier line, whose tie stands (lines 4, 5)\n"},
        // --- self-ties
        // One line read by the fast scan, one by the general split.
        {"SparseSelfTies",
         "3\n1 1 1\n0 1 1\n2  2 -1\n",
         SPARSE_FORMAT,
         1,
         {0, 1, 0},
         0,
         0,
         0,
         "Skipped 2 self-ties of the network file @, lines that tie a vertex to itself, which "
         "the model leaves out (lines 2, 4)\n"},
        {"MatrixDiagonal",
         "3\n1 -1 0\n-1 -1 0\n0 1 1\n",
         MATRIX_FORMAT,
         3,
         {-1, 0, 0},
         2,
         1,
         0,
         "Skipped 3 self-ties of the network file @, diagonal entries that tie a vertex to "
         "itself, which the model leaves out (lines 2, 3, 4)\n"},
        // --- a file with all three: each report in its own line, in one order
        {"AllThreeKinds",
         "2\n0 0 1\n0 1 4\n0 1 1\n0 1 -1\n",
         SPARSE_FORMAT,
         1,
         {0, 1},
         0,
         0,
         0,
         std::string("Skipped 1 lines of the network file @ whose value is neither 1 nor -1, the "
                     "two signs of a tie (line 3; the first holds \"0 1 4\"") +
             kRatingsHint +
             "Skipped 1 self-ties of the network file @, lines that tie a vertex to itself, "
             "which the model leaves out (line 2)\n"
             "Skipped 1 lines of the network file @ that repeat the sender and receiver of an "
             "earlier line, whose tie stands (line 5)\n"},
    };
}

class NetworkTieValueTest : public model_test::ModelTest,
                            public testing::WithParamInterface<ValueCase> {};

TEST_P(NetworkTieValueTest, SkipsWhatIsNoTieAndSaysWhere) {
    const ValueCase& c = GetParam();
    korvane::NRMMExcessTrustModel model;
    testing::internal::CaptureStderr();
    const std::string printed = load(model, c.text, c.format, " ");
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(model.hasNetwork()) << printed << errors;
    EXPECT_EQ(c.edges, model.numOfEdges);
    EXPECT_EQ(c.degrees, model.excessTrustDegrees);
    EXPECT_EQ(c.negDensity, model.negDensity);
    EXPECT_EQ(c.negReciprocity, model.negReciprocity);
    EXPECT_EQ(c.posReciprocity, model.posReciprocity);
    std::string expected = c.error;
    for (size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at))
        expected.replace(at, 1, path("network.txt"));
    EXPECT_EQ(expected, errors);
    EXPECT_NE(std::string::npos,
              printed.find("The number of edges is " + std::to_string(c.edges) + "\n"))
        << printed;
}

INSTANTIATE_TEST_SUITE_P(Files, NetworkTieValueTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<ValueCase>& p) {
                             return std::string(p.param.name);
                         });

// Repeats far apart, across the blocks in which ties are handed on: a file
// of every pair of 300 vertices written twice, the second time with the
// opposite sign, reads as the first copy alone.
TEST_F(NetworkTieValueTest, RepeatsAcrossBlocksLeaveTheFirstCopy) {
    const int n = 300;
    std::string first, second;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j) continue;
            const int sign = (i + j) % 3 == 0 ? -1 : 1;
            first +=
                std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(sign) + "\n";
            second +=
                std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(-sign) + "\n";
        }
    korvane::NRMMExcessTrustModel once, twice;
    load(once, std::to_string(n) + "\n" + first, SPARSE_FORMAT, " ", "once.txt");
    testing::internal::CaptureStderr();
    load(twice, std::to_string(n) + "\n" + first + second, SPARSE_FORMAT, " ", "twice.txt");
    const std::string errors = testing::internal::GetCapturedStderr();
    const uint32_t pairs = n * (n - 1);
    EXPECT_EQ(pairs, once.numOfEdges);
    EXPECT_EQ(pairs, twice.numOfEdges);
    EXPECT_EQ(once.excessTrustDegrees, twice.excessTrustDegrees);
    EXPECT_EQ(once.negDensity, twice.negDensity);
    EXPECT_EQ(once.negReciprocity, twice.negReciprocity);
    EXPECT_EQ(once.posReciprocity, twice.posReciprocity);
    const std::string firstRepeat = std::to_string(pairs + 2);
    EXPECT_NE(std::string::npos, errors.find("Skipped " + std::to_string(pairs) +
                                             " lines of the network file " + path("twice.txt") +
                                             " that repeat the sender and receiver of an "
                                             "earlier line, whose tie stands (lines " +
                                             firstRepeat + ", "))
        << errors;
}

}  // namespace
