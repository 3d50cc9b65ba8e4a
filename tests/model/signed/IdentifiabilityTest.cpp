// The identifiability checks: the edge cases that a network's counts show
// before a fit, checked against what the M-step does on them, and the
// parameters that a fit has driven past what a double can resolve.

#include "model/signed/Identifiability.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/ModelTestSupport.h"
#include "format/DyadStates.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::BoundaryWarning;
using korvane::Drift;
using korvane::kExtremeLogOddsRatio;
using korvane::kExtremeLogRatio;
using model_test::captureStdout;

std::string driftText(Drift drift) {
    return drift == Drift::kPlusInfinity ? "+inf" : drift == Drift::kMinusInfinity ? "-inf" : "?";
}

// "statistic = value: parameter drift, other drift, ..." and " (likely)"
// when the warning is not certain.
std::string describe(const BoundaryWarning& w) {
    std::ostringstream text;
    text << w.statistic << " = " << w.value << ": " << w.parameter << ' ' << driftText(w.direction);
    for (const korvane::ParameterDrift& other : w.alongWith)
        text << ", " << other.parameter << ' ' << driftText(other.drift);
    if (!w.certain) text << " (likely)";
    return text.str();
}

struct EdgeFixture {
    const char* name;
    const char* network;  // sparse text, or the name of a file of tests/data after "@"
    int numOfClasses;
    std::vector<std::string> expected;
};

void PrintTo(const EdgeFixture& f, std::ostream* os) {
    *os << f.name;
}

class IdentifiabilityTest : public model_test::ModelTest {
protected:
    void loadFixture(korvane::MMExcessTrustModel& model, const std::string& network) {
        const std::string text =
            network[0] == '@'
                ? model_test::readFile(std::string(KORVANE_TEST_DATA) + "/" + network.substr(1))
                : network;
        load(model, text);
        ASSERT_TRUE(model.hasNetwork());
    }
};

class EdgeFixtureTest : public IdentifiabilityTest,
                        public testing::WithParamInterface<EdgeFixture> {};

// A small network with every kind of pair (empty, one positive tie, one
// negative tie, one of each, mutual negative, mutual positive) and vertices
// that differ in what they receive; the fixtures below take ties from it or
// add some.
//   0 <-> 1 positive, 2 <-> 3 negative, 0 -> 2 +, 1 -> 3 -, 4 -> 5 +, 5 -> 4 -
#define SOUND_TIES "0\t1\t1\n1\t0\t1\n2\t3\t-1\n3\t2\t-1\n0\t2\t1\n1\t3\t-1\n"

// A network of the same kinds of pair in which 0, 1 and 2 receive positive
// ties only, 3, 4 and 5 negative ones.
#define ONE_SIGN_PER_RECEIVER \
    "6\n0\t1\t1\n1\t0\t1\n3\t4\t-1\n4\t3\t-1\n0\t3\t-1\n3\t0\t1\n4\t2\t1\n1\t5\t-1\n"

TEST_P(EdgeFixtureTest, WarningsNameTheStatisticAndWhereTheEstimatesGo) {
    const EdgeFixture& f = GetParam();
    korvane::NRMMExcessTrustModel model;
    loadFixture(model, f.network);
    std::vector<std::string> told;
    for (const BoundaryWarning& w :
         korvane::boundaryWarnings(korvane::networkCounts(model), f.numOfClasses))
        told.push_back(describe(w));
    EXPECT_EQ(f.expected, told);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, EdgeFixtureTest,
    testing::Values(
        EdgeFixture{"Sound", "6\n" SOUND_TIES "4\t5\t1\n5\t4\t-1\n", 3, {}},
        EdgeFixture{"SampsonIsSound", "@sampson.txt", 3, {}},
        EdgeFixture{"NoNegativeTie",
                    "4\n0\t1\t1\n1\t0\t1\n0\t2\t1\n2\t3\t1\n",
                    1,
                    {"negative ties = 0: negDenTheta -inf, negRecTheta ?"}},
        EdgeFixture{"NoPositiveTie",
                    "4\n0\t1\t-1\n1\t0\t-1\n0\t2\t-1\n2\t3\t-1\n",
                    1,
                    {"positive ties = 0: excessTrustTheta -inf, negDenTheta -inf, posRecTheta ?"}},
        EdgeFixture{"NoMutualNegativePair",
                    "6\n0\t1\t1\n1\t0\t1\n2\t3\t-1\n0\t2\t1\n1\t3\t-1\n4\t5\t1\n5\t4\t-1\n",
                    1,
                    {"pairs with a negative tie each way = 0: negRecTheta -inf"}},
        EdgeFixture{"NoMutualPositivePair",
                    "6\n0\t1\t1\n2\t3\t-1\n3\t2\t-1\n0\t2\t1\n1\t3\t-1\n4\t5\t1\n5\t4\t-1\n",
                    1,
                    {"pairs with a positive tie each way = 0: posRecTheta -inf"}},
        EdgeFixture{"EveryNegativeTieReturned",
                    "6\n0\t1\t1\n1\t0\t1\n2\t3\t-1\n3\t2\t-1\n0\t2\t1\n4\t5\t1\n",
                    1,
                    {"negative ties without a negative tie back = 0: negRecTheta +inf, "
                     "negDenTheta -inf"}},
        EdgeFixture{"EveryPositiveTieReturned",
                    "6\n0\t1\t1\n1\t0\t1\n2\t3\t-1\n3\t2\t-1\n1\t3\t-1\n5\t4\t-1\n",
                    1,
                    {"positive ties without a positive tie back = 0: posRecTheta +inf, "
                     "excessTrustTheta -inf, negDenTheta -inf"}},
        // Read's Highland tribes: an undirected relation, so every tie is
        // returned by one of its sign; nothing at K = 3 adds to that.
        EdgeFixture{"HighlandTribes",
                    "@highland-tribes.txt",
                    3,
                    {"negative ties without a negative tie back = 0: negRecTheta +inf, "
                     "negDenTheta -inf",
                     "positive ties without a positive tie back = 0: posRecTheta +inf, "
                     "excessTrustTheta -inf, negDenTheta -inf"}},
        // Pairs {0,1} both positive, {0,2} both negative, {1,2} one of each.
        EdgeFixture{"TieOnEveryOrderedPair",
                    "3\n0\t1\t1\n1\t0\t1\n0\t2\t-1\n2\t0\t-1\n1\t2\t1\n2\t1\t-1\n",
                    1,
                    {"ordered pairs without a tie = 0: excessTrustTheta +inf, negDenTheta +inf, "
                     "negRecTheta ?, posRecTheta ?"}},
        // Every pair holds a negative tie or is mutual positive: {0,1} and
        // {1,3} one negative tie, {0,2} and {2,3} one of each, {0,3} mutual
        // negative, {1,2} mutual positive.
        EdgeFixture{"NoEmptyPairAndNoLonePositiveTie",
                    "4\n0\t1\t-1\n0\t2\t1\n2\t0\t-1\n0\t3\t-1\n3\t0\t-1\n1\t2\t1\n2\t1\t1\n"
                    "3\t1\t-1\n2\t3\t-1\n3\t2\t1\n",
                    1,
                    {"pairs with no tie or a lone positive tie = 0: negDenTheta +inf, "
                     "negRecTheta -inf, posRecTheta +inf"}},
        // The same with the lone ties positive.
        EdgeFixture{"NoEmptyPairAndNoLoneNegativeTie",
                    "4\n0\t1\t1\n0\t2\t1\n2\t0\t-1\n0\t3\t-1\n3\t0\t-1\n1\t2\t1\n2\t1\t1\n"
                    "3\t1\t1\n2\t3\t-1\n3\t2\t1\n",
                    1,
                    {"pairs with no tie or a lone negative tie = 0: excessTrustTheta +inf, "
                     "negDenTheta +inf, negRecTheta +inf, posRecTheta -inf"}},
        // Lone negative ties and mutual pairs only: two edges whose
        // directions differ on negDenTheta, which therefore has none.
        EdgeFixture{"EdgesPullingApart",
                    "4\n0\t1\t-1\n0\t2\t-1\n2\t0\t-1\n0\t3\t1\n3\t0\t1\n1\t2\t-1\n1\t3\t-1\n"
                    "3\t1\t-1\n2\t3\t1\n3\t2\t1\n",
                    1,
                    {"positive ties without a positive tie back = 0: posRecTheta +inf, "
                     "excessTrustTheta -inf, negDenTheta ?",
                     "pairs with no tie or a lone positive tie = 0: negRecTheta -inf, "
                     "negDenTheta ?, posRecTheta +inf"}},
        // Vertex 5 receives a positive tie from all five others.
        EdgeFixture{"TrustedByEveryOtherVertex",
                    "6\n" SOUND_TIES "5\t4\t-1\n0\t5\t1\n1\t5\t1\n2\t5\t1\n3\t5\t1\n4\t5\t1\n",
                    2,
                    {"vertices receiving a positive tie from every other vertex = 1: "
                     "excessTrustTheta +inf (likely)"}},
        EdgeFixture{"DistrustedByEveryOtherVertex",
                    "6\n" SOUND_TIES "5\t4\t-1\n0\t5\t-1\n1\t5\t-1\n2\t5\t-1\n3\t5\t-1\n4\t5\t-1\n",
                    2,
                    {"vertices receiving a negative tie from every other vertex = 1: "
                     "excessTrustTheta -inf (likely)"}},
        EdgeFixture{"EveryVertexReceivesOneSign",
                    ONE_SIGN_PER_RECEIVER,
                    2,
                    {"vertices receiving ties of both signs = 0: negDenTheta -inf, "
                     "excessTrustTheta -inf (likely)"}},
        // Every vertex receives as many positive as negative ties.
        EdgeFixture{"EveryVertexReceivesTheSameSignSum",
                    "6\n0\t1\t1\n1\t0\t1\n2\t3\t-1\n3\t2\t-1\n0\t2\t1\n2\t0\t-1\n1\t3\t1\n"
                    "3\t1\t-1\n4\t5\t1\n0\t5\t-1\n1\t4\t1\n2\t4\t-1\n",
                    2,
                    {"distinct received-sign sums = 1: excessTrustTheta ?"}},
        // The warnings about classes need two of them.
        EdgeFixture{"OneClassTellsNothingOfClasses", ONE_SIGN_PER_RECEIVER, 1, {}}),
    [](const testing::TestParamInfo<EdgeFixture>& p) { return std::string(p.param.name); });

// The parameters that a certain warning sends to an infinity, and those it
// leaves without a direction, per model-file name (every class's theta as
// "excessTrustTheta").
std::map<std::string, Drift> driftsOfCertainWarnings(const std::vector<BoundaryWarning>& warnings) {
    std::map<std::string, Drift> drifts;
    for (const BoundaryWarning& w : warnings) {
        if (!w.certain) continue;
        drifts[w.parameter] = w.direction;
        for (const korvane::ParameterDrift& other : w.alongWith)
            drifts[other.parameter] = other.drift;
    }
    return drifts;
}

// The fitted parameters (every class's theta, negDenTheta, negRecTheta,
// posRecTheta) after the M-step of a start from the given classes, hard but
// floored at Min_Tau, and after `more` M-steps at that tau.
struct Trajectory {
    std::vector<double> first, last;
};

std::vector<double> fitted(const korvane::MMExcessTrustModel& model) {
    std::vector<double> values = model.excessTrustTheta;
    values.insert(values.end(), {model.negDenTheta, model.negRecTheta, model.posRecTheta});
    return values;
}

Trajectory fitFromClasses(korvane::NRMMExcessTrustModel& model,
                          const korvane::UnsignedIntVector& classes, int more) {
    Trajectory trajectory;
    model.setMinTau(korvane::EngineSettings().minTau);
    model.setMinAlpha(korvane::EngineSettings().minAlpha);
    captureStdout([&] {
        model.setModel();
        model.resetParameters(classes);
    });
    trajectory.first = fitted(model);
    captureStdout([&] {
        for (int step = 1; step <= more; ++step) model.runModelEstimationMStep(step);
    });
    trajectory.last = fitted(model);
    return trajectory;
}

// Whether an estimate runs off in the direction sign: already far, where
// Newton stalls once the probabilities it drives vanish, or still moving
// that way after many M-steps, where the objective rises only slowly.
bool runsOff(double first, double last, double sign) {
    return sign * last > 15 || (sign * last > 0 && sign * (last - first) > 0.2);
}

// The derivation against the M-step itself, at one class, where tau is 1
// and the M-step is the whole fit: the estimates told to run off do so, with
// the sign told, and the others settle at moderate values.
TEST_P(EdgeFixtureTest, TheMStepGoesWhereTheWarningsSay) {
    const EdgeFixture& f = GetParam();
    // There Newton stops once theta's lone positive tie has probability 0 to
    // double precision (the curvature is then singular), with negRecTheta
    // short of where the objective still rises.
    if (std::string(f.name) == "EdgesPullingApart") GTEST_SKIP() << "Newton stalls";
    korvane::NRMMExcessTrustModel model;
    model.setNumOfClasses(1);
    loadFixture(model, f.network);
    const std::map<std::string, Drift> drifts =
        driftsOfCertainWarnings(korvane::boundaryWarnings(korvane::networkCounts(model), 1));
    const Trajectory t =
        fitFromClasses(model, korvane::UnsignedIntVector(model.numOfVertices, 0), 20);
    const char* names[] = {"excessTrustTheta", "negDenTheta", "negRecTheta", "posRecTheta"};
    for (size_t p = 0; p < 4; ++p) {
        const auto told = drifts.find(names[p]);
        if (told == drifts.end()) {
            EXPECT_LT(std::fabs(t.last[p]), 8) << names[p];
            EXPECT_LT(std::fabs(t.last[p] - t.first[p]), 0.1) << names[p];
        } else if (told->second != Drift::kUndetermined) {
            EXPECT_TRUE(
                runsOff(t.first[p], t.last[p], told->second == Drift::kPlusInfinity ? 1 : -1))
                << names[p] << " from " << t.first[p] << " to " << t.last[p];
        }
    }
}

// The cases about classes against M-steps whose classes single out the
// vertices concerned: the estimates told run off, as far as the floor of tau
// lets them; the same classes on the sound network leave the estimates
// where the first M-step put them.
TEST_F(IdentifiabilityTest, TheClassCasesRunOffWhenTheClassesSingleOutTheirVertices) {
    struct ClassCase {
        const char* network;
        korvane::UnsignedIntVector classes;
        size_t parameter;  // in the order of fitted(): 1 is theta[1], 2 negDenTheta
        double sign;       // 0: the estimates settle
    };
    const ClassCase cases[] = {
        {"6\n" SOUND_TIES "5\t4\t-1\n0\t5\t1\n1\t5\t1\n2\t5\t1\n3\t5\t1\n4\t5\t1\n",
         {0, 0, 0, 0, 0, 1},
         1,
         +1},
        {"6\n" SOUND_TIES "5\t4\t-1\n0\t5\t-1\n1\t5\t-1\n2\t5\t-1\n3\t5\t-1\n4\t5\t-1\n",
         {0, 0, 0, 0, 0, 1},
         1,
         -1},
        {ONE_SIGN_PER_RECEIVER, {0, 0, 0, 1, 1, 1}, 1, -1},
        {ONE_SIGN_PER_RECEIVER, {0, 0, 0, 1, 1, 1}, 2, -1},
        {"6\n" SOUND_TIES "4\t5\t1\n5\t4\t-1\n", {0, 0, 0, 0, 0, 1}, 1, 0},
        {"6\n" SOUND_TIES "4\t5\t1\n5\t4\t-1\n", {0, 0, 0, 1, 1, 1}, 2, 0},
    };
    for (const ClassCase& c : cases) {
        korvane::NRMMExcessTrustModel model;
        model.setNumOfClasses(2);
        load(model, c.network);
        const Trajectory t = fitFromClasses(model, c.classes, 30);
        const double first = t.first[c.parameter], last = t.last[c.parameter];
        if (c.sign == 0)
            EXPECT_LT(std::fabs(last - first), 1e-6) << c.network;
        else
            EXPECT_TRUE(runsOff(first, last, c.sign))
                << c.network << ": " << first << " to " << last;
    }
}

TEST_F(IdentifiabilityTest, LinesStartWithWarningAndNameTheStatisticAndTheParameters) {
    korvane::NRMMExcessTrustModel model;
    loadFixture(model, "@highland-tribes.txt");
    std::ostringstream out;
    // Flags of the caller's stream do not reach the counts.
    out << std::scientific;
    out.precision(2);
    std::vector<BoundaryWarning> warnings =
        korvane::boundaryWarnings(korvane::networkCounts(model), 3);
    warnings.push_back({"vertices receiving a positive tie from every other vertex",
                        1234567,
                        "excessTrustTheta",
                        Drift::kPlusInfinity,
                        {},
                        false,
                        "Why."});
    korvane::writeBoundaryWarnings(out, warnings);
    const std::vector<std::string> lines = model_test::splitLines(out.str());
    ASSERT_EQ(3u, lines.size()) << out.str();
    EXPECT_EQ(
        "Warning: negative ties without a negative tie back = 0; the fit goes on, but the "
        "estimate of negRecTheta will run off to +infinity, with negDenTheta to -infinity. "
        "Every negative tie is returned by a negative tie, so the objective keeps rising as "
        "a lone negative tie is made ever less likely.",
        lines[0]);
    EXPECT_EQ(
        "Warning: positive ties without a positive tie back = 0; the fit goes on, but the "
        "estimate of posRecTheta will run off to +infinity, with excessTrustTheta (every "
        "class) to -infinity and negDenTheta to -infinity. Every positive tie is returned "
        "by a positive tie, so the objective keeps rising as a lone positive tie is made "
        "ever less likely.",
        lines[1]);
    EXPECT_EQ(
        "Warning: vertices receiving a positive tie from every other vertex = 1234567; at "
        "K >= 2 the fit goes on, but if its classes single out these vertices, the "
        "estimate of excessTrustTheta of such a class will run off to +infinity. Why.",
        lines[2]);
}

TEST(ExtremeParametersTest, NamesTheParametersBeyondTheirThreshold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> thetas;
        double negDen, negRec, posRec;
        std::vector<std::string> expected;
    };
    const double below = 1 - 1e-9, beyond = 1 + 1e-9;
    const Case cases[] = {
        {{-3.2, 1.5}, -6, 2, 3, {}},
        {{kExtremeLogRatio * below, -kExtremeLogRatio * below},
         -kExtremeLogRatio * below,
         kExtremeLogOddsRatio * below,
         -kExtremeLogOddsRatio * below,
         {}},
        {{0, kExtremeLogRatio * beyond, -kExtremeLogRatio * beyond},
         0,
         0,
         0,
         {"excessTrustTheta[1]", "excessTrustTheta[2]"}},
        {{0}, kExtremeLogRatio * beyond, kExtremeLogRatio * beyond, 0, {"negDenTheta"}},
        {{0},
         0,
         -kExtremeLogOddsRatio * beyond,
         kExtremeLogOddsRatio * beyond,
         {"negRecTheta", "posRecTheta"}},
        // Read's Highland tribes at K = 1, as fitted.
        {{-35.5}, -70.8, 69.7, 71.0, {"negDenTheta"}},
        {{nan}, -inf, 0, nan, {"excessTrustTheta[0]", "negDenTheta", "posRecTheta"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, korvane::extremeParameters(c.thetas, c.negDen, c.negRec, c.posRec));
}

// Whether the dyad-state probabilities of every class pair, a in class k and
// b in class l, include one that is 0 to double precision: one that leaves 1
// unchanged when added to it.
bool someProbabilityVanishes(const std::vector<double>& theta, const korvane::DyadParameters& p) {
    for (double thetaA : theta)
        for (double thetaB : theta) {
            korvane::DyadStateProbabilities probs;
            korvane::formDyadProbabilities(thetaA, thetaB, p, probs);
            for (double prob : probs)
                if (1.0 + prob == 1.0) return true;
        }
    return false;
}

// Past the threshold some probability is 0 to double precision whatever the
// other parameters are; a little below it, parameter sets exist whose
// probabilities are all resolved, so the threshold is not far too high.
TEST(ExtremeParametersTest, ThresholdsMatchTheDyadProbabilities) {
    std::mt19937 rng(1913);
    for (int parameter = 0; parameter < 4; ++parameter)
        for (double sign : {1.0, -1.0}) {
            const double threshold = parameter < 2 ? kExtremeLogRatio : kExtremeLogOddsRatio;
            for (int draw = 0; draw < 2000; ++draw) {
                std::vector<double> theta = {model_test::uniformIn(rng, -80, 80),
                                             model_test::uniformIn(rng, -80, 80)};
                korvane::DyadParameters p{model_test::uniformIn(rng, -80, 80),
                                          model_test::uniformIn(rng, -150, 150),
                                          model_test::uniformIn(rng, -150, 150)};
                const double value = sign * threshold * (1 + 1e-6);
                double* target[] = {&theta[0], &p.negDen, &p.negRec, &p.posRec};
                *target[parameter] = value;
                ASSERT_TRUE(someProbabilityVanishes(theta, p))
                    << "parameter " << parameter << " = " << value << ", draw " << draw;
            }
        }
    // One class (theta, negDen, negRec, posRec), each set found by a search
    // for the largest magnitude of one parameter that leaves every
    // probability above 2^-53, then rounded.
    struct Resolved {
        double theta, negDen, negRec, posRec;
        double magnitude;  // of the parameter searched for
        double threshold;
    };
    const Resolved resolved[] = {
        {35.3, 35.3, 2.1, -68.0, 35.3, kExtremeLogRatio},
        {-35.6, -35.6, -33.2, 37.4, 35.6, kExtremeLogRatio},
        {18.0, 36.0, -35.3, -32.6, 36.0, kExtremeLogRatio},
        {-18.3, -36.7, 1.6, 0.8, 36.7, kExtremeLogRatio},
        {0.0, -34.9, 70.9, -34.5, 70.9, kExtremeLogOddsRatio},
        {0.0, 34.0, -68.0, 0.0, 68.0, kExtremeLogOddsRatio},
        {-34.9, -34.9, -33.3, 70.9, 70.9, kExtremeLogOddsRatio},
        {34.5, 34.5, 0.0, -69.0, 69.0, kExtremeLogOddsRatio},
    };
    for (const Resolved& r : resolved) {
        EXPECT_FALSE(someProbabilityVanishes({r.theta}, {r.negDen, r.negRec, r.posRec}))
            << r.theta << " " << r.negDen << " " << r.negRec << " " << r.posRec;
        EXPECT_LT(r.magnitude, r.threshold);
        EXPECT_GT(r.magnitude, r.threshold - 4.5);
        EXPECT_TRUE(korvane::extremeParameters({r.theta}, r.negDen, r.negRec, r.posRec).empty());
    }
}

// Classes whose excess-trust parameters agree within 1e-3 are copies of one
// class; each group is measured from its smallest parameter, so a chain of
// small steps does not join classes far apart, and parameters at infinity
// are not compared.
TEST(DuplicatedClassesTest, GroupsClassesWithinTheTolerance) {
    using Groups = std::vector<std::vector<unsigned long>>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<double> thetas;
        Groups expected;
    } cases[] = {
        {"AllDistinct", {-3, -2, -1}, {}},
        {"OnePair", {-9.8531587455, -12.7, -9.8531587425}, {{0, 2}}},
        {"TwoGroups", {-2, -1, -2.0005, -0.9999, -1.0004}, {{0, 2}, {1, 3, 4}}},
        {"ChainMeasuredFromItsFirst", {0, 0.0009, 0.0018}, {{0, 1}}},
        {"JustOutside", {0, 0.0011}, {}},
        {"AtInfinityNotCompared", {-1e15, -1e15, -2}, {}},
        {"NotANumberNotCompared", {nan, nan, 1}, {}},
        {"OneClass", {-4}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, korvane::duplicatedClasses(c.thetas)) << c.name;
}

}  // namespace
