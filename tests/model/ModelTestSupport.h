#ifndef KORVANE_TESTS_MODEL_MODELTESTSUPPORT_H
#define KORVANE_TESTS_MODEL_MODELTESTSUPPORT_H

// Shared pieces of the model and engine tests: a scratch directory per test,
// the standard output format restored after every test (every M-step and EM
// run may change it), a quiet way to call operations that print progress,
// a generator of small random signed networks, and test subclasses that open
// the protected members of the models.

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ios>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Rmath.h>

#include "network/EngineSettings.h"
#include "model/DataTypes.h"
#include "model/signed/BootstrapNRMMExcessTrustModel.h"
#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/NRMMExcessTrustModel.h"

#include "DriverStop.h"
#include "TestFiles.h"

namespace model_test {

inline std::string makeScratchDirectory() {
    return test_files::makeScratchDirectory("korvane-model");
}
using test_files::readFile;
using test_files::removeTree;
using test_files::writeFile;

// Runs f with standard output captured and returns what it printed.
inline std::string captureStdout(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// Runs f with standard output sent to standard error: inside a death test
// that is where the expected message is matched. An unusable input ends the
// process with its status, as in the program.
inline void withStdoutOnStderr(const std::function<void()>& f) {
    std::cout.rdbuf(std::cerr.rdbuf());
    test_files::endLikeTheDriver(f);
}

// Splits text at line ends; a final line end does not open an empty line.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// Uniform in [0, 1) from the raw 32-bit output, the same on every platform
// (the standard distributions are not).
inline double uniform01(std::mt19937& rng) {
    return rng() / 4294967296.0;
}

inline double uniformIn(std::mt19937& rng, double low, double high) {
    return low + (high - low) * uniform01(rng);
}

// A signed network with at most one tie per ordered pair. dyadState[i][j]
// for i < j is the dyad's state in the model's order of the nine states.
struct RandomNetwork {
    int n = 0;
    std::vector<std::vector<int> > tie;  // tie[i][j] in {-1, 0, +1}
    std::string sparseText;              // N line, then "i\tj\tvalue" lines
};

inline RandomNetwork makeRandomNetwork(int n, std::mt19937& rng) {
    RandomNetwork network;
    network.n = n;
    network.tie.assign(n, std::vector<int>(n, 0));
    std::ostringstream text;
    text << n << "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i == j) continue;
            const double u = uniform01(rng);
            const int value = u < 0.3 ? -1 : (u < 0.65 ? 1 : 0);
            network.tie[i][j] = value;
            if (value != 0) text << i << "\t" << j << "\t" << value << "\n";
        }
    network.sparseText = text.str();
    return network;
}

// The sparse text of a network of n vertices with about `ties` random ties,
// one in three negative: large enough for the paths taken on big networks.
inline std::string makeSparseRandomNetworkText(int n, int ties, std::mt19937& rng) {
    std::ostringstream text;
    text << n << "\n";
    std::uniform_int_distribution<int> vertex(0, n - 1);
    for (int t = 0; t < ties; ++t) {
        const int i = vertex(rng), j = vertex(rng);
        if (i != j) text << i << "\t" << j << "\t" << (t % 3 == 0 ? -1 : 1) << "\n";
    }
    return text.str();
}

// A tau of n rows of K positive entries, each row summing to 1.
inline korvane::DoubleMatrix randomTau(int n, int K, std::mt19937& rng) {
    korvane::DoubleMatrix tau(n, korvane::DoubleVector(K));
    for (auto& row : tau) {
        double sum = 0;
        for (double& entry : row) {
            entry = 0.05 + uniform01(rng);
            sum += entry;
        }
        for (double& entry : row) entry /= sum;
    }
    return tau;
}

// Log of the weight of a dyad state: x is the tie from the vertex of class k
// to the vertex of class l, y the tie back. A tie adds its sign times the
// excess trust of its receiver's class, a negative tie adds nd, a mutual
// negative pair nr and a mutual positive pair pr.
inline double dyadPotential(int x, int y, double thetaK, double thetaL, double nd, double nr,
                            double pr) {
    double potential = x * thetaL + y * thetaK;
    if (x == -1) potential += nd;
    if (y == -1) potential += nd;
    if (x == -1 && y == -1) potential += nr;
    if (x == 1 && y == 1) potential += pr;
    return potential;
}

// Log of the sum of the nine state weights, by enumeration.
inline double dyadLogNormaliser(double thetaK, double thetaL, double nd, double nr, double pr) {
    double sum = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += std::exp(dyadPotential(x, y, thetaK, thetaL, nd, nr, pr));
    return std::log(sum);
}

// Sum over all vertex pairs of the tau-expected log-probability of the
// observed dyad state, by a loop over the pairs.
inline double expectedDyadLogLikelihood(const RandomNetwork& network,
                                        const korvane::DoubleMatrix& tau,
                                        const korvane::DoubleVector& theta, double nd, double nr,
                                        double pr) {
    const int K = static_cast<int>(theta.size());
    double total = 0;
    for (int i = 0; i < network.n; ++i)
        for (int j = i + 1; j < network.n; ++j)
            for (int k = 0; k < K; ++k)
                for (int l = 0; l < K; ++l) {
                    const double logProb = dyadPotential(network.tie[i][j], network.tie[j][i],
                                                         theta[k], theta[l], nd, nr, pr) -
                                           dyadLogNormaliser(theta[k], theta[l], nd, nr, pr);
                    total += tau[i][k] * tau[j][l] * logProb;
                }
    return total;
}

// The Newton-Raphson model with its protected members opened.
struct TestableNRModel : korvane::NRMMExcessTrustModel {
    using MMExcessTrustModel::prev_excessTrustTheta;
    using MMExcessTrustModel::prev_negDenTheta;
    using MMExcessTrustModel::prev_negRecTheta;
    using MMExcessTrustModel::prev_posRecTheta;
    using MMExcessTrustModel::prevAlpha;
    using MMExcessTrustModel::prevTau;
    using MMExcessTrustModel::updateKappa;
    using NRMMExcessTrustModel::A_t;
    using NRMMExcessTrustModel::computeAlphaProduct;
    using NRMMExcessTrustModel::computeDyadProbs;
    using NRMMExcessTrustModel::computeKappa;
    using NRMMExcessTrustModel::computeStatCov;
    using NRMMExcessTrustModel::computeStatMean;
    using NRMMExcessTrustModel::copyParams2Thetas;
    using NRMMExcessTrustModel::copyThetas2Params;
    using NRMMExcessTrustModel::dyadProbs;
    using NRMMExcessTrustModel::getLogLLH;
    using NRMMExcessTrustModel::getScoreNegHessian;
    using NRMMExcessTrustModel::numDyads;
    using NRMMExcessTrustModel::numParams;
    using NRMMExcessTrustModel::numStats;
    using NRMMExcessTrustModel::runNewtonRaphson;
    using NRMMExcessTrustModel::statDyadTest;

    // The model's parameters in the M-step's layout.
    korvane::DoubleVector params() {
        korvane::DoubleVector p(numParams, 0.0);
        copyThetas2Params(p);
        return p;
    }
};

struct TestableBootstrapModel : korvane::BootstrapNRMMExcessTrustModel {
    using MMExcessTrustModel::prevTau;
};

// A scratch directory and the standard output format as it was.
class ModelTest : public test_files::ScratchTest {
protected:
    ModelTest() : ScratchTest("korvane-model") {}

    // Writes text to a file of the scratch directory and returns its path.
    std::string writeScratch(const std::string& name, const std::string& text) const {
        const std::string made = path(name);
        writeFile(made, text);
        return made;
    }

    // Loads a network from text and returns what the loader printed.
    std::string load(korvane::MMExcessTrustModel& model, const std::string& text,
                     int format = korvane::SPARSE_FORMAT, const char* delim = "\t",
                     const std::string& name = "network.txt") {
        const std::string file = writeScratch(name, text);
        return captureStdout([&] { model.setData(file.c_str(), format, delim); });
    }

    // K classes, the network of text, floors 1e-10 and the containers
    // created: the state in which the engine starts a run.
    void prepare(korvane::MMExcessTrustModel& model, int K, const std::string& text) {
        model.setNumOfClasses(K);
        load(model, text);
        ASSERT_TRUE(model.hasNetwork());
        model.setMinTau(korvane::EngineSettings().minTau);
        model.setMinAlpha(korvane::EngineSettings().minAlpha);
        captureStdout([&] { model.setModel(); });
    }
};

}  // namespace model_test

#endif
