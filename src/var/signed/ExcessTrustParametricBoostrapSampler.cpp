/*
 * Turns a fitted mixture model into a table of dyad-state probabilities per class pair and draws
 * signed networks from it, one dyad at a time. useFittedModel must succeed before any draw: it
 * copies the parameters, refuses models too large to hold, fills dyadProbs, derives the expected
 * tie count from it and then lets subclasses rescale the table and add their own. generateSample
 * and drawSample read the same alpha and dyadProbs but take their randomness from Rmath's
 * generator and from a caller's stream respectively. Refused models end in UnusableInput after a
 * message, while initializeModelParameters hands the parameters on to the refit model.
 */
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
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/MemoryLimit.h"
#include "util/UnusableInput.h"
#include "var/BootstrapMemory.h"
#include "var/signed/FittedModelFile.h"

namespace korvane {

namespace {}  // namespace

ExcessTrustParametricBoostrapSampler::ExcessTrustParametricBoostrapSampler()
    : negDenTheta(0), negRecTheta(0), posRecTheta(0) {}

ExcessTrustParametricBoostrapSampler::~ExcessTrustParametricBoostrapSampler() {}

void ExcessTrustParametricBoostrapSampler::setParameters(const char* modelFilename,
                                                         const char* delim) {
    useFittedModel(readFittedModelFile(modelFilename, delim), modelFilename);
}

// The parameters are copied before they are checked, so after a throw the object holds the refused
// model's sizes without usable tables and must not be drawn from.
void ExcessTrustParametricBoostrapSampler::useFittedModel(const FittedExcessTrustModel& fitted,
                                                          const char* modelFilename) {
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
    fittedModelFileName = modelFilename;
    // The tie count needs dyadProbs, which does not exist yet, so -1 marks it as unknown. This
    // first check exists to stop the K by K tables from being allocated at all.
    refuseBeyondMemory(modelFilename, -1, BootstrapPlan::lightest());
    try {
        computeDyadProbabilities(modelFilename);
        // Must run before normalizeDyadProbs. The block sampler divides the non-empty states by
        // their sum there, which would turn this into ties per non-empty dyad: with 0.02 for one
        // tie and 0.01 for two, a dyad expects 0.04 ties, but 4/3 after the division.
        expectedTies = computeExpectedTies();
        refuseBeyondTieCount(modelFilename, expectedTies);
        refuseBeyondMemory(modelFilename, expectedTies, BootstrapPlan::lightest());
        normalizeDyadProbs();
        // Comes last because the block sampler's override builds its streamed tables from alpha
        // and the already normalised dyadProbs. Running out of memory in an override is reported
        // by the handler below.
        moreInitialization();
    } catch (const std::bad_alloc&) {
        rejectFittedModelFile(modelFilename,
                              "the sampler's tables for N = " + std::to_string(numOfVertices) +
                                  " vertices and K = " + std::to_string(numOfClasses) +
                                  " classes do not fit in memory");
    }
}

void ExcessTrustParametricBoostrapSampler::computeDyadProbabilities(const char* modelFilename) {
    const uint32_t K = numOfClasses;
    const DyadParameters network{negDenTheta, negRecTheta, posRecTheta};
    const DoubleVector& e = excessTrustTheta;

    // An overflowed weight leaves no defined probability to draw from: every
    // pair is checked before the table is made.
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l <= k; ++l) {
            double weights[kNumDyadStates];
            // The finiteness test catches a NaN as well as an infinity. Checking k >= l is enough,
            // since the pair (l, k) has the same weights with the vertices exchanged.
            if (!std::isfinite(formDyadWeights(e[k], e[l], network, weights)))
                rejectFittedModelFile(modelFilename,
                                      "the dyad-state weights of the classes " + std::to_string(l) +
                                          " and " + std::to_string(k) +
                                          " overflow: the parameters on lines 4 to 7 are too large "
                                          "in absolute value");
        }

    dyadProbs.assign(K, std::vector<DyadStateProbabilities>(K));
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l <= k; ++l) {
            DyadStateProbabilities& probs = dyadProbs[k][l];
            formDyadProbabilities(e[k], e[l], network, probs);
            if (l == k) continue;
            // Seen from the other vertex, a state is the one with its two ties swapped. Filling
            // both halves lets the draws index dyadProbs by the classes of i and j in either
            // order, without asking which is larger.
            for (int s = 0; s < kNumDyadStates; ++s)
                dyadProbs[l][k][s] = probs[mirroredDyadState(s)];
        }
}

// Averages the ties of a dyad over both vertices' classes, weighted by alpha, and multiplies by
// the number of dyads. With N = 1000 and 0.04 ties per dyad that is 499500 * 0.04 = 19980. The
// result is a true mean if alpha sums to 1.
double ExcessTrustParametricBoostrapSampler::computeExpectedTies() const {
    long double perDyad = 0;
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        long double row = 0;
        for (uint32_t l = 0; l < numOfClasses; ++l) {
            const DyadStateProbabilities& p = dyadProbs[k][l];
            long double oneTie = 0, twoTies = 0;
            for (int s = 0; s < kNumDyadStates; ++s) {
                if (dyadStateTies(s) == 1) oneTie += static_cast<long double>(p[s]);
                if (dyadStateTies(s) == 2) twoTies += static_cast<long double>(p[s]);
            }
            row += static_cast<long double>(alpha[l]) * (oneTie + 2 * twoTies);
        }
        perDyad += static_cast<long double>(alpha[k]) * row;
    }
    // Widened before multiplying, because N * (N - 1) in 32 bits would overflow from 65537
    // vertices on.
    const long double n = numOfVertices;
    return static_cast<double>(n * (n - 1) / 2 * perDyad);
}

void ExcessTrustParametricBoostrapSampler::refuseBeyondTieCount(const char* modelFilename,
                                                                double ties) const {
    // A network's tie count is 32-bit where it is loaded and refitted: a
    // sample that may hold more (ten standard deviations above the expected
    // count) could not be refitted as drawn, and would take days to write.
    const double most = 4294967295.0;
    // The square root serves as the standard deviation, as for a Poisson count. An expected
    // 4294500000 ties is below the limit but is refused, since ten times its root adds about
    // 655324; 4294000000 still passes.
    if (!(ties + 10 * std::sqrt(ties) >= most)) return;
    std::ostringstream message;
    // Built in a stream of its own so that the three-digit precision does not stay set on
    // std::cerr.
    message.precision(3);
    message << "The fitted model file " << modelFilename
            << " cannot be bootstrapped: N = " << numOfVertices << " vertices, K = " << numOfClasses
            << " classes give about " << ties
            << " ties per sample, more than the 4294967295 ties a network can hold; no "
            << "sample is drawn";
    std::cerr << message.str() << std::endl;
    throw UnusableInput(EXIT_BAD_INPUT);
}

void ExcessTrustParametricBoostrapSampler::refuseConfiguredBeyondMemory() const {
    // Without classes there is no fitted model to measure.
    if (numOfClasses == 0) return;
    refuseBeyondMemory(fittedModelFileName.c_str(), expectedTies,
                       BootstrapPlan{drawsPerSample(), compactRefits()});
}

// A negative tie count means unknown: it enters the estimate as 0 and is left out of the message,
// so the need is then a lower bound.
void ExcessTrustParametricBoostrapSampler::refuseBeyondMemory(const char* modelFilename,
                                                              double ties,
                                                              const BootstrapPlan& plan) const {
    const BootstrapMemoryNeed need =
        bootstrapMemoryNeed(numOfVertices, numOfClasses, ties < 0 ? 0 : ties, plan);
    const MemoryLimit available = usableMemory();
    // A limit of zero or less refuses nothing, and a need exactly equal to the limit passes.
    if (available.bytes <= 0 || need.total() <= available.bytes) return;
    std::ostringstream what;
    what.precision(3);
    what << "N = " << numOfVertices << " vertices, K = " << numOfClasses << " classes";
    if (ties >= 0) what << " and about " << ties << " ties per sample";
    std::cerr << "The fitted model file " << modelFilename
              << " cannot be bootstrapped here: " << what.str() << " need at least "
              << describeBytes(need.total()) << " of memory (class tables "
              << describeBytes(need.tableBytes) << ", drawing a sample "
              << describeBytes(need.drawingBytes) << ", refitting it "
              << describeBytes(need.refitBytes) << "), but " << describeBytes(available.bytes)
              << " are available (" << available.source << "); no sample is drawn" << std::endl;
    throw UnusableInput(EXIT_BAD_INPUT);
}

// Writes one line of class proportions, one of excess-trust parameters, then the three network
// parameters on a line each. N and K are not written, and the digits follow the precision the
// caller has set on the stream.
void ExcessTrustParametricBoostrapSampler::printModel2File(std::ofstream& modelFile) {
    for (uint32_t k = 0; k < numOfClasses; ++k) modelFile << alpha[k] << "\t";
    modelFile << "\n";
    for (uint32_t k = 0; k < numOfClasses; ++k) modelFile << excessTrustTheta[k] << "\t";
    modelFile << "\n";
    modelFile << negDenTheta << "\n";
    modelFile << negRecTheta << "\n";
    modelFile << posRecTheta << "\n";
}

// Draws among the nine states together, the empty one included, so each dyadProbs entry must still
// be a complete distribution. The block sampler, which rescales the non-empty states, overrides
// this method.
void ExcessTrustParametricBoostrapSampler::generateSample(EdgeList& Y, UnsignedIntVector& Z) {
    const uint32_t N = numOfVertices;
    const int K = static_cast<int>(numOfClasses);
    std::vector<double> classProbs(alpha.begin(), alpha.end());
    std::vector<int> classCounts(numOfClasses, 0);
    std::vector<int> stateCounts(kNumDyadStates, 0);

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
            // The class of i comes first in the index, which is what makes tieAToB the tie from i
            // to j below.
            rmultinom(1, dyadProbs[Z[i]][Z[j]].data(), kNumDyadStates, stateCounts.data());
            // One past the last valid state, so it marks a draw that set no count; such a dyad is
            // reported and adds no tie.
            int state = kNumDyadStates;
            for (int s = 0; s < kNumDyadStates; ++s)
                if (stateCounts[s] != 0) {
                    state = s;
                    break;
                }
            if (state >= kNumDyadStates) {
                console() << "ERROR!!! Undefined dyad value!" << std::endl;
                continue;
            }
            // The tie from i to j is appended before the tie from j to i.
            const DyadState& drawn = kDyadStates[state];
            if (drawn.tieAToB != 0) Y.push_back(Edge{i, j, drawn.tieAToB});
            if (drawn.tieBToA != 0) Y.push_back(Edge{j, i, drawn.tieBToA});
        }
    }
}

// Uses one uniform per vertex and one per dyad whatever the outcomes, so N = 4 takes 4 + 6 = 10.
// It writes to its arguments and leaves the sampler's own members unchanged.
void ExcessTrustParametricBoostrapSampler::drawSample(CounterStream& stream, UnsignedIntVector& Z,
                                                      TieSink& ties) {
    const uint32_t N = numOfVertices;
    const uint32_t K = numOfClasses;
    double total = 0;
    for (double a : alpha) total += a;
    Z.assign(N, 0);
    for (uint32_t i = 0; i < N; ++i) {
        // Scaling by the sum of alpha keeps the class shares right when the proportions do not add
        // up to exactly 1. With alpha 0.5, 0.3, 0.2 and u = 0.6, the running sum 0.5 is passed and
        // 0.8 is not, giving class 1. The last class is taken without a comparison, so rounding
        // cannot push k to K.
        const double u = stream.uniform() * total;
        double running = 0;
        uint32_t k = 0;
        while (k + 1 < K && !(u < (running += alpha[k]))) ++k;
        Z[i] = k;
    }
    for (uint32_t i = 0; i < N; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            const DyadStateProbabilities& p = dyadProbs[Z[i]][Z[j]];
            // Not scaled, unlike the class draw: the nine probabilities are taken to sum to 1. If
            // rounding leaves them slightly short, the remainder falls to the last state, the
            // empty one, and adds no tie.
            const double u = stream.uniform();
            double running = 0;
            int state = 0;
            while (state + 1 < kNumDyadStates && !(u < (running += p[state]))) ++state;
            const DyadState& drawn = kDyadStates[state];
            if (drawn.tieAToB != 0) ties.tie(i, j, drawn.tieAToB);
            if (drawn.tieBToA != 0) ties.tie(j, i, drawn.tieBToA);
        }
    }
}

// The refit model must already be sized for at least numOfClasses classes. Otherwise a message is
// printed and the model keeps its values, with no exception to tell the caller. The class
// proportions are not copied here.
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

// Empty because drawing dyad by dyad needs no tables beyond alpha and dyadProbs.
void ExcessTrustParametricBoostrapSampler::moreInitialization() {}

}  // namespace korvane
