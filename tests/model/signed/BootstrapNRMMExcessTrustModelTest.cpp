// The random hard start of the model that refits bootstrap samples: one
// multinomial class draw per vertex, rows hard up to the floor, and the same
// closing steps as the other starts without an initial bound.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Rmath.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/BootstrapNRMMExcessTrustModel.h"

namespace {

using model_test::captureStdout;
using model_test::TestableBootstrapModel;

class BootstrapModelTest : public model_test::ModelTest {};

// The classes that one-trial multinomial draws with equal probabilities give
// after seeding, followed by the next uniform draw.
struct ReferenceDraws {
    std::vector<int> classes;
    double nextUniform;
};

ReferenceDraws referenceDraws(unsigned seed1, unsigned seed2, int N, int K) {
    set_seed(seed1, seed2);
    std::vector<double> probs(K, 1.0 / K);
    std::vector<int> counts(K);
    ReferenceDraws reference;
    for (int i = 0; i < N; ++i) {
        rmultinom(1, probs.data(), K, counts.data());
        int selected = 0;
        while (counts[selected] == 0) ++selected;
        reference.classes.push_back(selected);
    }
    reference.nextUniform = runif(0, 1);
    return reference;
}

TEST_F(BootstrapModelTest, StartDrawsOneClassPerVertexAndMakesHardRows) {
    std::mt19937 rng(31);
    const int N = 10, K = 3;
    const auto network = model_test::makeRandomNetwork(N, rng);
    TestableBootstrapModel model;
    prepare(model, K, network.sparseText);
    model.setMinTau(1e-4);  // a floor large enough to see in the rows
    const ReferenceDraws reference = referenceDraws(7, 70, N, K);

    set_seed(7, 70);
    const std::string printed = captureStdout([&] { model.resetParameters(); });
    EXPECT_EQ(reference.nextUniform, runif(0, 1)) << "the start used a different number of draws";

    const double own = 1 / (1 + (K - 1) * 1e-4), other = 1e-4 / (1 + (K - 1) * 1e-4);
    std::vector<int> sizes(K, 0);
    for (int i = 0; i < N; ++i) {
        ++sizes[reference.classes[i]];
        for (int k = 0; k < K; ++k)
            EXPECT_DOUBLE_EQ(k == reference.classes[i] ? own : other, model.tau[i][k])
                << "vertex " << i << " class " << k;
    }
    EXPECT_EQ(
        "BootstrapNRMMExcessTrustModel::resetParameters()\nResetting model parameters\n"
        "NRMMExcessTrustModel::runModelEstimationMStep at 0\n",
        printed);
    // The closing M-step fitted alpha to the drawn classes.
    for (int k = 0; k < K; ++k)
        EXPECT_NEAR((sizes[k] * own + (N - sizes[k]) * other) / N, model.alpha[k], 1e-15);
}

TEST_F(BootstrapModelTest, SameGeneratorStateGivesTheSameStart) {
    std::mt19937 rng(32);
    const auto network = model_test::makeRandomNetwork(9, rng);
    TestableBootstrapModel first, second;
    prepare(first, 2, network.sparseText);
    prepare(second, 2, network.sparseText);
    set_seed(5, 6);
    captureStdout([&] { first.resetParameters(); });
    set_seed(5, 6);
    captureStdout([&] { second.resetParameters(); });
    EXPECT_EQ(first.tau, second.tau);
    EXPECT_EQ(first.excessTrustTheta, second.excessTrustTheta);
    EXPECT_EQ(first.negDenTheta, second.negDenTheta);
}

TEST_F(BootstrapModelTest, OneClassPutsEveryVertexInIt) {
    std::mt19937 rng(33);
    const auto network = model_test::makeRandomNetwork(5, rng);
    TestableBootstrapModel model;
    prepare(model, 1, network.sparseText);
    set_seed(1, 1);
    captureStdout([&] { model.resetParameters(); });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(1.0, model.tau[i][0]);
    EXPECT_EQ(1.0, model.alpha[0]);
}

TEST_F(BootstrapModelTest, OtherStartsAreInherited) {
    TestableBootstrapModel model;
    prepare(model, 2, "3\n0\t1\t1\n");
    const std::string printed = captureStdout([&] {
        model.resetParameters(korvane::UnsignedIntVector{1, 0, 1});
    });
    EXPECT_EQ(0u, printed.find("Resetting tau using Z\n"));
    EXPECT_GT(model.tau[0][1], 0.99);
    EXPECT_GT(model.tau[1][0], 0.99);
}

}  // namespace
