// The Newton-Raphson excess-trust model: its dyad state probabilities, the
// objective, score and curvature against independent computations and
// finite differences, and the M-step with its recovery from degenerate
// curvature.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/ludcmp.h"
#include "math/matrix.h"
#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "format/DyadStates.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::DoubleMatrix;
using korvane::DoubleVector;
using korvane::UnsignedIntVector;
using model_test::captureStdout;
using model_test::TestableNRModel;

// The ties of each state, from the table of dyad states (whose order
// DyadStatesTest pins).
int tieAToB(int state) {
    return korvane::kDyadStates[state].tieAToB;
}
int tieBToA(int state) {
    return korvane::kDyadStates[state].tieBToA;
}

// The five dyad statistics of a state: trust received by a, trust received
// by b, negative ties, mutual negative, mutual positive.
std::vector<double> stateStatistics(int x, int y) {
    return {static_cast<double>(y), static_cast<double>(x),
            static_cast<double>((x == -1) + (y == -1)), (x == -1 && y == -1) ? 1.0 : 0.0,
            (x == 1 && y == 1) ? 1.0 : 0.0};
}

struct Parameters {
    DoubleVector theta;
    double nd, nr, pr;

    DoubleVector vector() const {
        DoubleVector p = theta;
        p.push_back(nd);
        p.push_back(nr);
        p.push_back(pr);
        return p;
    }
};

Parameters randomParameters(int K, std::mt19937& rng) {
    Parameters p;
    for (int k = 0; k < K; ++k) p.theta.push_back(model_test::uniformIn(rng, -1, 1));
    p.nd = model_test::uniformIn(rng, -1.5, 0.5);
    p.nr = model_test::uniformIn(rng, -1, 1);
    p.pr = model_test::uniformIn(rng, -1, 1);
    return p;
}

// Probability of state d for a in a class with excess trust tk and b in one
// with tl, by enumeration of the nine weights.
double stateProbability(int d, double tk, double tl, const Parameters& p) {
    const double logZ = model_test::dyadLogNormaliser(tk, tl, p.nd, p.nr, p.pr);
    return std::exp(model_test::dyadPotential(tieAToB(d), tieBToA(d), tk, tl, p.nd, p.nr, p.pr) -
                    logZ);
}

class NRModelTest : public model_test::ModelTest {
protected:
    // A random network of N vertices with K classes and a random tau.
    model_test::RandomNetwork setUpRandom(TestableNRModel& model, int N, int K, std::mt19937& rng) {
        auto network = model_test::makeRandomNetwork(N, rng);
        prepare(model, K, network.sparseText);
        model.tau = model_test::randomTau(N, K, rng);
        return network;
    }

    // Fills the model's dyadProbs for the given parameters.
    static void computeProbs(TestableNRModel& model, const Parameters& p) {
        model.computeDyadProbs(p.theta, {p.nd, p.nr, p.pr});
    }

    static int countOnes(const Matrix& m) {
        int ones = 0;
        for (int r = 0; r < m.rows(); ++r)
            for (int c = 0; c < m.cols(); ++c) ones += m[r][c] == 1 ? 1 : 0;
        return ones;
    }

    static void expectBaseMapping(const TestableNRModel& model) {
        const int K = static_cast<int>(model.numOfClasses);
        ASSERT_EQ(K + 3, model.A_t.rows());
        ASSERT_EQ(5, model.A_t.cols());
        EXPECT_EQ(3, countOnes(model.A_t));
        for (int m = 0; m < 3; ++m) EXPECT_EQ(1, model.A_t[K + m][m + 2]) << "row " << K + m;
    }
};

// --------------------------------------------------- set-up and all zeros

TEST_F(NRModelTest, ClassCountSizesTheTablesAndCanChangeAfterLoading) {
    TestableNRModel model;
    std::mt19937 rng(1);
    setUpRandom(model, 6, 3, rng);
    for (int K : {3, 1, 4, 2}) {
        model.setNumOfClasses(K);
        EXPECT_EQ(static_cast<uint32_t>(K), model.numOfClasses);
        EXPECT_EQ(K + 3, model.numParams);
        EXPECT_EQ(5, model.numStats);
        EXPECT_EQ(9, model.numDyads);
        ASSERT_EQ(static_cast<size_t>(K), model.dyadProbs.size());
        for (const auto& row : model.dyadProbs) EXPECT_EQ(static_cast<size_t>(K), row.size());
        expectBaseMapping(model);
    }
    // The last count must be usable for a whole M-step.
    captureStdout([&] { model.setModel(); });
    model.tau = model_test::randomTau(6, 2, rng);
    captureStdout([&] { model.runModelEstimationMStep(1); });
    EXPECT_TRUE(std::isfinite(model.negDenTheta));
}

TEST_F(NRModelTest, AllZeroParametersGiveUniformStatesAndMinusLogNinePerDyad) {
    std::mt19937 rng(2);
    for (int K : {1, 3}) {
        TestableNRModel model;
        const int N = 7;
        setUpRandom(model, N, K, rng);
        const Parameters zero{DoubleVector(K, 0.0), 0, 0, 0};
        computeProbs(model, zero);
        const double expectedMean[5] = {0, 0, 2.0 / 3, 1.0 / 9, 1.0 / 9};
        for (int k = 0; k < K; ++k)
            for (int l = 0; l < K; ++l) {
                for (int d = 0; d < 9; ++d) EXPECT_DOUBLE_EQ(1.0 / 9, model.dyadProbs[k][l][d]);
                Vec mean(5);
                model.computeStatMean(mean, k, l);
                for (int s = 0; s < 5; ++s)
                    EXPECT_NEAR(expectedMean[s], mean[s], 1e-15) << "statistic " << s;
            }
        EXPECT_NEAR(-std::log(9.0) * N * (N - 1) / 2, model.getLogLLH(zero.vector()), 1e-12)
            << "K = " << K;
    }
}

TEST_F(NRModelTest, ScoreEvaluationLeavesTheStatisticMappingAsItWas) {
    std::mt19937 rng(3);
    for (int K : {1, 2}) {
        TestableNRModel model;
        setUpRandom(model, 8, K, rng);
        expectBaseMapping(model);
        Vec u(model.numParams);
        Matrix I(model.numParams, model.numParams);
        model.getScoreNegHessian(randomParameters(K, rng).vector(), u, I);
        expectBaseMapping(model);
    }
}

// ------------------------------------------- probabilities and objective

TEST_F(NRModelTest, StateProbabilitiesAreTheNormalisedWeightsAndSwapWithTheVertices) {
    std::mt19937 rng(4);
    const int K = 3;
    TestableNRModel model;
    setUpRandom(model, 5, K, rng);
    const Parameters p = randomParameters(K, rng);
    computeProbs(model, p);
    for (int k = 0; k < K; ++k)
        for (int l = 0; l < K; ++l) {
            double sum = 0;
            for (int d = 0; d < 9; ++d) {
                const double prob = model.dyadProbs[k][l][d];
                sum += prob;
                EXPECT_NEAR(stateProbability(d, p.theta[k], p.theta[l], p), prob, 1e-14)
                    << "pair " << k << "," << l << " state " << d;
                EXPECT_NEAR(prob, model.dyadProbs[l][k][korvane::mirroredDyadState(d)], 1e-15)
                    << "pair " << k << "," << l << " state " << d;
            }
            EXPECT_NEAR(1.0, sum, 1e-14);

            // Means and raw second moments of the statistics.
            Vec mean(5);
            Matrix moments(5, 5);
            model.computeStatMean(mean, k, l);
            model.computeStatCov(moments, k, l);
            for (int s = 0; s < 5; ++s) {
                double expectedMean = 0;
                for (int d = 0; d < 9; ++d)
                    expectedMean +=
                        stateStatistics(tieAToB(d), tieBToA(d))[s] * model.dyadProbs[k][l][d];
                EXPECT_NEAR(expectedMean, mean[s], 1e-14);
                for (int t = 0; t < 5; ++t) {
                    double expected = 0;
                    for (int d = 0; d < 9; ++d) {
                        const auto stats = stateStatistics(tieAToB(d), tieBToA(d));
                        expected += stats[s] * stats[t] * model.dyadProbs[k][l][d];
                    }
                    EXPECT_NEAR(expected, moments[s][t], 1e-14) << s << "," << t;
                }
            }
        }
}

TEST_F(NRModelTest, PairWeightCountsPairsWithTheLaterVertexFirst) {
    std::mt19937 rng(5);
    const int N = 9, K = 3;
    TestableNRModel model;
    setUpRandom(model, N, K, rng);
    for (int k = 0; k < K; ++k)
        for (int l = 0; l < K; ++l) {
            double expected = 0;
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < i; ++j) expected += model.tau[i][k] * model.tau[j][l];
            EXPECT_NEAR(expected, model.computeAlphaProduct(k, l), 1e-13) << k << "," << l;
        }
}

TEST_F(NRModelTest, ObjectiveIsTheExpectedDyadLogLikelihood) {
    std::mt19937 rng(6);
    for (int K : {1, 2, 3}) {
        TestableNRModel model;
        const auto network = setUpRandom(model, 12, K, rng);
        const Parameters p = randomParameters(K, rng);
        const double expected =
            model_test::expectedDyadLogLikelihood(network, model.tau, p.theta, p.nd, p.nr, p.pr);
        const double objective = model.getLogLLH(p.vector());
        EXPECT_NEAR(expected, objective, 1e-10 * std::fabs(expected)) << "K = " << K;
        // The model's own parameters are not touched.
        EXPECT_EQ(DoubleVector(K, 0.0), model.excessTrustTheta);
    }
}

// ----------------------------------------------------- score and curvature

TEST_F(NRModelTest, ScoreIsTheGradientOfTheObjective) {
    std::mt19937 rng(7);
    for (int K : {1, 2, 3}) {
        for (int trial = 0; trial < 3; ++trial) {
            TestableNRModel model;
            setUpRandom(model, 12, K, rng);
            const DoubleVector params = randomParameters(K, rng).vector();
            const int P = model.numParams;
            Vec u(P);
            Matrix I(P, P);
            model.getScoreNegHessian(params, u, I);
            for (int h = 0; h < P; ++h) {
                const double step = 1e-5;
                DoubleVector up = params, down = params;
                up[h] += step;
                down[h] -= step;
                const double fd = (model.getLogLLH(up) - model.getLogLLH(down)) / (2 * step);
                EXPECT_NEAR(fd, u[h], 1e-4 * std::max(1.0, std::fabs(fd)))
                    << "K = " << K << ", trial " << trial << ", parameter " << h;
            }
        }
    }
}

TEST_F(NRModelTest, CurvatureExceedsTheNegativeHessianByTheOuterProductsOfTheMeans) {
    std::mt19937 rng(8);
    for (int K : {1, 2, 3}) {
        const int N = 12;
        TestableNRModel model;
        setUpRandom(model, N, K, rng);
        const Parameters p = randomParameters(K, rng);
        const DoubleVector params = p.vector();
        const int P = model.numParams;
        Vec u(P);
        Matrix I(P, P);
        model.getScoreNegHessian(params, u, I);

        // sum over class pairs of (expected pairs) * (A E[s]) (A E[s])^T,
        // with E[s] by enumeration and A adding statistic 0 to class k's
        // parameter, statistic 1 to class l's, and copying the other three.
        std::vector<std::vector<double> > outer(P, std::vector<double>(P, 0.0));
        for (int k = 0; k < K; ++k)
            for (int l = 0; l < K; ++l) {
                double pairs = 0;
                for (int i = 0; i < N; ++i)
                    for (int j = 0; j < i; ++j) pairs += model.tau[i][k] * model.tau[j][l];
                std::vector<double> mean(5, 0.0);
                for (int d = 0; d < 9; ++d) {
                    const auto stats = stateStatistics(tieAToB(d), tieBToA(d));
                    const double prob = stateProbability(d, p.theta[k], p.theta[l], p);
                    for (int s = 0; s < 5; ++s) mean[s] += stats[s] * prob;
                }
                std::vector<double> mapped(P, 0.0);
                mapped[k] += mean[0];
                mapped[l] += mean[1];
                for (int m = 0; m < 3; ++m) mapped[K + m] = mean[2 + m];
                for (int a = 0; a < P; ++a)
                    for (int b = 0; b < P; ++b) outer[a][b] += pairs * mapped[a] * mapped[b];
            }

        const double h = 1e-4;
        auto f = [&](int a, double da, int b, double db) {
            DoubleVector q = params;
            q[a] += da;
            q[b] += db;
            return model.getLogLLH(q);
        };
        for (int a = 0; a < P; ++a)
            for (int b = 0; b < P; ++b) {
                const double hessian =
                    (f(a, h, b, h) - f(a, h, b, -h) - f(a, -h, b, h) + f(a, -h, b, -h)) /
                    (4 * h * h);
                const double difference = I[a][b] + hessian;  // I minus the negative Hessian
                EXPECT_NEAR(outer[a][b], difference, 1e-3 * std::max(1.0, std::fabs(outer[a][b])))
                    << "K = " << K << " at (" << a << ", " << b << ")";
                EXPECT_NEAR(I[a][b], I[b][a], 1e-12 * std::max(1.0, std::fabs(I[a][b])));
            }
    }
}

// ---------------------------------------------------------------- M-step

TEST_F(NRModelTest, MStepEndsAtAStationaryPointAndKeepsThePreviousValues) {
    std::mt19937 rng(9);
    const int N = 12, K = 2;
    TestableNRModel model;
    const auto network = setUpRandom(model, N, K, rng);
    const UnsignedIntVector Z = {0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};
    captureStdout([&] { model.resetParameters(Z); });
    model.tau = model_test::randomTau(N, K, rng);
    const DoubleVector alphaBefore = model.alpha;
    const DoubleVector paramsBefore = model.params();
    const double objectiveBefore = model.getLogLLH(paramsBefore);

    const std::string printed = captureStdout([&] { model.runModelEstimationMStep(7); });
    EXPECT_EQ("NRMMExcessTrustModel::runModelEstimationMStep at 7\n", printed);

    EXPECT_EQ(alphaBefore, model.prevAlpha);
    EXPECT_EQ(DoubleVector(paramsBefore.begin(), paramsBefore.begin() + K),
              model.prev_excessTrustTheta);
    EXPECT_EQ(paramsBefore[K], model.prev_negDenTheta);
    EXPECT_EQ(paramsBefore[K + 1], model.prev_negRecTheta);
    EXPECT_EQ(paramsBefore[K + 2], model.prev_posRecTheta);

    for (int k = 0; k < K; ++k) {
        double mean = 0;
        for (int i = 0; i < N; ++i) mean += model.tau[i][k];
        EXPECT_NEAR(mean / N, model.alpha[k], 1e-15);
    }

    const DoubleVector fitted = model.params();
    Vec u(model.numParams);
    Matrix I(model.numParams, model.numParams);
    model.getScoreNegHessian(fitted, u, I);
    // The curvature is larger than the negative Hessian, so the steps are
    // short and the iteration ends once the objective stops changing in
    // double precision: there the score is of the order of
    // sqrt(eps * |objective| * curvature), about 1e-6 for this network.
    for (int h = 0; h < model.numParams; ++h) EXPECT_NEAR(0.0, u[h], 1e-5) << "parameter " << h;
    EXPECT_GE(model.getLogLLH(fitted), objectiveBefore);

    // The dyad tables follow the new parameters.
    for (int k = 0; k < K; ++k)
        for (int l = 0; l < K; ++l)
            EXPECT_NEAR(model_test::dyadLogNormaliser(model.excessTrustTheta[k],
                                                      model.excessTrustTheta[l], model.negDenTheta,
                                                      model.negRecTheta, model.posRecTheta),
                        model.kappa[k][l], 1e-12);

    // A second M-step on the same tau starts from this result and stays there.
    captureStdout([&] { model.runModelEstimationMStep(8); });
    EXPECT_EQ(DoubleVector(fitted.begin(), fitted.begin() + K), model.prev_excessTrustTheta);
    const DoubleVector again = model.params();
    for (int h = 0; h < model.numParams; ++h) EXPECT_NEAR(fitted[h], again[h], 1e-6);
    EXPECT_GE(model.getLogLLH(again), model.getLogLLH(fitted));
}

TEST_F(NRModelTest, StepSearchOnLargeNetworksTakesExactlyTheSequentialSteps) {
    // On large networks the step lengths are tried several at a time (in
    // lanes of one pass, and on spare threads), and while full steps are
    // taken the full steps of the next iterations are evaluated with them;
    // the iteration must still take the first acceptable step of the
    // sequence 1, 1/2, 1/4, ... and end at the same point, bit for bit, as
    // trying them one by one.
    // Three classes give long halving runs; nine go through the sums for
    // class counts known only at run time.
    struct Case {
        int K;
        DoubleVector start;
    };
    const Case cases[] = {{3, {0.5, -0.5, 1.0, -2.0, 1.0, 2.0}},
                          {9, {0.5, -0.5, 1.0, 0.2, -0.3, 0.8, 0.0, -1.0, 0.4, -2.0, 1.0, 2.0}}};
    const int N = 22000;
    std::mt19937 rng(41);
    const std::string text = model_test::makeSparseRandomNetworkText(N, 3 * N, rng);
    for (const Case& c : cases) {
        const int K = c.K;
        const DoubleVector& start = c.start;

        // The iteration as specified, one objective after the other.
        TestableNRModel reference;
        prepare(reference, K, text);
        reference.tau = model_test::randomTau(N, K, rng);
        DoubleVector expected = start;
        int longestHalving = 0;
        int fullStepsInARow = 0, mostFullStepsInARow = 0, fullStepsRefused = 0;
        {
            const int P = reference.numParams;
            Vec u(P), direction(P);
            Matrix I(P, P);
            std::vector<int> ipvt(P);
            double current = reference.getLogLLH(expected);
            for (int k = 0; k < 100; ++k) {
                reference.getScoreNegHessian(expected, u, I);
                ASSERT_NE(0, ludcmp(I, ipvt.data()));
                solvlu(I, u, direction, ipvt.data());
                double stepLength = 1;
                DoubleVector trial(P);
                auto build = [&] {
                    for (int h = 0; h < P; ++h) trial[h] = direction[h] * stepLength + expected[h];
                };
                build();
                double value = reference.getLogLLH(trial);
                int halvings = 0;
                while (std::isnan(value) || current > value) {
                    stepLength = stepLength / 2.0;
                    build();
                    value = reference.getLogLLH(trial);
                    ++halvings;
                }
                longestHalving = std::max(longestHalving, halvings);
                if (halvings == 0) {
                    mostFullStepsInARow = std::max(mostFullStepsInARow, ++fullStepsInARow);
                } else {
                    if (fullStepsInARow > 0) ++fullStepsRefused;
                    fullStepsInARow = 0;
                }
                expected = trial;
                double maxError = std::fabs(u[0]);
                for (int h = 1; h < P; ++h)
                    if (std::fabs(u[h]) >= maxError) maxError = std::fabs(u[h]);
                const double change = std::fabs((current - value) / current);
                current = value;
                if (1e-10 > maxError || 1e-20 > change) break;
            }
        }
        if (K == 3) {
            // Long enough to need several rounds of evaluations, and full steps
            // taken in a row, then refused: prepared steps are used, then dropped.
            EXPECT_GE(longestHalving, 9);
            EXPECT_GE(mostFullStepsInARow, 8);
            EXPECT_GE(fullStepsRefused, 1);
        }

        for (int spare : {1, 3}) {
            TestableNRModel model;
            prepare(model, K, text);
            model.tau = reference.tau;
            model.setSpareThreads(spare);
            DoubleVector params = start;
            captureStdout([&] { EXPECT_TRUE(model.runNewtonRaphson(params, 100, 1e-20, 1e-10)); });
            EXPECT_EQ(expected, params) << "K " << K << ", spare threads " << spare;
        }
    }
}

TEST_F(NRModelTest, AlphaIsTheFlooredColumnMean) {
    TestableNRModel model;
    prepare(model, 2, "3\n0\t1\t1\n1\t2\t-1\n");
    model.setMinAlpha(1e-6);
    model.tau = {{1 - 1e-9, 1e-9}, {1 - 1e-9, 1e-9}, {1 - 1e-9, 1e-9}};
    captureStdout([&] { model.runModelEstimationMStep(0); });
    const double sum = (1 - 1e-9) + 1e-6;
    EXPECT_NEAR((1 - 1e-9) / sum, model.alpha[0], 1e-15);
    EXPECT_NEAR(1e-6 / sum, model.alpha[1], 1e-18);
}

TEST_F(NRModelTest, SingularCurvatureKeepsTheStartPointAndTheRunGoesOn) {
    // With a hugely negative negative-density parameter no state with a
    // negative tie has any probability left, so the curvature has a zero
    // row and column and no Newton direction exists.
    std::mt19937 rng(10);
    const int N = 6, K = 2;
    TestableNRModel model;
    setUpRandom(model, N, K, rng);
    DoubleVector start = {0.2, -0.3, -1000, 0.1, 0.4};
    DoubleVector params = start;
    bool decomposed = true;
    testing::internal::CaptureStderr();
    captureStdout([&] { decomposed = model.runNewtonRaphson(params, 100, 1e-20, 1e-10); });
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(decomposed);
    EXPECT_EQ(start, params);
    EXPECT_NE(std::string::npos, diagnostics.find("fabs(big)>1e-30")) << diagnostics;

    // The whole M-step keeps the start and still sets alpha and the prev_ fields.
    model.copyParams2Thetas(start);
    testing::internal::CaptureStderr();
    captureStdout([&] { model.runModelEstimationMStep(2); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(start, model.params());
    EXPECT_EQ(DoubleVector({0.2, -0.3}), model.prev_excessTrustTheta);
    EXPECT_EQ(-1000, model.prev_negDenTheta);
    EXPECT_NEAR(1.0, model.alpha[0] + model.alpha[1], 1e-15);

    // A regular start on the same object afterwards fits as usual.
    captureStdout([&] { model.resetParameters(UnsignedIntVector{0, 1, 0, 1, 0, 1}); });
    EXPECT_GT(model.negDenTheta, -100);
    EXPECT_TRUE(std::isfinite(model.getLLHLowerBound()));
}

TEST_F(NRModelTest, DirectionWithoutANumberEndsTheHalvingAtTheLastAcceptedPoint) {
    // One dyad without ties and a hugely negative positive-reciprocity
    // parameter: the last pivot of the curvature is zero, which the
    // decomposition does not test, so the direction is not a number and no
    // halved step can give a comparable objective. The same holds for many
    // such dyads, where the steps are tried several at a time.
    for (int N : {2, 2100}) {
        TestableNRModel model;
        prepare(model, 1, std::to_string(N) + "\n");
        model.tau.assign(N, DoubleVector{1});
        const DoubleVector start = {0, 0, 0, -1000};
        DoubleVector params = start;
        bool decomposed = false;
        const std::string printed =
            captureStdout([&] { decomposed = model.runNewtonRaphson(params, 100, 1e-20, 1e-10); });
        EXPECT_TRUE(decomposed) << N << " vertices";
        EXPECT_EQ(start, params) << N << " vertices";
        EXPECT_EQ(
            "NRMMExcessTrustModel::runNewtonRaphson: no step along the Newton direction gives a "
            "comparable objective; keeping the last accepted point\n",
            printed)
            << N << " vertices";
    }
}

}  // namespace
