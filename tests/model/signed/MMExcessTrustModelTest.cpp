// The excess-trust model's own operations: dyad normalisers, containers and
// starts (with their exact use of the random generator), the fixed-point
// E-step and its change tests, the lower bound, the ICL, the pairwise sums,
// parameter copying and the two output files.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Rmath.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "format/DyadStates.h"
#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::DoubleMatrix;
using korvane::DoubleVector;
using korvane::UnsignedIntVector;
using model_test::captureStdout;
using model_test::TestableNRModel;

// Sets the model's fields by hand or through a start, runs one operation, and compares the result
// with a value worked out independently in the test. In most tests prepare loads a network and
// sizes the containers first; model output is captured so that its text can be checked or kept out
// of the way. Tests of starts seed the global R generator twice with the same seeds, once to
// record the draws and once for the model. Some comparisons allow rounding error, while those that
// use EXPECT_EQ on computed sums also fix the order of the additions.
class MMExcessTrustModelTest : public model_test::ModelTest {
protected:
    // N vertices without ties.
    static std::string emptyNetwork(int N) { return std::to_string(N) + "\n"; }
};

// ------------------------------------------------------- dyad normalisers

TEST_F(MMExcessTrustModelTest, AllZeroThetasGiveNineForEveryClassPair) {
    // With all thetas at zero each of the nine state weights is exp(0) = 1. The sum is then
    // exactly 9, which is why equality is asked for here and no tolerance is given.
    TestableNRModel model;
    prepare(model, 3, emptyNetwork(4));
    model.updateKappa();
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(9.0, model.gamma[k][l]) << k << "," << l;
            EXPECT_EQ(std::log(9.0), model.kappa[k][l]) << k << "," << l;
        }
}

TEST_F(MMExcessTrustModelTest, NormaliserIsTheSumOfTheNineStateWeights) {
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(3));
    const double theta[2] = {0.5, -0.5};
    // The three scalars differ from each other and from the thetas, so a weight that used the
    // wrong one would shift the sum beyond the tolerance.
    const double nd = -1, nr = 0.3, pr = 0.2;
    model.excessTrustTheta = {theta[0], theta[1]};
    model.negDenTheta = nd;
    model.negRecTheta = nr;
    model.posRecTheta = pr;
    model.updateKappa();

    for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 2; ++l) {
            const double tk = theta[k], tl = theta[l];
            // A positive tie adds one class's theta to the exponent, a negative tie adds nd minus
            // a theta. One tie of each sign therefore gives nd + tk - tl or nd + tl - tk, two
            // negative ties give 2 nd + nr - tk - tl, two positive ones pr + tk + tl, and the
            // empty pair exp(0) = 1. The order counts, because the entries are compared by index
            // below.
            const double weights[9] = {std::exp(nd - tl),
                                       std::exp(nd - tk),
                                       std::exp(tl),
                                       std::exp(tk),
                                       std::exp(nd + tk - tl),
                                       std::exp(nd + tl - tk),
                                       std::exp(2 * nd + nr - tk - tl),
                                       std::exp(pr + tk + tl),
                                       1.0};
            double sum = 0;
            for (double w : weights) sum += w;
            EXPECT_NEAR(sum, model.gamma[k][l], 1e-12) << k << "," << l;
            EXPECT_NEAR(std::log(sum), model.kappa[k][l], 1e-12) << k << "," << l;
            // The shared weights, in the order of the table of states.
            double formed[9];
            // The returned sum has to equal gamma bit for bit, so the two ways to the normaliser
            // cannot drift apart even by rounding.
            EXPECT_EQ(model.gamma[k][l], korvane::formDyadWeights(tk, tl, {nd, nr, pr}, formed));
            for (int s = 0; s < 9; ++s)
                EXPECT_NEAR(weights[s], formed[s], 1e-14) << k << "," << l << " state " << s;
        }
    // For thetas 0.5 and -0.5 the weights are about 0.607, 0.223, 0.607, 1.649, 1, 0.135, 0.183,
    // 1.221 and 1, which add up to 6.624.
    EXPECT_NEAR(6.62, model.gamma[0][1], 0.005);
    // Exchanging the two classes only swaps the weights in pairs. The sum is the same but may be
    // added in another order, hence a tolerance in place of equality.
    EXPECT_NEAR(model.gamma[0][1], model.gamma[1][0], 1e-14);
    EXPECT_NEAR(8.87, model.gamma[0][0], 0.005);
}

// --------------------------------------------------- containers and starts

TEST_F(MMExcessTrustModelTest, SetModelCreatesZeroContainersAndKeepsScalarThetas) {
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(3));
    // A start fills tau, alpha and the class thetas first, so the zeros expected later show that
    // setModel replaces old contents and does not merely leave new containers alone.
    captureStdout([&] { model.resetParameters(UnsignedIntVector{0, 1, 1}); });
    // These are set after the start, whose own M-step would otherwise overwrite them.
    model.negDenTheta = -0.5;
    model.negRecTheta = 0.25;
    model.posRecTheta = 0.75;
    const std::string printed = captureStdout([&] { model.setModel(); });
    EXPECT_EQ(
        "MMExcessTrustModel::setModel()\nNumber Of Vertices = 3\nNumber Of Classes = 2\n"
        "Creating parameter matrices\n",
        printed);
    // Tau has one row per vertex and one column per class, 3 by 2 here, while kappa and gamma are
    // indexed by two classes.
    const DoubleMatrix zeroTau(3, DoubleVector(2, 0.0));
    const DoubleMatrix zeroSquare(2, DoubleVector(2, 0.0));
    EXPECT_EQ(zeroTau, model.tau);
    EXPECT_EQ(zeroTau, model.prevTau);
    EXPECT_EQ(DoubleVector(2, 0.0), model.alpha);
    EXPECT_EQ(DoubleVector(2, 0.0), model.prevAlpha);
    EXPECT_EQ(DoubleVector(2, 0.0), model.excessTrustTheta);
    EXPECT_EQ(DoubleVector(2, 0.0), model.prev_excessTrustTheta);
    EXPECT_EQ(zeroSquare, model.kappa);
    EXPECT_EQ(zeroSquare, model.gamma);
    // The scalars survive setModel. Clearing them is left to a start, which
    // StartClearsThetasBeforeItsMStep checks.
    EXPECT_EQ(-0.5, model.negDenTheta);
    EXPECT_EQ(0.25, model.negRecTheta);
    EXPECT_EQ(0.75, model.posRecTheta);
}

TEST_F(MMExcessTrustModelTest, SetModelWithFloorsUsesTheSubclassClassCount) {
    TestableNRModel model;
    model.setNumOfClasses(2);
    load(model, emptyNetwork(4));
    // The arguments are the class count and the floors of tau, alpha and theta in that order.
    // Three different floors are used so that an exchange of two of them would be noticed. The
    // class count of 2 set earlier must give way to 3.
    captureStdout([&] { model.setModel(3, 1e-6, 1e-5, 1e-4); });
    EXPECT_EQ(3u, model.numOfClasses);
    // The parameters are one theta per class and the three scalars, so K = 3 gives 3 + 3 = 6, and
    // A_t needs as many rows. Had the old count of 2 been used, both would be 5.
    EXPECT_EQ(6, model.numParams);  // sized by the Newton-Raphson model's own version
    EXPECT_EQ(6, model.A_t.rows());
    EXPECT_EQ(3u, model.dyadProbs.size());
    EXPECT_EQ(1e-6, model.getMinTau());
    EXPECT_EQ(1e-5, model.getMinAlpha());
    EXPECT_EQ(1e-4, model.getMinTheta());
    ASSERT_EQ(4u, model.tau.size());
    EXPECT_EQ(3u, model.tau[0].size());
}

// The uniform draws that follow seeding with (seed1, seed2).
std::vector<double> uniformDraws(unsigned seed1, unsigned seed2, size_t count) {
    // The generator is global, so these draws move it on. A caller that wants the model to see the
    // same sequence has to seed again with the same pair afterwards.
    set_seed(seed1, seed2);
    std::vector<double> draws(count);
    for (double& u : draws) u = runif(0, 1);
    return draws;
}

TEST_F(MMExcessTrustModelTest, RandomStartUsesNTimesKUniformsRowByRow) {
    std::mt19937 rng(5);
    const auto network = model_test::makeRandomNetwork(7, rng);
    TestableNRModel model;
    prepare(model, 3, network.sparseText);
    const size_t N = 7, K = 3;
    // The start should use 7 * 3 = 21 draws. The 22nd is recorded as well, to be compared with the
    // first number drawn after the start.
    const std::vector<double> draws = uniformDraws(12, 34, N * K + 1);

    set_seed(12, 34);
    const std::string printed = captureStdout([&] { model.resetParameters(); });
    // A start that took one draw more or fewer would leave the generator at another position, and
    // this number would differ from draws[21].
    EXPECT_EQ(draws[N * K], runif(0, 1)) << "the start used a different number of draws";

    for (size_t i = 0; i < N; ++i) {
        double sum = 0;
        // The draw for vertex i and class k is number i * K + k, so vertex 1 starts at draws[3].
        // Each row is then divided by its own sum.
        for (size_t k = 0; k < K; ++k) sum += draws[i * K + k];
        for (size_t k = 0; k < K; ++k)
            EXPECT_DOUBLE_EQ(draws[i * K + k] / sum, model.tau[i][k]) << i << "," << k;
    }
    // Position 0 means that the output begins with this text, so the M-step must run after tau has
    // been filled.
    EXPECT_EQ(0u, printed.find("Resetting tau randomly\nVertices = 7\nClasses = 3\n"
                               "Resetting model parameters\n"
                               "NRMMExcessTrustModel::runModelEstimationMStep at 0\n"))
        << printed;
    // The lower bound is reported after a random start. The start from a given tau, tested below,
    // must not report one.
    EXPECT_NE(std::string::npos, printed.find("\nInitial Lower Bound is "));
}

TEST_F(MMExcessTrustModelTest, HardAndGivenStartsUseNoDraws) {
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(2));
    const std::vector<double> draws = uniformDraws(3, 9, 1);

    set_seed(3, 9);
    const std::string hard = captureStdout([&] { model.resetParameters(UnsignedIntVector{0, 1}); });
    // The first draw after the start is still the first of the sequence, so nothing was taken from
    // the generator.
    EXPECT_EQ(draws[0], runif(0, 1));
    // The row starts as 1 for the vertex's own class and the floor 1e-10 for the other. Dividing
    // by the sum 1 + 1e-10 makes it add up to 1 again.
    const double own = 1 / (1 + 1e-10), other = 1e-10 / (1 + 1e-10);
    EXPECT_DOUBLE_EQ(own, model.tau[0][0]);
    EXPECT_DOUBLE_EQ(other, model.tau[0][1]);
    EXPECT_DOUBLE_EQ(other, model.tau[1][0]);
    EXPECT_DOUBLE_EQ(own, model.tau[1][1]);
    EXPECT_EQ(
        "Resetting tau using Z\nUsing HARD assignment\nResetting model parameters\n"
        "NRMMExcessTrustModel::runModelEstimationMStep at 0\n",
        hard);

    set_seed(3, 9);
    const std::string given = captureStdout([&] {
        model.resetParameters(DoubleMatrix{{1, 3}, {2, 2}});
    });
    EXPECT_EQ(draws[0], runif(0, 1));
    // Given rows need not be normalised: {1, 3} is divided by 4 and {2, 2} by 4. The quotients are
    // exact in binary, so equality holds.
    EXPECT_EQ(DoubleMatrix({{0.25, 0.75}, {0.5, 0.5}}), model.tau);
    EXPECT_EQ(0u, given.find("Resetting tau using initTau\nResetting model parameters\n"));
    EXPECT_EQ(std::string::npos, given.find("Initial Lower Bound"));
}

TEST_F(MMExcessTrustModelTest, StartClearsThetasBeforeItsMStep) {
    // The M-step of a start begins from zero thetas and moves them to the
    // prev_ fields, whatever the model held before.
    std::mt19937 rng(8);
    const auto network = model_test::makeRandomNetwork(9, rng);
    TestableNRModel model;
    prepare(model, 2, network.sparseText);
    // Without the clearing, the M-step would move these values to the previous fields, and the
    // checks below would find {3, -3} and 2 in place of zeros.
    model.excessTrustTheta = {3, -3};
    model.negDenTheta = model.negRecTheta = model.posRecTheta = 2;
    captureStdout([&] { model.resetParameters(UnsignedIntVector{0, 1, 0, 1, 0, 1, 0, 1, 0}); });
    EXPECT_EQ(DoubleVector({0, 0}), model.prev_excessTrustTheta);
    EXPECT_EQ(DoubleVector({0, 0}), model.prevAlpha);
    EXPECT_EQ(0, model.prev_negDenTheta);
    EXPECT_EQ(0, model.prev_negRecTheta);
    EXPECT_EQ(0, model.prev_posRecTheta);
}

// The parameter is the hard percentage, the chance that a vertex keeps its given class as a hard
// assignment. The values 1 and 0 make every row hard or every row soft, and 0.5 mixes them.
class PartialStartTest : public MMExcessTrustModelTest,
                         public testing::WithParamInterface<double> {};

TEST_P(PartialStartTest, DrawsOneUniformPerVertexAndOnePerOtherClassOfASoftRow) {
    const double hardPercentage = GetParam();
    std::mt19937 rng(2);
    const auto network = model_test::makeRandomNetwork(8, rng);
    TestableNRModel model;
    const int N = 8, K = 3;
    prepare(model, K, network.sparseText);
    const UnsignedIntVector Z = {0, 1, 2, 0, 1, 2, 2, 1};
    // A soft row uses at most one draw for the vertex and K - 1 for the other classes, K in all.
    // Eight vertices and three classes thus need no more than 24 draws, and the 25th is the one
    // that may follow.
    const std::vector<double> draws = uniformDraws(21, 22, N * K + 1);

    set_seed(21, 22);
    captureStdout([&] { model.resetParametersPartially(Z, hardPercentage); });
    // This must be the first draw after the start, because it marks how far the start has moved
    // the generator.
    const double next = runif(0, 1);

    // Replay the sequence: one u per vertex; a soft row draws for every class
    // but its own, which stays at the floor share.
    size_t p = 0;
    for (int i = 0; i < N; ++i) {
        const double u = draws[p++];
        // Draws lie strictly between 0 and 1, so a percentage of 1 makes this true for every
        // vertex and a percentage of 0 for none.
        if (hardPercentage > u) {
            for (int k = 0; k < K; ++k) {
                // The two other classes sit at the floor of 1e-10 each, hence the row sum 1 +
                // 2e-10.
                const double share = k == static_cast<int>(Z[i]) ? 1 : 1e-10;
                EXPECT_DOUBLE_EQ(share / (1 + 2e-10), model.tau[i][k]) << "hard row " << i;
            }
            continue;
        }
        DoubleVector raw(K, 0.0);
        double sum = 0;
        // The assignment inside the sum keeps each draw for the division below. The classes must
        // be visited in rising order, and the own class must not take a draw, or all later
        // positions would shift.
        for (int k = 0; k < K; ++k)
            if (k != static_cast<int>(Z[i])) sum += raw[k] = draws[p++];
        for (int k = 0; k < K; ++k) {
            // The draws are first divided by their sum, for example 0.2 and 0.6 become 0.25 and
            // 0.75. The own class is then raised from 0 to 1e-10, and the whole row is divided by
            // 1 + 1e-10.
            const double expected =
                k == static_cast<int>(Z[i]) ? 1e-10 / (1 + 1e-10) : raw[k] / sum / (1 + 1e-10);
            EXPECT_NEAR(expected, model.tau[i][k], 1e-15) << "soft row " << i << " class " << k;
        }
    }
    EXPECT_EQ(draws[p], next) << "the start used a different number of draws";
    // At the two ends the number of draws is known without the replay: 8 when every row is hard, 8
    // * 3 = 24 when every row is soft.
    if (hardPercentage == 1.0) {
        EXPECT_EQ(static_cast<size_t>(N), p);
    }
    if (hardPercentage == 0.0) {
        EXPECT_EQ(static_cast<size_t>(N * K), p);
    }
}

INSTANTIATE_TEST_SUITE_P(HardPercentages, PartialStartTest, testing::Values(1.0, 0.0, 0.5));

// With no other class to draw for, the sum of the draws is 0. Dividing by it would give 0 / 0, a
// NaN that would spread from tau to alpha and the thetas, so this case needs handling of its own.
TEST_F(MMExcessTrustModelTest, PartialStartWithOneClassGivesUniformSoftRows) {
    // A soft row of one class gets no draw at all; it must still end as a
    // valid row and leave finite parameters.
    std::mt19937 rng(4);
    const auto network = model_test::makeRandomNetwork(5, rng);
    TestableNRModel model;
    prepare(model, 1, network.sparseText);
    set_seed(1, 2);
    captureStdout([&] { model.resetParametersPartially(UnsignedIntVector(5, 0), 0.0); });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(1.0, model.tau[i][0]) << "row " << i;
    EXPECT_EQ(1.0, model.alpha[0]);
    EXPECT_TRUE(std::isfinite(model.excessTrustTheta[0]));
    EXPECT_TRUE(std::isfinite(model.negDenTheta));
}

// The suite's name ends in DeathTest because GoogleTest runs suites named so before the others, as
// its death tests start child processes.
class StartDeathTest : public MMExcessTrustModelTest {};

TEST_F(StartDeathTest, MembershipsOutsideTheClassesOrTooFewAreRejected) {
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(3));
    // EXPECT_EXIT matches its pattern against standard error alone, so what the model prints to
    // standard output is sent there while it runs.
    auto hard = [&](const UnsignedIntVector& Z) {
        model_test::withStdoutOnStderr([&] { model.resetParameters(Z); });
    };
    auto partial = [&](const UnsignedIntVector& Z) {
        model_test::withStdoutOnStderr([&] { model.resetParametersPartially(Z, 0.5); });
    };
    // Classes and vertices are counted from 0, so with two classes the value 2 is the smallest
    // that must be refused.
    EXPECT_EXIT(hard({0, 2, 1}), testing::ExitedWithCode(255),
                "The class of vertex 1 must be below 2, found 2");
    EXPECT_EXIT(hard({0, 1}), testing::ExitedWithCode(255),
                "Memberships are needed for 3 vertices, found 2");
    EXPECT_EXIT(partial({0, 1, 5}), testing::ExitedWithCode(255),
                "The class of vertex 2 must be below 2, found 5");
    EXPECT_EXIT(partial({1}), testing::ExitedWithCode(255),
                "Memberships are needed for 3 vertices, found 1");
}

TEST_F(StartDeathTest, InitialTauSmallerThanNByKIsRejected) {
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(3));
    const char* message = "The initial tau must hold 3 rows of 2 values";
    auto given = [&](const DoubleMatrix& initTau) {
        model_test::withStdoutOnStderr([&] { model.resetParameters(initTau); });
    };
    EXPECT_EXIT(given({{1, 0}, {0, 1}}), testing::ExitedWithCode(255), message);
    // The number of rows is right here and only the second row is short, so every row's length has
    // to be checked and not just the outer size.
    EXPECT_EXIT(given({{1, 0}, {0}, {0, 1}}), testing::ExitedWithCode(255), message);
}

// ------------------------------------------------------------------ E-step

TEST_F(MMExcessTrustModelTest, OneClassEStepKeepsTauAtOne) {
    std::mt19937 rng(6);
    const auto network = model_test::makeRandomNetwork(6, rng);
    TestableNRModel model;
    prepare(model, 1, network.sparseText);
    captureStdout([&] { model.resetParameters(UnsignedIntVector(6, 0)); });
    // Before the first E-step prevTau is still all zeros.
    EXPECT_EQ(1.0, model.getLargestTauChange());
    // A single class leaves a row no freedom, so the step must return exactly 1 after solving,
    // flooring and normalising.
    const std::string printed = captureStdout([&] { model.runFixedPointEstimationEStep(0, 0); });
    EXPECT_EQ("MMExcessTrustModel::runFixedPointEstimationEStep()\n", printed);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(1.0, model.tau[i][0]);
    // The step has copied the old tau to prevTau, and both now hold 1 in every row.
    EXPECT_EQ(0.0, model.getLargestTauChange());
}

TEST_F(MMExcessTrustModelTest, EStepSolvesEveryRowsQuadraticFromTheOldTau) {
    // With two classes the row problem max s0 t + s1 (1 - t) - A0 t^2 -
    // A1 (1 - t)^2 has the closed form t = (s0 - s1 + 2 A1) / (2 (A0 + A1)).
    std::mt19937 rng(11);
    const int N = 12;
    const auto network = model_test::makeRandomNetwork(N, rng);
    TestableNRModel model;
    prepare(model, 2, network.sparseText);
    model.tau = model_test::randomTau(N, 2, rng);
    model.alpha = {0.45, 0.55};
    model.excessTrustTheta = {0.3, -0.2};
    model.negDenTheta = -0.8;
    model.negRecTheta = 0.4;
    model.posRecTheta = 0.6;
    // The step and the expected values below both read kappa, which does not follow the parameters
    // by itself and has to be formed again after they are set.
    model.updateKappa();
    const DoubleMatrix oldTau = model.tau;

    captureStdout([&] { model.runFixedPointEstimationEStep(3, 1); });

    EXPECT_EQ(oldTau, model.prevTau);
    for (int i = 0; i < N; ++i) {
        double A[2], s[2];
        for (int k = 0; k < 2; ++k) {
            double term = 0;
            // N * alpha[l] - oldTau[i][l] stands for the tau of class l summed over all vertices
            // but i. It equals that sum when alpha is the column mean of tau; the alpha set above
            // is not, so the test also shows that the step reads alpha and does not add up tau.
            for (int l = 0; l < 2; ++l)
                term += (N * model.alpha[l] - oldTau[i][l]) * model.kappa[k][l];
            A[k] = (term / 2 + 1) / oldTau[i][k];
            // The observed ties enter through the vertex's excess-trust degree times the class's
            // theta. The 1 - log(tau) part comes from the entropy at the old tau.
            s[k] = model.excessTrustTheta[k] * model.excessTrustDegrees[i] +
                   std::log(model.alpha[k]) + 1 - std::log(oldTau[i][k]);
        }
        double t = (s[0] - s[1] + 2 * A[1]) / (2 * (A[0] + A[1]));
        // Both A are positive, since each normaliser exceeds 1 and its logarithm is above 0. The
        // row problem is therefore concave, and cutting t to the interval from 0 to 1 gives its
        // constrained maximum.
        t = std::min(1.0, std::max(0.0, t));
        DoubleVector row = {t, 1 - t};
        // The floor is applied after the solution: t = 1 gives the row {1, 1e-10}, which is then
        // divided by 1 + 1e-10. It keeps tau above 0 for the division and the logarithm of the
        // next step.
        for (double& x : row) x = std::max(x, 1e-10);
        const double sum = row[0] + row[1];
        EXPECT_NEAR(row[0] / sum, model.tau[i][0], 1e-12) << "vertex " << i;
        EXPECT_NEAR(row[1] / sum, model.tau[i][1], 1e-12) << "vertex " << i;
    }
}

TEST_F(MMExcessTrustModelTest, EStepDoesNotDependOnOtherModelsSteps) {
    // The working matrices must follow each model's N and K.
    std::mt19937 rng(13);
    const auto big = model_test::makeRandomNetwork(10, rng);
    const auto small = model_test::makeRandomNetwork(4, rng);
    TestableNRModel first, second, other;
    prepare(first, 2, big.sparseText);
    prepare(second, 2, big.sparseText);
    prepare(other, 3, small.sparseText);
    const UnsignedIntVector Z = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0};
    // The steps are interleaved so that a model with 4 vertices and 3 classes runs between those
    // of two equal models with 10 and 2. Working storage that kept a size or a value from the step
    // before would make the equal models differ.
    captureStdout([&] {
        first.resetParameters(Z);
        second.resetParameters(Z);
        other.resetParameters(UnsignedIntVector{0, 1, 2, 0});
        first.runFixedPointEstimationEStep(0, 0);
        other.runFixedPointEstimationEStep(0, 0);
        second.runFixedPointEstimationEStep(0, 0);
        first.runFixedPointEstimationEStep(0, 1);
        other.runFixedPointEstimationEStep(0, 1);
        second.runFixedPointEstimationEStep(0, 1);
    });
    EXPECT_EQ(first.tau, second.tau);
    EXPECT_EQ(first.prevTau, second.prevTau);
}

TEST_F(MMExcessTrustModelTest, EStepOfALargeNetworkIsTheRowByRowSolutionOnAnyThreadCount) {
    // Large networks have their rows spread over spare threads; every row
    // must still be exactly what the matrix form of the step gives.
    std::mt19937 rng(17);
    const int N = 22000, K = 3;
    const std::string text = model_test::makeSparseRandomNetworkText(N, 3 * N, rng);
    const DoubleMatrix startTau = model_test::randomTau(N, K, rng);
    auto setUp = [&](TestableNRModel& model) {
        prepare(model, K, text);
        model.tau = startTau;
        model.alpha = {0.2, 0.3, 0.5};
        model.excessTrustTheta = {0.3, -0.2, 0.1};
        model.negDenTheta = -4;
        model.negRecTheta = 1.5;
        model.posRecTheta = 2.5;
        model.updateKappa();
    };
    TestableNRModel reference;
    setUp(reference);
    DoubleMatrix A(N, DoubleVector(K)), s(N, DoubleVector(K)), expected(N, DoubleVector(K, 0));
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < K; ++k) {
            double term = 0;
            for (int l = 0; l < K; ++l)
                term += (N * reference.alpha[l] - startTau[i][l]) * reference.kappa[k][l];
            A[i][k] = (term / 2 + 1) / startTau[i][k];
            // The brackets fix the order of the additions. The result is compared bit by bit
            // below, and adding the same terms from left to right could change the last digit.
            s[i][k] = reference.excessTrustTheta[k] * reference.excessTrustDegrees[i] +
                      ((std::log(reference.alpha[k]) + 1) - std::log(startTau[i][k]));
        }
    // The matrix form solves all rows at once from A and s, then floors and normalises them. It
    // serves as the reference for the row-by-row step.
    reference.solveQP(A, s, expected, korvane::EngineSettings().minTau);
    reference.normalizeTau(expected, korvane::EngineSettings().minTau);

    for (int threads : {1, 4}) {
        TestableNRModel model;
        setUp(model);
        // The allowance is set before the step, and the result must be the same with 1 and with 4,
        // so it may not depend on how the rows are shared out.
        model.setSpareThreads(threads);
        captureStdout([&] { model.runFixedPointEstimationEStep(0, 0); });
        EXPECT_EQ(startTau, model.prevTau) << threads << " threads";
        EXPECT_EQ(expected, model.tau) << threads << " threads";
    }
}

// Even a precision of -1, which a change of 0 would exceed, gives false. The answer therefore does
// not come from a comparison of tau with prevTau.
TEST_F(MMExcessTrustModelTest, TauChangeTestIsAlwaysFalse) {
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(2));
    EXPECT_FALSE(model.isTauSignificantlyChanged(0));
    EXPECT_FALSE(model.isTauSignificantlyChanged(1e300));
    EXPECT_FALSE(model.isTauSignificantlyChanged(-1));
}

// One case of the change test: a single field gets a previous and a current value, while all the
// others stay equal.
struct ParameterChange {
    const char* name;
    int field;  // 0 alpha[1], 1 excessTrustTheta[1], 2 negDen, 3 negRec, 4 posRec, -1 none
    double previous;
    double current;
    double precision;
    bool changed;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ParameterChange& c, std::ostream* os) {
    *os << c.name;
}

class ParameterChangeTest : public MMExcessTrustModelTest,
                            public testing::WithParamInterface<ParameterChange> {};

TEST_P(ParameterChangeTest, StrictAbsoluteDifferenceAgainstThePrecision) {
    const ParameterChange& c = GetParam();
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(2));
    // Every current value starts out equal to its previous one, so only the field chosen by the
    // case can make the test report a change.
    model.alpha = model.prevAlpha = {0.5, 0.5};
    model.excessTrustTheta = model.prev_excessTrustTheta = {0.25, -0.25};
    model.negDenTheta = model.prev_negDenTheta = -1;
    model.negRecTheta = model.prev_negRecTheta = 0.5;
    model.posRecTheta = model.prev_posRecTheta = 0.75;
    // The first column points to the previous value and the second to the current one; the row
    // number is the case's field. The vectors must not be resized while these pointers are in use.
    double* fields[5][2] = {{&model.prevAlpha[1], &model.alpha[1]},
                            {&model.prev_excessTrustTheta[1], &model.excessTrustTheta[1]},
                            {&model.prev_negDenTheta, &model.negDenTheta},
                            {&model.prev_negRecTheta, &model.negRecTheta},
                            {&model.prev_posRecTheta, &model.posRecTheta}};
    if (c.field >= 0) {
        *fields[c.field][0] = c.previous;
        *fields[c.field][1] = c.current;
    }
    bool changed = false;
    const std::string printed =
        captureStdout([&] { changed = model.areAlphaPiSignificantlyChanged(c.precision); });
    EXPECT_EQ(c.changed, changed);
    EXPECT_EQ("MMExcessTrustModel::areAlphaPiSignificantlyChanged\n", printed);
}

// The comparison is strict: 0.75 - 0.5 is exactly 0.25 in binary and does not exceed a precision
// of 0.25. At precision 0 a step of one unit in the last place already counts. A NaN compares
// false with everything and so reports no change. The theta case uses the last class, which a loop
// that stops early would miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterChangeTest,
    testing::Values(ParameterChange{"EqualValuesAtZeroPrecision", -1, 0, 0, 0.0, false},
                    ParameterChange{"TinyAlphaChangeAtZeroPrecision", 0, 0.5,
                                    std::nextafter(0.5, 1.0), 0.0, true},
                    ParameterChange{"AlphaBelowPrecision", 0, 0.5, 0.5 + 5e-11, 1e-10, false},
                    ParameterChange{"DifferenceEqualToPrecision", 0, 0.5, 0.75, 0.25, false},
                    ParameterChange{"LastThetaChanged", 1, -0.25, -0.5, 0.1, true},
                    ParameterChange{"NegDenChanged", 2, -1, -1.5, 0.1, true},
                    ParameterChange{"NegRecChanged", 3, 0.5, 0.0, 0.1, true},
                    ParameterChange{"PosRecChanged", 4, 0.75, 0.5, 0.1, true},
                    ParameterChange{"NotANumberIsNoChange", 4, 0.75, std::nan(""), 0.0, false}),
    [](const testing::TestParamInfo<ParameterChange>& p) { return std::string(p.param.name); });

TEST_F(MMExcessTrustModelTest, AfterAStartTheParametersCountAsChanged) {
    std::mt19937 rng(3);
    const auto network = model_test::makeRandomNetwork(6, rng);
    TestableNRModel model;
    prepare(model, 2, network.sparseText);
    captureStdout([&] { model.resetParameters(UnsignedIntVector{0, 0, 1, 1, 0, 1}); });
    // Each flag starts at the opposite of what is expected, so a call that failed to set it would
    // be noticed.
    bool changed = false, changedForHugePrecision = true;
    captureStdout([&] {
        changed = model.areAlphaPiSignificantlyChanged(1e-10);
        changedForHugePrecision = model.areAlphaPiSignificantlyChanged(1e6);
    });
    // A start leaves the previous values at zero, and with three vertices in each class alpha is
    // about 0.5. That exceeds 1e-10, while nothing comes near 1e6.
    EXPECT_TRUE(changed);
    EXPECT_FALSE(changedForHugePrecision);
}

// ------------------------------------------------- bound, ICL, pair sums

TEST_F(MMExcessTrustModelTest, BoundOfOneEmptyDyadIsMinusLogNine) {
    TestableNRModel model;
    prepare(model, 1, emptyNetwork(2));
    model.tau = {{1}, {1}};
    model.alpha = {1};
    model.excessTrustTheta = {0};
    model.negDenTheta = model.negRecTheta = model.posRecTheta = 0;
    const double bound = model.getLLHLowerBound();
    // With one class and tau = alpha = 1 the prior and entropy terms vanish. What remains is the
    // single pair, whose empty state has weight 1 out of 9, giving -log 9, about -2.197.
    EXPECT_DOUBLE_EQ(-std::log(9.0), bound);
    EXPECT_EQ(std::log(9.0), model.kappa[0][0]);  // the bound refreshes the normalisers
    // The penalty is 0 here: one class has no free proportion, and the dyad part is multiplied by
    // the logarithm of the number of pairs, log 1 = 0.
    EXPECT_EQ(bound, model.getICL());
}

TEST_F(MMExcessTrustModelTest, ICLPenalisesClassProportionsAndDyadParameters) {
    std::mt19937 rng(17);
    TestableNRModel model;
    prepare(model, 2, emptyNetwork(10));
    model.tau = model_test::randomTau(10, 2, rng);
    model.alpha = {0.4, 0.6};
    model.excessTrustTheta = {0.1, -0.1};
    const double penalty = model.getLLHLowerBound() - model.getICL();
    // The K - 1 = 1 free proportion costs half of log N, and the K + 3 = 5 dyad parameters cost
    // half of log(10 * 9 / 2) each. That is 1.151 + 9.517 = 10.668.
    EXPECT_NEAR(0.5 * std::log(10.0) + 2.5 * std::log(45.0), penalty, 1e-12);
    EXPECT_NEAR(10.668, penalty, 1e-3);
}

TEST_F(MMExcessTrustModelTest, BoundIsPriorEntropyAndExpectedDyadLogLikelihood) {
    std::mt19937 rng(19);
    for (int K : {1, 2, 3}) {
        const int N = 11;
        const auto network = model_test::makeRandomNetwork(N, rng);
        TestableNRModel model;
        prepare(model, K, network.sparseText);
        model.tau = model_test::randomTau(N, K, rng);
        // One random tau row is used as alpha because it is positive and adds up to 1, as class
        // proportions must.
        model.alpha = model_test::randomTau(1, K, rng)[0];
        for (double& theta : model.excessTrustTheta) theta = model_test::uniformIn(rng, -1, 1);
        model.negDenTheta = model_test::uniformIn(rng, -1.5, 0);
        model.negRecTheta = model_test::uniformIn(rng, -1, 1);
        model.posRecTheta = model_test::uniformIn(rng, -1, 1);

        double expected = model_test::expectedDyadLogLikelihood(
            network, model.tau, model.excessTrustTheta, model.negDenTheta, model.negRecTheta,
            model.posRecTheta);
        // The prior term tau * log(alpha) and the entropy term -tau * log(tau) are joined in one
        // logarithm of a quotient, which needs every tau above 0.
        for (int i = 0; i < N; ++i)
            for (int k = 0; k < K; ++k)
                expected += model.tau[i][k] * std::log(model.alpha[k] / model.tau[i][k]);
        // The normalisers are not refreshed by the test, so the bound has to form them from the
        // parameters just set. The tolerance is relative to the size of the bound.
        EXPECT_NEAR(expected, model.getLLHLowerBound(), 1e-9 * std::fabs(expected)) << "K = " << K;
    }
}

TEST_F(MMExcessTrustModelTest, CarryOverTermOfTinyNetworks) {
    TestableNRModel one;
    prepare(one, 2, emptyNetwork(1));
    one.tau = {{0.3, 0.7}};
    // A single vertex forms no pair, so the result is 0 whatever the matrix holds.
    EXPECT_EQ(0.0, one.computeCarryOverTerm({{1, 2}, {3, 4}}));

    TestableNRModel two;
    prepare(two, 1, emptyNetwork(2));
    two.tau = {{0.25}, {0.5}};
    EXPECT_DOUBLE_EQ(0.25 * 3.0 * 0.5, two.computeCarryOverTerm({{3.0}}));
}

TEST_F(MMExcessTrustModelTest, CarryOverTermPutsTheEarlierVertexFirst) {
    std::mt19937 rng(23);
    const int N = 9, K = 3;
    TestableNRModel model;
    prepare(model, K, emptyNetwork(N));
    model.tau = model_test::randomTau(N, K, rng);
    const DoubleMatrix delta = {{1, 2, 3}, {-4, 5, 6}, {0.5, -7, 8}};  // not symmetric
    double expected = 0;
    // The direct sum over all pairs i < j, with the row of delta taken from the earlier vertex's
    // class and the column from the later one's. Swapping the roles would transpose delta and
    // change the result.
    for (int i = 0; i < N; ++i)
        for (int j = i + 1; j < N; ++j)
            for (int k = 0; k < K; ++k)
                for (int l = 0; l < K; ++l)
                    expected += model.tau[i][k] * delta[k][l] * model.tau[j][l];
    EXPECT_NEAR(expected, model.computeCarryOverTerm(delta), 1e-12 * std::fabs(expected));

    const DoubleVector degrees = {1, -2, 3, 0, 5, -1, 2, 2, -4};
    double weighted = 0;
    for (int i = 0; i < N; ++i) weighted += degrees[i] * model.tau[i][2];
    EXPECT_DOUBLE_EQ(weighted, model.computeWeightedDegrees(2, degrees));
}

TEST_F(MMExcessTrustModelTest, CarryOverTermAddsClassByClassToTheLastBit) {
    // Results are compared number by number with other implementations, so
    // the sum must be formed in its defined order: for each later-vertex
    // class l a running sum over the earlier vertices, its products added
    // vertex by vertex, class after class.
    // Networks of one and of many blocks of the sweeps that form the running
    // sums again, with class counts below and above those with registers of
    // their own.
    std::mt19937 rng(37);
    for (int N : {57, 1000})
        for (int K : {1, 2, 4, 9}) {
            TestableNRModel model;
            prepare(model, K, emptyNetwork(N));
            model.tau = model_test::randomTau(N, K, rng);
            DoubleMatrix delta(K, DoubleVector(K));
            // Entries that are not round numbers make the products inexact, so another order of
            // addition can show in the last bit.
            for (auto& row : delta)
                for (double& entry : row) entry = model_test::uniformIn(rng, 1, 3);
            double norm = 0;
            for (int l = 0; l < K; ++l) {
                double carry = 0;
                for (int j = 1; j < N; ++j) {
                    // Vertex j - 1 joins the running sum just before vertex j uses it, so each
                    // vertex meets exactly the earlier ones. With three vertices and one class the
                    // terms are t1 * d * t0 and then t2 * (d * t0 + d * t1). This takes one pass
                    // per class l instead of a loop over all pairs.
                    for (int k = 0; k < K; ++k) carry += delta[k][l] * model.tau[j - 1][k];
                    norm += model.tau[j][l] * carry;
                }
            }
            EXPECT_EQ(norm, model.computeCarryOverTerm(delta)) << "N = " << N << ", K = " << K;
        }
}

// ------------------------------------------------------ copying and files

class ModelFileTest : public MMExcessTrustModelTest {
protected:
    // Writes one of the model's files with fixed notation and 4 digits.
    std::string written(korvane::MMExcessTrustModel& model, bool modelFile) {
        const std::string file = path(modelFile ? "model.txt" : "parameters.txt");
        {
            // The inner block closes the stream before the file is read back; otherwise its last
            // part could still be in the buffer.
            std::ofstream out(file);
            // Notation and precision are set on the stream by the caller, and the writers are
            // expected to leave them as they are.
            out << std::fixed;
            out.precision(4);
            if (modelFile)
                model.writeModel2File(out);
            else
                model.writeParameters2File(out);
        }
        return model_test::readFile(file);
    }

    // Fills the fields without a network or setModel, so the writers must take the numbers of rows
    // and columns from the vectors themselves and not from the vertex count.
    static void fill(korvane::MMExcessTrustModel& model) {
        model.alpha = {0.25, 0.75};
        model.excessTrustTheta = {-0.5, 1.5};
        model.negDenTheta = -2;
        model.negRecTheta = 0.125;
        model.posRecTheta = 3;
        model.tau = {{0.9, 0.1}, {0.2, 0.8}, {0.5, 0.5}};
    }
};

TEST_F(ModelFileTest, ModelFileHasLabelsValuesAndTauWithoutAFinalLineEnd) {
    korvane::NRMMExcessTrustModel model;
    fill(model);
    const std::string text = written(model, true);
    // The label posDenTheta is written without a value under it, and the last row of tau has no
    // line end. A reader that expects a value after every label would get out of step here.
    EXPECT_EQ(
        "alpha:\n0.2500\t0.7500\nexcessTrustTheta:\n-0.5000\t1.5000\nnegDenTheta:\n-2.0000\n"
        "posDenTheta:\nnegRecTheta:\n0.1250\nposRecTheta:\n3.0000\ntau:\n"
        "0.9000\t0.1000\n0.2000\t0.8000\n0.5000\t0.5000",
        text);
    const auto lines = model_test::splitLines(text);
    // Twelve lines come before the rows of tau: five labels with one line of values each, the bare
    // posDenTheta label and the tau label. The three vertices add one line each.
    ASSERT_EQ(12u + 3u, lines.size());
    EXPECT_EQ("posDenTheta:", lines[6]);
    EXPECT_EQ("negRecTheta:", lines[7]);
}

TEST_F(ModelFileTest, ParameterFileHasFiveLinesEachEnded) {
    korvane::NRMMExcessTrustModel model;
    fill(model);
    // The order is alpha, class thetas, negDenTheta, negRecTheta, posRecTheta. There are no
    // labels, so a reader has to go by position.
    EXPECT_EQ("0.2500\t0.7500\n-0.5000\t1.5000\n-2.0000\n0.1250\n3.0000\n", written(model, false));
}

TEST_F(ModelFileTest, CopiedParametersWriteTheSameModelFile) {
    std::mt19937 rng(29);
    const auto network = model_test::makeRandomNetwork(8, rng);
    TestableNRModel source;
    prepare(source, 2, network.sparseText);
    set_seed(4, 4);
    captureStdout([&] { source.resetParameters(); });
    const std::string expected = written(source, true);

    // A bare object (N = 0, no statistics) and a loaded one of another size.
    korvane::NRMMExcessTrustModel bare;
    bare.copyParameters(&source);
    // The same text means that the vectors of the empty object took the source's sizes, although
    // its vertex count stays 0.
    EXPECT_EQ(expected, written(bare, true));
    EXPECT_EQ(0u, bare.numOfVertices);

    TestableNRModel other;
    prepare(other, 3, emptyNetwork(5));
    // A value that the empty network would not produce, so that it can be recognised after the
    // copy.
    other.negDensity = 42;
    other.copyParameters(&source);
    EXPECT_EQ(expected, written(other, true));
    EXPECT_EQ(5u, other.numOfVertices);
    EXPECT_EQ(42, other.negDensity);  // statistics are not copied
    // Only the current parameters take the source's sizes. Here alpha ends with 2 entries and tau
    // with 8 rows, while prevAlpha keeps 3 entries and the vertex count stays 5, so code that runs
    // on such a copy must not assume that these sizes agree.
    EXPECT_EQ(DoubleVector(3, 0.0), other.prevAlpha);
}

}  // namespace
