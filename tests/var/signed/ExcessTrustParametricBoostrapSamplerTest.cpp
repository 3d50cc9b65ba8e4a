/*
 * Feeds small fitted model files to the excess-trust samplers through setParameters and checks
 * what follows. A test looks at the state that ProbeSampler exposes, at the exit status and
 * message of a child process, or at the classes Z and ties Y that generateSample fills. Expected
 * state probabilities are worked out here from the parameters, so they do not lean on the code
 * that builds the tables. Sampling uses the process-wide Rmath generator, so the tests that draw
 * call set_seed first. Dyads are ordered: the higher-numbered vertex comes first, and its class is
 * the first index into the tables.
 */
#include <Rmath.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DriverStop.h"
#include "var/SamplerTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"
#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

namespace {

using korvane::Edge;
using korvane::EdgeList;
using korvane::UnsignedIntVector;
using sampler_test::ChiSquare;
using sampler_test::SamplerTest;

// Opens the protected state that the tests check.
class ProbeSampler : public korvane::ExcessTrustParametricBoostrapSampler {
public:
    // Points at the nine state probabilities of the ordered class pair (k, l), not at a copy.
    // Neither index is checked, so both must be below classes().
    const double* probs(unsigned k, unsigned l) const { return dyadProbs[k][l].data(); }
    uint32_t vertices() const { return numOfVertices; }
    uint32_t classes() const { return numOfClasses; }
    const korvane::DoubleVector& proportions() const { return alpha; }
    const korvane::DoubleVector& thetas() const { return excessTrustTheta; }
    double negDen() const { return negDenTheta; }
    double negRec() const { return negRecTheta; }
    double posRec() const { return posRecTheta; }
};

// Three classes with distinct, asymmetric parameters.
const char* const THREE_CLASS_MODEL = "30\n3\n0.2\t0.3\t0.5\n0.4\t-0.7\t1.1\n-1.3\n0.6\n0.9\n";

// Sign of the tie first->second and second->first per state, from the table
// of dyad states (whose order DyadStatesTest pins); 8 is the empty state.
int tieFirstToSecond(int state) {
    // The state indexes the table directly and must lie in 0 to 8.
    return korvane::kDyadStates[state].tieAToB;
}
int tieSecondToFirst(int state) {
    return korvane::kDyadStates[state].tieBToA;
}

using sampler_test::stateOf;

class ExcessTrustSamplerTest : public SamplerTest {
protected:
    // Writes the text under the one fixed name fitted.txt, so a second load in the same test
    // replaces the first file. The separator passed to the reader is a tab, which the model texts
    // must therefore use between values.
    void load(ProbeSampler& sampler, const std::string& text) {
        sampler_test::writeFile(path("fitted.txt"), text);
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
    }
};

TEST_F(ExcessTrustSamplerTest, TablesAreDistributionsThatMirrorWhenTheClassesSwap) {
    ProbeSampler sampler;
    load(sampler, THREE_CLASS_MODEL);
    ASSERT_EQ(30u, sampler.vertices());
    ASSERT_EQ(3u, sampler.classes());
    // Exact comparison of doubles is intended: a number read from the file must be the same double
    // as the literal written here.
    EXPECT_EQ((korvane::DoubleVector{0.2, 0.3, 0.5}), sampler.proportions());
    EXPECT_EQ((korvane::DoubleVector{0.4, -0.7, 1.1}), sampler.thetas());
    EXPECT_EQ(-1.3, sampler.negDen());
    EXPECT_EQ(0.6, sampler.negRec());
    EXPECT_EQ(0.9, sampler.posRec());

    const double d = -1.3, rMinus = 0.6, rPlus = 0.9;
    const double e[3] = {0.4, -0.7, 1.1};
    // Maps each state to the one seen when the two vertices trade places. State 0, a lone negative
    // tie first->second, becomes state 1, the lone negative tie second->first. States 6, 7 and 8
    // have equal ties in both directions and map to themselves.
    const int swapped[9] = {1, 0, 3, 2, 5, 4, 6, 7, 8};
    for (unsigned k = 0; k < 3; ++k) {
        for (unsigned l = 0; l < 3; ++l) {
            const double* p = sampler.probs(k, l);
            double sum = 0;
            for (int s = 0; s < 9; ++s) {
                EXPECT_GT(p[s], 0);
                sum += p[s];
            }
            EXPECT_NEAR(1.0, sum, 1e-14) << "classes " << k << ", " << l;
            // The same weights, divided by the same normaliser: exact mirror.
            for (int s = 0; s < 9; ++s)
                EXPECT_EQ(p[s], sampler.probs(l, k)[swapped[s]])
                    << "state " << s << " of classes " << k << ", " << l;

            // A positive tie adds its receiver's theta; the first vertex is in
            // class k, the second in class l.
            const double w[9] = {std::exp(d - e[l]),
                                 std::exp(d - e[k]),
                                 std::exp(e[l]),
                                 std::exp(e[k]),
                                 std::exp(d + e[k] - e[l]),
                                 std::exp(d + e[l] - e[k]),
                                 std::exp(2 * d + rMinus - e[k] - e[l]),
                                 std::exp(rPlus + e[k] + e[l]),
                                 1.0};
            // The normaliser of the nine weights. For k = l = 0 theta is 0.4 on both sides, so two
            // positive ties weigh exp(0.9 + 0.8) = 5.47, the sum is about 10.43, and p[7] is about
            // 0.525.
            double gamma = 0;
            for (int s = 8; s >= 0; --s) gamma += w[s];
            // The tolerance is relative to the expected value, so a rare state is held to as many
            // digits as a common one.
            for (int s = 0; s < 9; ++s)
                EXPECT_NEAR(w[s] / gamma, p[s], 1e-14 * (w[s] / gamma))
                    << "state " << s << " of classes " << k << ", " << l;
        }
    }
}

// With all parameters zero every exponent is 0, every weight is exp(0) = 1 and the normaliser is
// 9, whatever the class pair.
TEST_F(ExcessTrustSamplerTest, ZeroParametersGiveEveryStateOneNinth) {
    ProbeSampler sampler;
    load(sampler, "5\n2\n0.5\t0.5\n0\t0\n0\n0\n0\n");
    for (unsigned k = 0; k < 2; ++k)
        for (unsigned l = 0; l < 2; ++l)
            for (int s = 0; s < 9; ++s) EXPECT_DOUBLE_EQ(1.0 / 9, sampler.probs(k, l)[s]);
}

TEST_F(ExcessTrustSamplerTest, EchoesTheFileAndIgnoresValuesBeyondK) {
    ProbeSampler sampler;
    // Capturing has to begin before load, because setParameters prints while it reads.
    testing::internal::CaptureStdout();
    load(sampler, "18\textra\n2\n0.25\t0.75\t0.5\n-1\t2\t7\n-3\t9\n1.5\n2.5\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string file = path("fitted.txt");
    EXPECT_EQ("Reading the model file " + file +
                  "\nFirst line 18\textra\nnumOfVertices = 18\nSecond line 2\nnumOfClasses = 2\n"
                  "Third line 0.25\t0.75\t0.5\n0.25\t0.75\t\nForth line -1\t2\t7\n"
                  "Fifth line -3\t9\nSixth line 1.5\nSeventh line 2.5\n",
              out);
    EXPECT_EQ((korvane::DoubleVector{0.25, 0.75}), sampler.proportions());
    EXPECT_EQ((korvane::DoubleVector{-1, 2}), sampler.thetas());
    EXPECT_EQ(-3, sampler.negDen());
}

// The proportions sum to 1.00000008, which is 8e-8 away from 1, while rmultinom refuses a sum more
// than 1e-7 away. The test also draws a sample, since a file that loads but then fails in the draw
// would be no use.
TEST_F(ExcessTrustSamplerTest, ProportionsWithinTheDrawsToleranceAreAccepted) {
    ProbeSampler sampler;
    load(sampler, "4\n2\n0.50000004\t0.50000004\n0\t0\n0\n0\n0\n");
    EXPECT_EQ(2u, sampler.classes());
    set_seed(3, 4);
    EdgeList Y;
    UnsignedIntVector Z;
    sampler.generateSample(Y, Z);
    EXPECT_EQ(4u, Z.size());
}

struct RejectedModelCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters and digits.
    const char* name;
    const char* text;     // nullptr: no file at all
    const char* message;  // regular expression on the output
};

class RejectedModelFileTest : public ExcessTrustSamplerTest,
                              public testing::WithParamInterface<RejectedModelCase> {};

// An unusable model file ends the process before anything is drawn, with a
// message that names the file and says what is wrong.
TEST_P(RejectedModelFileTest, StopsWithBadInputStatusAndExplains) {
    const RejectedModelCase& c = GetParam();
    const std::string file = path("fitted.txt");
    // The Missing case writes nothing and relies on no fitted.txt being there already.
    if (c.text != nullptr) sampler_test::writeFile(file, c.text);
    ProbeSampler sampler;
    EXPECT_EXIT(test_files::endLikeTheDriver([&] {
                    // Messages go to standard output; the death test reads the
                    // child's standard error.
                    std::cout.rdbuf(std::cerr.rdbuf());
                    // Runs in the child that EXPECT_EXIT starts, so neither the redirected
                    // std::cout nor the half-read sampler reaches the parent process.
                    sampler.setParameters(file.c_str(), "\t");
                }),
                testing::ExitedWithCode(255),
                std::string("fitted model file .*fitted.txt.*") + c.message);
}

// The patterns are matched as regular expressions, so literal parentheses and backslashes are
// escaped. WeightsOverflow fails because two class-0 vertices with theta 400 give exp(400 + 400),
// and a double ends near exp(709). PositiveReciprocityOverflows fails earlier, as 1e309 is itself
// beyond a double. The byte-order mark is a separate literal because the 5 that follows would
// otherwise be read as part of the last hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedModelFileTest,
    testing::Values(
        RejectedModelCase{"Missing", nullptr, "can not be opened"},
        RejectedModelCase{"Empty", "", "ends before line 1"},
        RejectedModelCase{"NoVertices", "0\n1\n1\n0\n0\n0\n0\n",
                          "line 1 should hold the number of vertices"},
        RejectedModelCase{"NoClasses", "5\n0\n\n\n0\n0\n0\n",
                          "line 2 should hold the number of classes"},
        RejectedModelCase{"FractionalClasses", "5\n2.5\n0.5\t0.5\n0\t0\n0\n0\n0\n",
                          "line 2 should hold the number of classes"},
        RejectedModelCase{"NegativeClasses", "5\n-1\n1\n0\n0\n0\n0\n",
                          "line 2 should hold the number of classes"},
        RejectedModelCase{"OnlyTwoLines", "5\n2\n", "ends before line 3"},
        RejectedModelCase{"LastLineMissing", "5\n2\n0.5\t0.5\n0\t0\n0\n0\n", "ends before line 7"},
        RejectedModelCase{"TooFewProportions", "5\n2\n1\n0\t0\n0\n0\n0\n",
                          "should hold 2 class proportions, but holds 1"},
        RejectedModelCase{"NegativeProportion", "5\n2\n1.5\t-0.5\n0\t0\n0\n0\n0\n", "negative"},
        RejectedModelCase{"ProportionsDoNotSumToOne", "5\n2\n0.5\t0.4\n0\t0\n0\n0\n0\n",
                          "sum to 1 .*0.9"},
        RejectedModelCase{"ProportionNotANumber", "5\n2\nnan\t0.5\n0\t0\n0\n0\n0\n",
                          "finite number"},
        RejectedModelCase{"ThetaInfinite", "5\n2\n0.5\t0.5\ninf\t0\n0\n0\n0\n", "finite number"},
        RejectedModelCase{"ThetaText", "5\n2\n0.5\t0.5\nabc\t0\n0\n0\n0\n", "finite number"},
        RejectedModelCase{"DensityText", "5\n2\n0.5\t0.5\n0\t0\nx\n0\n0\n", "line 5 should hold"},
        RejectedModelCase{"PositiveReciprocityOverflows", "5\n1\n1\n0\n0\n0\n1e309\n",
                          "line 7 should hold"},
        RejectedModelCase{"WeightsOverflow", "5\n2\n0.5\t0.5\n400\t0\n0\n0\n0\n", "overflow"},
        RejectedModelCase{"LabelledBestModelFile", "alpha:\n0.5\t0.5\nexcessTrustTheta:\n0\t0\n",
                          "best-model file"},
        RejectedModelCase{"ByteOrderMarkBeforeN",
                          "\xEF\xBB\xBF"
                          "5\n1\n1\n0\n0\n0\n0\n",
                          "line 1 should hold the number of vertices N, a positive integer, but "
                          "holds \"\\\\xEF\\\\xBB\\\\xBF5\" \\(the line begins with a UTF-8 "
                          "byte-order mark"}),
    [](const testing::TestParamInfo<RejectedModelCase>& caseInfo) { return caseInfo.param.name; });

// Found by fuzzing: counts that the file format allows but the memory does
// not. A huge K on line 2 made the reader allocate K values for line 3
// before it counted the values there; a huge N made the block sampler
// allocate a working set per vertex. Both ended the process with an
// uncaught exception (or took all memory) instead of a message. The huge N
// is now refused from its size, before any allocation.
struct OversizedModel {
    const char* name;
    const char* text;
    // Unlike the patterns of RejectedModelCase, this one must match directly after the file name
    // and one space, as the test puts no ".*" in between.
    const char* message;
};

// GoogleTest calls this to show the parameter; without it, the struct would be printed as raw
// bytes.
void PrintTo(const OversizedModel& c, std::ostream* os) {
    *os << c.name;
}

class OversizedModelFileTest : public ExcessTrustSamplerTest,
                               public testing::WithParamInterface<OversizedModel> {};

// Uses the block sampler, whose memory need per vertex is what the huge N is about. The process
// must end with status 255 and a message, where an uncaught exception would end it by a signal.
TEST_P(OversizedModelFileTest, IsAMessageNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator does not report exhaustion as bad_alloc";
#endif
    const std::string file = path("fitted.txt");
    sampler_test::writeFile(file, GetParam().text);
    EXPECT_EXIT(test_files::endLikeTheDriver([&] {
                    std::cout.rdbuf(std::cerr.rdbuf());
                    // In the child only: a small address space makes a large
                    // allocation fail at once.
                    struct rlimit limit;
                    // 1u << 30 is 1 GiB. Two billion doubles would need 16 GB, so an attempt to
                    // reserve K values up front fails at once and does not fill the machine's
                    // memory.
                    limit.rlim_cur = limit.rlim_max = 1u << 30;
                    setrlimit(RLIMIT_AS, &limit);
                    // Built after the limit is set, so all that it allocates counts against the
                    // limit.
                    korvane::EfficientExcessTrustParametricBoostrapSampler sampler;
                    sampler.setParameters(file.c_str(), "\t");
                }),
                testing::ExitedWithCode(255),
                std::string("fitted model file .*fitted.txt ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, OversizedModelFileTest,
    testing::Values(OversizedModel{"ClassCountFarBeyondTheValues",
                                   "5\n2000000000\n0.5\t0.5\n0\t0\n0\n0\n0\n",
                                   "is not usable: line 3 should hold 2000000000 class "
                                   "proportions, but holds 2"},
                    OversizedModel{"VertexCountBeyondMemory",
                                   "1747558540\n2\n0.5\t0.5\n0\t0\n0\n0\n0\n",
                                   "cannot be bootstrapped here: N = 1747558540 vertices, K = 2 "
                                   "classes need at least"}),
    [](const testing::TestParamInfo<OversizedModel>& p) { return std::string(p.param.name); });

// printModel2File writes only the parameters, without N and K. Values on the alpha and theta lines
// are each followed by a tab, the last one included, and the other three parameters get a line
// each.
TEST_F(ExcessTrustSamplerTest, ModelFileLinesUseTheStreamPrecision) {
    ProbeSampler sampler;
    load(sampler, "3\n1\n1\n0.5\n-2\n1\n3\n");
    {
        // The inner block closes the stream, which flushes the text to disk before readFile opens
        // it.
        std::ofstream theta(path("Theta.txt"));
        theta.precision(10);
        sampler.printModel2File(theta);
    }
    EXPECT_EQ("1\t\n0.5\t\n-2\n1\n3\n", sampler_test::readFile(path("Theta.txt")));

    ProbeSampler precise;
    load(precise,
         "3\n2\n0.123456789012\t0.876543210988\n-1.8985458560\t3e-7\n-3.7529687123\n0\n1e-20\n");
    {
        // Opening the same name again empties the file, so only the second model is compared
        // below.
        std::ofstream theta(path("Theta.txt"));
        theta.precision(10);
        precise.printModel2File(theta);
    }
    // Ten significant digits are kept and trailing zeros dropped: 0.876543210988 rounds to
    // 0.8765432110 and prints as 0.876543211, and 3e-7 prints as 3e-07.
    EXPECT_EQ("0.123456789\t0.876543211\t\n-1.898545856\t3e-07\t\n-3.752968712\n0\n1e-20\n",
              sampler_test::readFile(path("Theta.txt")));
}

TEST_F(ExcessTrustSamplerTest, OneVertexGivesOneClassAndNoTie) {
    ProbeSampler sampler;
    load(sampler, "1\n1\n1\n0\n0\n0\n0\n");
    set_seed(1, 2);
    // Y starts with a stale tie, so the final check also shows that generateSample discards what
    // the list held before. A single vertex has no dyad, hence no tie can replace it.
    EdgeList Y{Edge{0, 1, 1}};
    UnsignedIntVector Z;
    sampler.generateSample(Y, Z);
    ASSERT_EQ(1u, Z.size());
    EXPECT_EQ(0u, Z[0]);
    EXPECT_TRUE(Y.empty());
}

// Replays the draws in the order the samples depend on: one class per
// vertex, then one state per dyad in the order (1,0), (2,0), (2,1), ... The
// same seeds must reproduce the same network in any faithful implementation.
TEST_F(ExcessTrustSamplerTest, DrawsClassesThenDyadsInTheirOrder) {
    ProbeSampler sampler;
    load(sampler, THREE_CLASS_MODEL);
    set_seed(11, 12);
    EdgeList Y;
    UnsignedIntVector Z;
    sampler.generateSample(Y, Z);

    // The same seeds put the generator back to where it was before generateSample. From here each
    // rmultinom call must match one call of the sampler, because an extra, missing or reordered
    // draw shifts all later ones.
    set_seed(11, 12);
    const uint32_t N = 30;
    double alpha[3] = {0.2, 0.3, 0.5};
    int counts[9];
    UnsignedIntVector expectedZ(N);
    for (uint32_t i = 0; i < N; ++i) {
        rmultinom(1, alpha, 3, counts);
        // One trial leaves a single 1 among the counts, and its position is the class: {0, 1, 0}
        // gives class 1.
        expectedZ[i] = counts[0] ? 0 : counts[1] ? 1 : 2;
    }
    EXPECT_EQ(expectedZ, Z);
    auto edge = Y.begin();
    for (uint32_t i = 0; i < N; ++i) {
        // With j < i each unordered pair comes up once, 435 dyads for 30 vertices, and vertex i is
        // always the first of the dyad.
        for (uint32_t j = 0; j < i; ++j) {
            // The cast is needed because rmultinom takes a non-const pointer, though it only reads
            // the probabilities.
            rmultinom(1, const_cast<double*>(sampler.probs(Z[i], Z[j])), 9, counts);
            // A single trial sets exactly one of the nine counts, so the search stops at the drawn
            // state.
            int s = 0;
            while (counts[s] == 0) ++s;
            // A state with two ties adds first->second before second->first, and the empty state
            // adds nothing, so Y is walked in step with the dyads.
            if (tieFirstToSecond(s) != 0) {
                // Must be an ASSERT: if Y is too short the test has to stop here, before the end
                // iterator is dereferenced.
                ASSERT_NE(Y.end(), edge);
                EXPECT_EQ(i, edge->sender);
                EXPECT_EQ(j, edge->receiver);
                EXPECT_EQ(tieFirstToSecond(s), edge->value);
                ++edge;
            }
            if (tieSecondToFirst(s) != 0) {
                ASSERT_NE(Y.end(), edge);
                EXPECT_EQ(j, edge->sender);
                EXPECT_EQ(i, edge->receiver);
                EXPECT_EQ(tieSecondToFirst(s), edge->value);
                ++edge;
            }
        }
    }
    // Catches surplus ties in Y, which the loop alone would not notice.
    EXPECT_EQ(Y.end(), edge);
}

// The states of the dyads, read back from the ties, follow the table of
// their ordered class pair (earlier-drawn, higher-numbered vertex first).
TEST_F(ExcessTrustSamplerTest, StateFrequenciesFitTheTables) {
    ProbeSampler sampler;
    load(sampler, "40\n2\n0.35\t0.65\n0.5\t-0.8\n-0.4\n0.7\n0.3\n");
    // Fixed seeds make the statistic the same on every run, so the check passes or fails
    // repeatably.
    set_seed(21, 22);
    // Indexed as [class of first vertex][class of second vertex][state]. The pairs (0, 1) and (1,
    // 0) stay apart because their tables differ.
    std::vector<std::vector<std::vector<double>>> observed(
        2, std::vector<std::vector<double>>(2, std::vector<double>(9, 0)));
    std::vector<double> classCounts(2, 0);
    EdgeList Y;
    UnsignedIntVector Z;
    // 25 samples of 40 vertices give 1000 class draws and 25 * 780 = 19500 dyads. Y and Z are
    // reused, and each call replaces their contents.
    for (int sample = 0; sample < 25; ++sample) {
        sampler.generateSample(Y, Z);
        std::map<std::pair<uint32_t, uint32_t>, int> ties;
        for (const Edge& edge : Y) {
            ASSERT_NE(edge.sender, edge.receiver);
            ASSERT_TRUE(edge.value == 1 || edge.value == -1);
            // emplace leaves the map unchanged when the key exists, so without this check a tie
            // drawn twice would go unseen.
            ASSERT_TRUE(ties.emplace(std::make_pair(edge.sender, edge.receiver), edge.value).second)
                << "tie drawn twice";
        }
        for (uint32_t i = 0; i < 40; ++i) {
            classCounts[Z[i]] += 1;
            for (uint32_t j = 0; j < i; ++j) {
                auto forward = ties.find({i, j});
                auto backward = ties.find({j, i});
                // A tie missing from the list counts as 0, so a dyad with neither tie is recorded
                // as the empty state and not skipped.
                const int s = stateOf(forward == ties.end() ? 0 : forward->second,
                                      backward == ties.end() ? 0 : backward->second);
                observed[Z[i]][Z[j]][s] += 1;
            }
        }
    }
    // The class counts and the four pair tables are gathered in one statistic, so there is a
    // single verdict at the end.
    ChiSquare fit;
    fit.add(classCounts, {0.35, 0.65});
    for (unsigned k = 0; k < 2; ++k)
        for (unsigned l = 0; l < 2; ++l)
            fit.add(observed[k][l],
                    std::vector<double>(sampler.probs(k, l), sampler.probs(k, l) + 9));
    fit.expectFits("dyad-by-dyad sampler");
}

}  // namespace
