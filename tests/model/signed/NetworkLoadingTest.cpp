// Loading a signed network file into the model's sufficient statistics: both
// layouts, both delimiters, the counting rules, and the lines and files that
// cannot be used.

#include <sys/resource.h>

#include <cstdlib>
#include <random>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::DoubleVector;
using korvane::MATRIX_FORMAT;
using korvane::SPARSE_FORMAT;

// Writes small network files, loads them into an NRMMExcessTrustModel and compares its counts with
// values worked out by hand or, for large random files, counted from the tie matrix. A tie runs
// from sender to receiver, and its sign is added to the receiver's entry in the degrees. Three
// tables of cases drive the parameterized tests for whole files, single tie values and refused
// vertex counts. The other tests check printed messages, what remains after a second or a failed
// load, and the behaviour when memory runs out. Counts are compared exactly, since they are sums
// of small integers, which a double holds without rounding.
struct LoadCase {
    const char* name;
    const char* text;
    // Usually SPARSE_FORMAT or MATRIX_FORMAT, but kept as a plain int so that a case can pass a
    // number that is neither.
    int format;
    const char* delim;
    uint32_t vertices;
    // Ties accepted by the loader, counted per direction: a mutual pair adds two.
    uint32_t edges;
    // Sum of the signs each vertex receives, indexed by vertex. In ExampleA vertex 0 receives -1
    // from 1 and -1 from 2, which gives -2, and vertex 2 only sends, which gives 0.
    DoubleVector degrees;
    // A plain count of negative ties, not a share of the possible ones: two negative ties among
    // three vertices give 2.
    double negDensity;
    // Unordered pairs tied by -1 in both directions, so two such ties count as one pair.
    double negReciprocity;
    // The same count for pairs tied by +1 in both directions.
    double posReciprocity;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds nothing to its base; it gives the tests below a common suite name and the parameterized
// fixtures a common parent.
class NetworkLoadingTest : public model_test::ModelTest {};

// WithParamInterface is mixed in rather than TestWithParam, because the fixture already derives
// from testing::Test and a second copy of that base would make it ambiguous.
class LoadCaseTest : public NetworkLoadingTest, public testing::WithParamInterface<LoadCase> {};

// Expects a usable network in each case, even one without ties, so a file the loader refuses does
// not belong in this table.
TEST_P(LoadCaseTest, StatisticsMatch) {
    const LoadCase& c = GetParam();
    korvane::NRMMExcessTrustModel model;
    load(model, c.text, c.format, c.delim);
    EXPECT_TRUE(model.hasNetwork());
    EXPECT_EQ(c.vertices, model.numOfVertices);
    EXPECT_EQ(c.edges, model.numOfEdges);
    EXPECT_EQ(c.degrees, model.excessTrustDegrees);
    EXPECT_EQ(c.negDensity, model.negDensity);
    EXPECT_EQ(c.negReciprocity, model.negReciprocity);
    EXPECT_EQ(c.posReciprocity, model.posReciprocity);
}

// To work out a new case, add each accepted sign to its receiver, then look for pairs. In
// MutualPositivesAmongOthers vertex 2 receives + from 0 and 3, and vertex 3 receives + from 1 and
// 2, hence {1, -1, 2, 2}; {0, 2} and {2, 3} are the two mutual positive pairs, while {1, 3} has
// opposite signs. The function at the end supplies the test names, so each name must be unique and
// hold only characters valid in an identifier.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadCaseTest,
    testing::Values(
        // The pair {0, 1} has opposite signs and counts in neither reciprocity.
        LoadCase{"ExampleA",
                 "3\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 3,
                 3,
                 {-2, 1, 0},
                 2,
                 0,
                 0},
        LoadCase{"MutualNegativesForward",
                 "2\n0\t1\t-1\n1\t0\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 2,
                 {-1, -1},
                 2,
                 1,
                 0},
        LoadCase{"MutualNegativesBackward",
                 "2\n1\t0\t-1\n0\t1\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 2,
                 {-1, -1},
                 2,
                 1,
                 0},
        LoadCase{"MutualPositivesAmongOthers",
                 "4\n0\t2\t1\n3\t1\t-1\n2\t0\t1\n1\t3\t1\n2\t3\t1\n3\t2\t1\n",
                 SPARSE_FORMAT,
                 "\t",
                 4,
                 6,
                 {1, -1, 2, 2},
                 1,
                 0,
                 2},
        LoadCase{"SelfTieIsSkipped",
                 "3\n2\t2\t1\n0\t1\t1\n",
                 SPARSE_FORMAT,
                 "\t",
                 3,
                 1,
                 {0, 1, 0},
                 0,
                 0,
                 0},
        // Values other than +1 and -1 are no ties (NetworkTieValueTest).
        LoadCase{"ZeroAndOtherValuesAreSkipped",
                 "2\n0\t1\t0\n1\t0\t2\n0\t1\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 1,
                 {0, -1},
                 1,
                 0,
                 0},
        LoadCase{"WrongFieldCountsAreSkipped",
                 "3\n0\t1\n0\t1\t1\t1\n\n1\t2\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 3,
                 1,
                 {0, 0, -1},
                 1,
                 0,
                 0},
        // Runs of delimiters count as one and delimiters at the ends are ignored.
        LoadCase{"DelimiterRunsAndEnds",
                 "3\t\n\t0\t\t1\t1\t\n1\t\t\t2\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 3,
                 2,
                 {0, 1, -1},
                 1,
                 0,
                 0},
        LoadCase{"LastLineWithoutLineEnd",
                 "2\n0\t1\t1\n1\t0\t1",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 2,
                 {1, 1},
                 0,
                 0,
                 1},
        LoadCase{"CarriageReturnLineEnds",
                 "2\r\n0\t1\t-1\r\n1\t0\t1\r\n",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 2,
                 {1, -1},
                 1,
                 0,
                 0},
        LoadCase{"BlankDelimiter",
                 "3 extra\n0 1 1\n1  0 -1\n2 0 -1\n",
                 SPARSE_FORMAT,
                 " ",
                 3,
                 3,
                 {-2, 1, 0},
                 2,
                 0,
                 0},
        // The first line of an ordered pair stands; its reverse is another tie.
        LoadCase{"RepeatedLineCountsOnce",
                 "2\n0\t1\t-1\n0\t1\t-1\n1\t0\t-1\n",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 2,
                 {-1, -1},
                 2,
                 1,
                 0},
        // A repeat of another sign changes nothing: the pair holds the first
        // sign, so its reverse of the repeat's sign is no mutual pair.
        LoadCase{"RepeatOfAnotherSignKeepsTheFirstSign",
                 "2\n0\t1\t-1\n0\t1\t1\n1\t0\t1\n",
                 SPARSE_FORMAT,
                 "\t",
                 2,
                 2,
                 {1, -1},
                 1,
                 0,
                 0},
        // Repeats of either tie of a mutual pair count neither as ties nor as
        // further mutual pairs.
        LoadCase{"RepeatsAfterAMutualPair",
                 "3\n0\t1\t1\n1\t0\t1\n1\t0\t1\n0\t1\t-1\n2\t1\t-1\n1\t2\t-1\n2\t1\t1\n",
                 SPARSE_FORMAT,
                 "\t",
                 3,
                 4,
                 {1, 0, -1},
                 2,
                 1,
                 1},
        LoadCase{"MatrixRows", "2\n0\t1\n-1\t0\n", MATRIX_FORMAT, "\t", 2, 2, {-1, 1}, 1, 0, 0},
        LoadCase{"MatrixMutualPairs",
                 "3\n0 -1 1\n-1 0 0\n1 0 0\n",
                 MATRIX_FORMAT,
                 " ",
                 3,
                 4,
                 {0, -1, 1},
                 2,
                 1,
                 1},
        LoadCase{"MatrixCarriageReturnLineEnds",
                 "2\r\n0\t-1\r\n1\t0\r\n",
                 MATRIX_FORMAT,
                 "\t",
                 2,
                 2,
                 {1, -1},
                 1,
                 0,
                 0},
        // A diagonal entry would tie a vertex to itself: it is skipped.
        LoadCase{"MatrixDiagonalIsSkipped",
                 "2\n-1\t1\n0\t0\n",
                 MATRIX_FORMAT,
                 "\t",
                 2,
                 1,
                 {0, 1},
                 0,
                 0,
                 0},
        // The blank line takes row number 1, so the next line is row 2.
        LoadCase{"BlankLineShiftsMatrixRows",
                 "3\n0\t1\t0\n\n1\t0\t0\n",
                 MATRIX_FORMAT,
                 "\t",
                 3,
                 2,
                 {1, 1, 0},
                 0,
                 0,
                 0},
        LoadCase{"ShortMatrixRowUsesARowNumber",
                 "3\n0\t1\n0\t0\t1\n0\t0\t0\n",
                 MATRIX_FORMAT,
                 "\t",
                 3,
                 1,
                 {0, 0, 1},
                 0,
                 0,
                 0},
        // An unknown layout reads the first line only.
        LoadCase{"UnknownLayoutReadsNoTies", "2\n0\t1\t1\n", 7, "\t", 2, 0, {0, 0}, 0, 0, 0}),
    [](const testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

struct ConvertedField {
    const char* name;
    const char* field;
    // A skipped line must also be reported on standard error; the test checks both from this one
    // value.
    int sign;  // the tie read, 0 when the line is skipped
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as the struct.
void PrintTo(const ConvertedField& c, std::ostream* os) {
    *os << c.name;
}

class FieldConversionTest : public NetworkLoadingTest,
                            public testing::WithParamInterface<ConvertedField> {};

// A tie value is read as a whole field: a sign written as an integer, or
// with a fraction of zeros, is a tie; any other text is skipped, where atoi
// once read "1.9" or "-1abc" as a sign.
TEST_P(FieldConversionTest, TieValueIsASignWrittenAsAWholeNumber) {
    // The field is the last on its line, so "-1\r" followed by the line feed makes a Windows line
    // end.
    const std::string field = GetParam().field;
    const int sign = GetParam().sign;
    korvane::NRMMExcessTrustModel model;
    // The complaint about a tie value goes to standard error, which the text returned by load does
    // not include; the capture must start before the load and is ended by GetCapturedStderr.
    testing::internal::CaptureStderr();
    load(model, "2\n0\t1\t" + field + "\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sign != 0 ? 1u : 0u, model.numOfEdges);
    // The only tie is 0 to 1, so its sign appears at index 1; a skipped field leaves {0, 0}.
    EXPECT_EQ(DoubleVector({0, static_cast<double>(sign)}), model.excessTrustDegrees);
    EXPECT_EQ(sign == -1 ? 1 : 0, model.negDensity);
    // Compares two truth values, so it checks both directions: a skipped field must be reported,
    // and a field read as a sign must not be.
    EXPECT_EQ(sign == 0,
              errors.find("neither 1 nor -1, the two signs of a tie (line 2;") != std::string::npos)
        << errors;
}

// The large numbers guard against conversion by wrapping: 4294967297 is 2^32 + 1, whose low 32
// bits would read as 1, and -2147483649 is one below the smallest 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldConversionTest,
    testing::Values(
        ConvertedField{"PlusSign", "+1", 1}, ConvertedField{"LeadingBlank", " -1", -1},
        ConvertedField{"CarriageReturn", "-1\r", -1}, ConvertedField{"ZeroFraction", "-1.00", -1},
        ConvertedField{"PointOnly", "1.", 1}, ConvertedField{"Decimal", "1.9", 0},
        ConvertedField{"FractionAfterZeros", "1.001", 0}, ConvertedField{"Exponent", "1e0", 0},
        ConvertedField{"TrailingText", "-1abc", 0}, ConvertedField{"NoDigits", "x1", 0},
        ConvertedField{"DoubleSign", "--1", 0}, ConvertedField{"SignOnly", "-", 0},
        ConvertedField{"LeadingZeros", "-0001", -1}, ConvertedField{"Large", "123456789", 0},
        ConvertedField{"MinusZero", "-0", 0}, ConvertedField{"TenDigitsNegative", "-2147483649", 0},
        ConvertedField{"BeyondIntWrapsOntoNoSign", "4294967297", 0}),
    [](const testing::TestParamInfo<ConvertedField>& p) { return std::string(p.param.name); });

TEST_F(NetworkLoadingTest, VertexFieldsWithSignsBlanksAndLeadingZerosAreRead) {
    // "+1" and " 0" are vertices 1 and 0; "0000000002" (ten digits) is
    // vertex 2. Vertex fields that are not whole integers are skipped
    // (NetworkFileChecksTest).
    korvane::NRMMExcessTrustModel model;
    // Read as the ties 1 to 0 with -1 and 1 to 2 with +1, so vertex 0 ends at -1 and vertex 2 at
    // 1.
    load(model, "3\n+1\t 0\t-1\n1\t0000000002\t1\n");
    EXPECT_EQ(2u, model.numOfEdges);
    EXPECT_EQ(DoubleVector({-1, 0, 1}), model.excessTrustDegrees);
}

TEST_F(NetworkLoadingTest, LargeShuffledFilesGiveTheStatisticsOfTheTieMatrix) {
    // Files larger than any read block, with the ties of a pair far apart,
    // against statistics counted directly from the tie matrix.
    std::mt19937 rng(41);
    for (int format : {SPARSE_FORMAT, MATRIX_FORMAT}) {
        // The sizes must carry the text past the 1 MiB asserted below. A matrix entry and its
        // separator take two bytes, or three for -1, so 700 x 700 entries give 980000 bytes and
        // the minus signs have to supply the rest. Check that assertion when changing either N or
        // the generator.
        const int N = format == SPARSE_FORMAT ? 420 : 700;
        const auto network = model_test::makeRandomNetwork(N, rng);
        // One element per file line after the first: a tie in the sparse layout, a whole row in
        // the matrix layout.
        std::vector<std::string> lines;
        for (int i = 0; i < N; ++i) {
            std::string row;
            for (int j = 0; j < N; ++j) {
                const int value = network.tie[i][j];
                if (format == MATRIX_FORMAT)
                    row += (j == 0 ? "" : " ") + std::to_string(value);
                else if (value != 0)
                    lines.push_back(std::to_string(i) + " " + std::to_string(j) + " " +
                                    std::to_string(value));
            }
            if (format == MATRIX_FORMAT) lines.push_back(row);
        }
        // A Fisher-Yates shuffle: position i swaps with a random one in 0..i. Only sparse lines
        // may be shuffled, since a matrix line's position is its sender and moving it would
        // describe another network. Taking the raw generator output modulo i + 1 avoids library
        // distributions, whose results differ between implementations.
        if (format == SPARSE_FORMAT)
            for (size_t i = lines.size() - 1; i > 0; --i)
                std::swap(lines[i], lines[rng() % (i + 1)]);
        std::string text = std::to_string(N) + "\n";
        for (const std::string& line : lines) text += line + "\n";
        // Stops the test if the file has become too small to exercise reading in several blocks,
        // rather than letting it pass without testing that.
        ASSERT_GT(text.size(), 1u << 20);

        DoubleVector degrees(N, 0.0);
        double negatives = 0, mutualNegative = 0, mutualPositive = 0, ties = 0;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                const int value = network.tie[i][j];
                // Indexed by j, the receiver, so each degree is a column sum of the matrix.
                degrees[j] += value;
                ties += value != 0;
                negatives += value == -1;
                // The condition j > i visits each unordered pair once; without it every mutual
                // pair would be counted twice.
                if (j > i && value == -1 && network.tie[j][i] == -1) ++mutualNegative;
                if (j > i && value == 1 && network.tie[j][i] == 1) ++mutualPositive;
            }

        korvane::NRMMExcessTrustModel model;
        load(model, text, format, " ");
        EXPECT_TRUE(model.hasNetwork());
        EXPECT_EQ(static_cast<uint32_t>(N), model.numOfVertices);
        EXPECT_EQ(ties, model.numOfEdges) << "format " << format;
        EXPECT_EQ(degrees, model.excessTrustDegrees) << "format " << format;
        EXPECT_EQ(negatives, model.negDensity) << "format " << format;
        EXPECT_EQ(mutualNegative, model.negReciprocity) << "format " << format;
        EXPECT_EQ(mutualPositive, model.posReciprocity) << "format " << format;
    }
}

// A vertex that receives ties of both signs is counted once, however many of
// each it receives and in whichever order; sent ties do not count, and a
// load starts the count again.
TEST_F(NetworkLoadingTest, VerticesReceivingBothSignsAreCountedOnce) {
    korvane::NRMMExcessTrustModel model;
    // 0 receives +, -, +; 1 receives - then +; 2 receives only -; 3 only
    // sends, one tie of each sign.
    load(model, "4\n1\t0\t1\n2\t0\t-1\n3\t0\t1\n0\t1\t-1\n3\t1\t1\n3\t2\t-1\n1\t2\t-1\n");
    // Vertices 0 and 1. Vertex 3 sends both signs but receives nothing, and vertex 2 receives two
    // ties of one sign.
    EXPECT_EQ(2u, model.bothSignReceivers);
    korvane::NRMMExcessTrustModel copy;
    // Copying a network must carry this count along with the other statistics.
    copy.copyNetworkFrom(model);
    EXPECT_EQ(2u, copy.bothSignReceivers);
    // Vertex 1 receives two positive ties and vertex 2 one negative, so the count has to fall from
    // 2 to 0; a count left over from the earlier load would show here.
    load(model, "3\n0\t1\t1\n2\t1\t1\n0\t2\t-1\n");
    EXPECT_EQ(0u, model.bothSignReceivers);
    // Each vertex sends one sign and receives the other, so counting sent ties as well would give
    // 2.
    load(model, "2\n0\t1\t1\n1\t0\t-1\n");
    EXPECT_EQ(0u, model.bothSignReceivers);
    // In the matrix layout: 1 receives + from 0 and - from 2.
    load(model, "3\n0 1 -1\n0 0 0\n0 -1 0\n", MATRIX_FORMAT, " ");
    EXPECT_EQ(1u, model.bothSignReceivers);
}

// Regression: the splitter for delimiters longer than one character once
// stopped after half the fields it should collect, so every tie was skipped.
TEST_F(NetworkLoadingTest, DelimiterOfSeveralCharactersIsMatchedAsAWhole) {
    korvane::NRMMExcessTrustModel sparse;
    // The second line has the delimiter at both ends and doubled in the middle, and still reads as
    // 1, 0, 1. The third has single colons only, which do not match "::", so it is one field and
    // is skipped.
    load(sparse, "2\n0::1::-1\n::1::::0::1::\n0:1:1\n", SPARSE_FORMAT, "::");
    EXPECT_EQ(2u, sparse.numOfEdges);
    EXPECT_EQ(DoubleVector({1, -1}), sparse.excessTrustDegrees);
    EXPECT_EQ(1, sparse.negDensity);

    korvane::NRMMExcessTrustModel matrix;
    load(matrix, "3\n0::1::0\n-1::0::0\n0::1::0\n", MATRIX_FORMAT, "::");
    EXPECT_EQ(3u, matrix.numOfEdges);
    // Vertex 1 receives + from rows 0 and 2, and vertex 0 receives - from row 1.
    EXPECT_EQ(DoubleVector({-1, 2, 0}), matrix.excessTrustDegrees);
}

// Compares the whole output, so an added, reordered or reworded message fails here, as does a skip
// report for a file with nothing to skip.
TEST_F(NetworkLoadingTest, MessagesOfASparseLoad) {
    korvane::NRMMExcessTrustModel model;
    const std::string printed = load(model, "3\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n");
    EXPECT_EQ("The network data file is " + path("network.txt") +
                  "\nThe number of vertices is 3\nSPARSE_FORMAT\nThe number of edges is 3\n",
              printed);
}

TEST_F(NetworkLoadingTest, MessagesOfAMatrixLoad) {
    korvane::NRMMExcessTrustModel model;
    const std::string printed = load(model, "2\n0\t1\n-1\t0\n", MATRIX_FORMAT);
    EXPECT_EQ("The network data file is " + path("network.txt") +
                  "\nThe number of vertices is 2\nMATRIX_FORMAT\nThe number of edges is 2\n",
              printed);
}

TEST_F(NetworkLoadingTest, VertexNumbersOutsideTheNetworkAreSkippedAndReported) {
    korvane::NRMMExcessTrustModel model;
    const std::string printed = load(model, "3\n0\t1\t1\n3\t0\t1\n1\t-1\t-1\n2\t0\t-1\n");
    EXPECT_TRUE(model.hasNetwork());
    EXPECT_EQ(2u, model.numOfEdges);
    EXPECT_EQ(DoubleVector({-1, 1, 0}), model.excessTrustDegrees);
    EXPECT_EQ(1, model.negDensity);
    EXPECT_NE(std::string::npos,
              printed.find("SPARSE_FORMAT\nSkipped 2 ties with a vertex number outside 0..N-1 "
                           "(lines 3, 4)\nThe number of edges is 2\n"))
        << printed;
}

TEST_F(NetworkLoadingTest, ManySkippedTiesAreReportedByTheirFirstLines) {
    std::string text = "2\n";
    for (int line = 0; line < 7; ++line) text += "5\t0\t1\n";
    text += "1\t0\t1\n";
    korvane::NRMMExcessTrustModel model;
    const std::string printed = load(model, text);
    EXPECT_EQ(1u, model.numOfEdges);
    EXPECT_NE(std::string::npos, printed.find("Skipped 7 ties with a vertex number outside 0..N-1 "
                                              "(lines 2, 3, 4, 5, 6, ...)\n"))
        << printed;

    korvane::NRMMExcessTrustModel single;
    // With a single line skipped the wording changes to "line" and no ellipsis follows.
    EXPECT_NE(std::string::npos,
              load(single, "2\n0\t1\t1\n0\t2\t1\n")
                  .find("Skipped 1 ties with a vertex number outside 0..N-1 (line 3)\n"));
}

TEST_F(NetworkLoadingTest, MatrixRowsBeyondTheNetworkAreIgnoredAndReported) {
    korvane::NRMMExcessTrustModel model;
    // The two surplus rows hold nonzero entries on purpose: if they were read, the tie count or
    // the degrees would change.
    const std::string printed = load(model, "2\n0\t1\n0\t0\n1\t1\n-1\t1\n", MATRIX_FORMAT);
    EXPECT_TRUE(model.hasNetwork());
    EXPECT_EQ(1u, model.numOfEdges);
    EXPECT_EQ(DoubleVector({0, 1}), model.excessTrustDegrees);
    EXPECT_NE(std::string::npos,
              printed.find("Skipped 2 matrix rows beyond the N rows of the network (lines 4, 5)\n"))
        << printed;
}

TEST_F(NetworkLoadingTest, EmptyFileHoldsNoNetwork) {
    korvane::NRMMExcessTrustModel model;
    const std::string printed = load(model, "");
    EXPECT_FALSE(model.hasNetwork());
    EXPECT_EQ(0u, model.numOfVertices);
    EXPECT_EQ(0u, model.numOfEdges);
    EXPECT_TRUE(model.excessTrustDegrees.empty());
    EXPECT_NE(std::string::npos, printed.find("The number of vertices is 0\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("holds no vertex")) << printed;
}

TEST_F(NetworkLoadingTest, UnopenableFileIsReportedAndKeepsTheEarlierStatistics) {
    korvane::NRMMExcessTrustModel model;
    load(model, "3\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n");
    const std::string missing = path("missing.txt");
    const std::string printed =
        model_test::captureStdout([&] { model.setData(missing.c_str(), SPARSE_FORMAT, "\t"); });
    EXPECT_EQ("The network data file is " + missing + "\nUnable to open file " + missing + "\n",
              printed);
    // The counts of the earlier network stay in place, so a caller has to ask hasNetwork() whether
    // the last load succeeded; a nonzero numOfVertices does not show it.
    EXPECT_FALSE(model.hasNetwork());
    EXPECT_EQ(3u, model.numOfVertices);
    EXPECT_EQ(3u, model.numOfEdges);
    EXPECT_EQ(DoubleVector({-2, 1, 0}), model.excessTrustDegrees);
}

TEST_F(NetworkLoadingTest, ALoadReplacesTheStatisticsOfAnEarlierOne) {
    korvane::NRMMExcessTrustModel model;
    // The first network is larger and has one mutual pair of each sign, so the second load must
    // shrink the degrees from three entries to two and bring both reciprocities back to 0.
    load(model, "3\n0\t1\t-1\n1\t0\t-1\n2\t1\t1\n1\t2\t1\n", SPARSE_FORMAT, "\t", "first.txt");
    load(model, "2\n0\t1\t-1\n", SPARSE_FORMAT, "\t", "second.txt");
    EXPECT_TRUE(model.hasNetwork());
    EXPECT_EQ(2u, model.numOfVertices);
    EXPECT_EQ(1u, model.numOfEdges);
    EXPECT_EQ(DoubleVector({0, -1}), model.excessTrustDegrees);
    EXPECT_EQ(1, model.negDensity);
    EXPECT_EQ(0, model.negReciprocity);
    EXPECT_EQ(0, model.posReciprocity);
}

struct RejectedCount {
    const char* name;
    // Serves as the file's first line and as the text the message must repeat, so it has to be
    // written exactly as the loader should print it.
    const char* firstLine;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const RejectedCount& c, std::ostream* os) {
    *os << c.name;
}

class RejectedVertexCountTest : public NetworkLoadingTest,
                                public testing::WithParamInterface<RejectedCount> {};

TEST_P(RejectedVertexCountTest, CountOutsideTheVertexRangeIsRejectedBeforeAnyAllocation) {
    korvane::NRMMExcessTrustModel model;
    const std::string firstLine = GetParam().firstLine;
    const std::string printed = load(model, firstLine + "\n0\t1\t1\n");
    EXPECT_FALSE(model.hasNetwork());
    EXPECT_TRUE(model.excessTrustDegrees.empty());
    EXPECT_NE(std::string::npos,
              printed.find("The number of vertices must be between 0 and 2147483647, found " +
                           firstLine + "\n"))
        << printed;
    // The usual line with the vertex count must be absent: the number is refused before it is
    // announced as the size of a network.
    EXPECT_EQ(std::string::npos, printed.find("The number of vertices is")) << printed;
}

// 2147483648 is one above the largest accepted count. The 23-digit number exceeds 64 bits as well,
// so it must be refused without wrapping, and the message must still show all its digits.
INSTANTIATE_TEST_SUITE_P(
    Counts, RejectedVertexCountTest,
    testing::Values(RejectedCount{"Negative", "-1"},
                    RejectedCount{"AboveTheSignedRange", "2147483648"},
                    RejectedCount{"FarAboveTheRange", "99999999999999999999999"}),
    [](const testing::TestParamInfo<RejectedCount>& p) { return std::string(p.param.name); });

// GoogleTest runs suites whose names end in DeathTest before the others, so that their child
// processes start while few threads can exist; keep the suffix.
class NetworkLoadingDeathTest : public NetworkLoadingTest {};

TEST_F(NetworkLoadingDeathTest, CountTooLargeForMemoryIsAMessageNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator does not report exhaustion as bad_alloc";
#endif
    // The count is below 2147483647, so it passes the range check and reaches the allocation. The
    // degrees alone, at 8 bytes per vertex, would need 16 GB, far above the 1 GiB limit set in the
    // child.
    const std::string file = writeScratch("huge.txt", "2000000000\n0\t1\t1\n");
    // In the child only: a small address-space limit makes the allocation fail.
    EXPECT_EXIT(model_test::withStdoutOnStderr([&] {
                    struct rlimit limit = {1u << 30, 1u << 30};
                    setrlimit(RLIMIT_AS, &limit);
                    korvane::NRMMExcessTrustModel model;
                    model.setData(file.c_str(), SPARSE_FORMAT, "\t");
                    // EXPECT_EXIT matches its pattern against the child's standard error only,
                    // hence the redirection around this block. Reaching this line shows that the
                    // failed allocation was handled within setData and left the model without a
                    // network.
                    std::cout << (model.hasNetwork() ? "loaded" : "not loaded") << std::endl;
                    // The child must end by exiting; if the statement merely returned, the death
                    // test would fail.
                    std::exit(0);
                }),
                testing::ExitedWithCode(0),
                "Not enough memory to load a network of 2000000000 vertices from .*huge.txt\n"
                "not loaded");
}

}  // namespace
