#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <Rmath.h>

#include "model/signed/MMExcessTrustModel.h"
#include "util/Console.h"
#include "util/MemoryLimit.h"
#include "util/UnusableInput.h"
#include "var/BootstrapMemory.h"
#include "var/signed/FittedModelFile.h"

namespace korvane {

namespace {

// Sign of the tie from the first vertex to the second, and back, for each of
// the nine dyad states (0 = no tie).
const int TIE_FIRST_TO_SECOND[9] = {-1, 0, 1, 0, -1, 1, -1, 1, 0};
const int TIE_SECOND_TO_FIRST[9] = {0, -1, 0, 1, 1, -1, -1, 1, 0};

}  // namespace

ExcessTrustParametricBoostrapSampler::ExcessTrustParametricBoostrapSampler()
    : negDenTheta(0), negRecTheta(0), posRecTheta(0) {}

ExcessTrustParametricBoostrapSampler::~ExcessTrustParametricBoostrapSampler() {
    releaseDyadProbs();
}

void ExcessTrustParametricBoostrapSampler::releaseDyadProbs() {
    for (auto& row : dyadProbs)
        for (double*& probs : row) {
            delete[] probs;
            probs = nullptr;
        }
    dyadProbs.clear();
}

void ExcessTrustParametricBoostrapSampler::setParameters(const char* modelFilename,
                                                         const char* delim) {
    const FittedExcessTrustModel fitted = readFittedModelFile(modelFilename, delim);
    numOfVertices = fitted.numOfVertices;
    numOfClasses = fitted.numOfClasses;
    alpha = fitted.alpha;
    excessTrustTheta = fitted.excessTrustTheta;
    negDenTheta = fitted.negDenTheta;
    negRecTheta = fitted.negRecTheta;
    posRecTheta = fitted.posRecTheta;

    // A sample of N vertices fills at most N classes; the refit of more
    // spends work that grows with K squared on classes no vertex can hold.
    if (numOfClasses > numOfVertices) {
        std::cerr << "The fitted model file " << modelFilename << " has K = " << numOfClasses
                  << " classes, more than its N = " << numOfVertices
                  << " vertices: K must be from 1 to N; no sample is drawn" << std::endl;
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    // The tables grow with K squared, a sample with the expected ties and a
    // refit with N times K: refused from their sizes before they are made.
    refuseBeyondMemory(modelFilename, -1);
    try {
        computeDyadProbabilities(modelFilename);
        expectedTies = computeExpectedTies();
        refuseBeyondMemory(modelFilename, expectedTies);
        normalizeDyadProbs();
        moreInitialization();
    } catch (const std::bad_alloc&) {
        rejectFittedModelFile(modelFilename, "the sampler's tables for N = " +
                                           std::to_string(numOfVertices) + " vertices and K = " +
                                           std::to_string(numOfClasses) +
                                           " classes do not fit in memory");
    }
}

void ExcessTrustParametricBoostrapSampler::computeDyadProbabilities(const char* modelFilename) {
    const uint32_t K = numOfClasses;
    const double d = negDenTheta;
    const double rMinus = negRecTheta;
    const double rPlus = posRecTheta;
    const DoubleVector& e = excessTrustTheta;

    DoubleMatrix gammaMinus0(K, DoubleVector(K, 0.0));
    DoubleMatrix gammaPlus0(K, DoubleVector(K, 0.0));
    DoubleMatrix gammaMinusPlus(K, DoubleVector(K, 0.0));
    DoubleMatrix gammaRecMinus(K, DoubleVector(K, 0.0));
    DoubleMatrix gammaRecPlus(K, DoubleVector(K, 0.0));
    DoubleMatrix gamma(K, DoubleVector(K, 0.0));

    // The grouping of every sum below fixes the last bits of the
    // probabilities and, through the draws, every sample.
    for (uint32_t k = 0; k < K; ++k) {
        for (uint32_t l = 0; l <= k; ++l) {
            gammaMinus0[k][l] = std::exp(d - e[l]);
            gammaMinus0[l][k] = std::exp(d - e[k]);
            gammaPlus0[k][l] = std::exp(e[l]);
            gammaPlus0[l][k] = std::exp(e[k]);
            gammaMinusPlus[k][l] = std::exp((d + e[k]) - e[l]);
            gammaMinusPlus[l][k] = std::exp((d + e[l]) - e[k]);
            gammaRecMinus[k][l] = std::exp((((d + d) + rMinus) - e[k]) - e[l]);
            gammaRecMinus[l][k] = gammaRecMinus[k][l];
            gammaRecPlus[k][l] = std::exp(e[l] + (rPlus + e[k]));
            gammaRecPlus[l][k] = gammaRecPlus[k][l];
            gamma[k][l] = gammaMinus0[k][l] + 1 + gammaMinus0[l][k] + gammaPlus0[k][l] +
                          gammaPlus0[l][k] + gammaMinusPlus[k][l] + gammaMinusPlus[l][k] +
                          gammaRecMinus[k][l] + gammaRecPlus[k][l];
            gamma[l][k] = gamma[k][l];
            // An overflowed weight leaves no defined probability to draw from.
            if (!std::isfinite(gamma[k][l]))
                rejectFittedModelFile(modelFilename,
                                "the dyad-state weights of the classes " + std::to_string(l) +
                                    " and " + std::to_string(k) +
                                    " overflow: the parameters on lines 4 to 7 are too large "
                                    "in absolute value");
        }
    }

    releaseDyadProbs();
    dyadProbs.assign(K, std::vector<double*>(K, nullptr));
    for (uint32_t k = 0; k < K; ++k) {
        for (uint32_t l = 0; l < K; ++l) {
            const double g = gamma[k][l];
            double* probs = new double[9];
            probs[0] = gammaMinus0[k][l] / g;
            probs[1] = gammaMinus0[l][k] / g;
            probs[2] = gammaPlus0[k][l] / g;
            probs[3] = gammaPlus0[l][k] / g;
            probs[4] = gammaMinusPlus[k][l] / g;
            probs[5] = gammaMinusPlus[l][k] / g;
            probs[6] = gammaRecMinus[k][l] / g;
            probs[7] = gammaRecPlus[k][l] / g;
            probs[8] = 1 / g;
            dyadProbs[k][l] = probs;
        }
    }
}

double ExcessTrustParametricBoostrapSampler::computeExpectedTies() const {
    long double perDyad = 0;
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        long double row = 0;
        for (uint32_t l = 0; l < numOfClasses; ++l) {
            const double* p = dyadProbs[k][l];
            const long double ties =
                (static_cast<long double>(p[0]) + p[1] + p[2] + p[3]) +
                2 * (static_cast<long double>(p[4]) + p[5] + p[6] + p[7]);
            row += alpha[l] * ties;
        }
        perDyad += alpha[k] * row;
    }
    const long double n = numOfVertices;
    return static_cast<double>(n * (n - 1) / 2 * perDyad);
}

void ExcessTrustParametricBoostrapSampler::refuseBeyondMemory(const char* modelFilename,
                                                              double ties) const {
    const BootstrapMemoryNeed need =
        bootstrapMemoryNeed(numOfVertices, numOfClasses, ties < 0 ? 0 : ties);
    const MemoryLimit available = usableMemory();
    if (available.bytes <= 0 || need.total() <= available.bytes) return;
    std::ostringstream what;
    what.precision(3);
    what << "N = " << numOfVertices << " vertices, K = " << numOfClasses << " classes";
    if (ties >= 0) what << " and about " << ties << " ties per sample";
    std::cerr << "The fitted model file " << modelFilename << " cannot be bootstrapped here: "
              << what.str() << " need at least " << describeBytes(need.total())
              << " of memory (class tables " << describeBytes(need.tableBytes)
              << ", drawing a sample " << describeBytes(need.drawingBytes) << ", refitting it "
              << describeBytes(need.refitBytes) << "), but " << describeBytes(available.bytes)
              << " are available (" << available.source << "); no sample is drawn"
              << std::endl;
    throw UnusableInput(EXIT_BAD_INPUT);
}

void ExcessTrustParametricBoostrapSampler::printModel2File(std::ofstream& modelFile) {
    for (uint32_t k = 0; k < numOfClasses; ++k) modelFile << alpha[k] << "\t";
    modelFile << "\n";
    for (uint32_t k = 0; k < numOfClasses; ++k) modelFile << excessTrustTheta[k] << "\t";
    modelFile << "\n";
    modelFile << negDenTheta << "\n";
    modelFile << negRecTheta << "\n";
    modelFile << posRecTheta << "\n";
}

void ExcessTrustParametricBoostrapSampler::generateSample(EdgeList& Y, UnsignedIntVector& Z) {
    const uint32_t N = numOfVertices;
    const int K = static_cast<int>(numOfClasses);
    std::vector<double> classProbs(alpha.begin(), alpha.end());
    std::vector<int> classCounts(numOfClasses, 0);
    std::vector<int> stateCounts(9, 0);

    // The order of draws is part of the output: N class draws, then one state
    // draw per dyad in the order (1,0), (2,0), (2,1), (3,0), ...
    Z.assign(N, 0);
    for (uint32_t i = 0; i < N; ++i) {
        rmultinom(1, classProbs.data(), K, classCounts.data());
        // With one trial the draw puts its count on exactly one class; the
        // last class is where the draw leaves any remainder.
        uint32_t drawn = numOfClasses - 1;
        for (uint32_t k = 0; k < numOfClasses; ++k)
            if (classCounts[k] != 0) {
                drawn = k;
                break;
            }
        Z[i] = drawn;
    }

    Y.clear();
    for (uint32_t i = 0; i < N; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            rmultinom(1, dyadProbs[Z[i]][Z[j]], 9, stateCounts.data());
            int state = 9;
            for (int s = 0; s < 9; ++s)
                if (stateCounts[s] != 0) {
                    state = s;
                    break;
                }
            if (state > 8) {
                console() << "ERROR!!! Undefined dyad value!" << std::endl;
                continue;
            }
            // The tie from i to j is appended before the tie from j to i.
            if (TIE_FIRST_TO_SECOND[state] != 0)
                Y.push_back(Edge{i, j, TIE_FIRST_TO_SECOND[state]});
            if (TIE_SECOND_TO_FIRST[state] != 0)
                Y.push_back(Edge{j, i, TIE_SECOND_TO_FIRST[state]});
        }
    }
}

void ExcessTrustParametricBoostrapSampler::initializeModelParameters() {
    BootstrapNRMMExcessTrustModel* target = model;
    if (target == nullptr || target->excessTrustTheta.size() < numOfClasses) {
        console() << "ExcessTrustParametricBoostrapSampler::initializeModelParameters: the model "
                     "is not configured for "
                  << numOfClasses << " classes" << std::endl;
        return;
    }
    for (uint32_t k = 0; k < numOfClasses; ++k) target->excessTrustTheta[k] = excessTrustTheta[k];
    target->negDenTheta = negDenTheta;
    target->negRecTheta = negRecTheta;
    target->posRecTheta = posRecTheta;
}

void ExcessTrustParametricBoostrapSampler::moreInitialization() {}

}  // namespace korvane
