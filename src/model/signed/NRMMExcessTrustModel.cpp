#include "model/signed/NRMMExcessTrustModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "math/ludcmp.h"
#include "format/DyadStates.h"
#include "model/signed/NewtonObjectiveBatch.h"
#include "model/signed/PairSumLanes.h"
#include "run/Console.h"
#include "run/Tuning.h"
#include "run/WorkerPool.h"

namespace korvane {

namespace {

DoubleMatrix squareTable(uint32_t K) {
    return DoubleMatrix(K, DoubleVector(K, 0.0));
}

// Where the pass over tau of cacheTauSums puts its results: the
// contiguous copy (N * K), the K weighted-degree sums and the K * K expected
// pair counts ([k * K + l]), all of them zero on entry.
struct TauSumsOut {
    double* flat;
    double* weighted;
    double* counts;
};

// One pass over the rows of tau, which may lie scattered over the heap: it
// makes the contiguous copy that the objective's passes read, and advances
// side by side the K weighted-degree sums and the K*K expected pair counts.
// Each sum sees exactly the additions of computeWeightedDegrees or
// computeAlphaProduct, in the same order. With the class count fixed at
// compile time (KC > 0) the sums are kept in locals, where the compiler can
// hold them in registers; KC = 0 reads it at run time.
template <uint32_t KC>
void tauSumsPass(const DoubleMatrix& tau, const DoubleVector& degrees, uint32_t N,
                 uint32_t runtimeK, const TauSumsOut& out) {
    const uint32_t K = KC > 0 ? KC : runtimeK;
    double localSums[KC > 0 ? KC * (KC + 2) : 1] = {};
    std::vector<double> runtimeSums(KC > 0 ? 0 : static_cast<size_t>(K) * (K + 2), 0.0);
    double* weighted = KC > 0 ? localSums : runtimeSums.data();
    double* carry = weighted + K;
    double* counts = carry + K;  // [k * K + l]
    for (uint32_t i = 0; i < N; ++i) {
        double* row = out.flat + static_cast<size_t>(i) * K;
        const double* source = tau[i].data();
        for (uint32_t c = 0; c < K; ++c) row[c] = source[c];
        const double degree = degrees[i];
        for (uint32_t c = 0; c < K; ++c) weighted[c] += degree * row[c];
        if (i == 0) continue;
        const double* earlier = row - K;
        for (uint32_t l = 0; l < K; ++l) carry[l] += earlier[l];
        for (uint32_t k = 0; k < K; ++k)
            for (uint32_t l = 0; l < K; ++l) counts[k * K + l] += row[k] * carry[l];
    }
    for (uint32_t c = 0; c < K; ++c) out.weighted[c] = weighted[c];
    for (uint32_t c = 0; c < K * K; ++c) out.counts[c] = counts[c];
}

}  // namespace

NRMMExcessTrustModel::NRMMExcessTrustModel()
    : numStats(kNumDyadStatistics), numDyads(kNumDyadStates), numParams(3), tauSumsCached(false) {}

size_t NRMMExcessTrustModel::workingSetBytes(uint32_t vertices, uint32_t classes) {
    // Per vertex: tau and the previous tau, each a row of K doubles plus the
    // row's own bookkeeping, and the contiguous copy of tau; besides, the
    // scratch storage of the bound's pairwise sum and of the step search.
    const size_t K = classes;
    const size_t perVertex = 2 * (K * sizeof(double) + 48) + K * sizeof(double);
    return static_cast<size_t>(vertices) * perVertex + pairSumScratchBytes(vertices, classes, 1) +
           pairSumScratchBytes(vertices, classes, pairSumLanes(vertices, classes)) + (1 << 20);
}

NRMMExcessTrustModel::~NRMMExcessTrustModel() {}

void NRMMExcessTrustModel::setNumOfClasses(int _numOfClasses) {
    numOfClasses = static_cast<uint32_t>(_numOfClasses);
    const int K = static_cast<int>(numOfClasses);
    numParams = K + 3;
    dyadProbs.assign(numOfClasses, std::vector<DyadStateProbabilities>(numOfClasses));
    // The three network parameters act on the last three statistics; the
    // rows of the two classes of a dyad are set per class pair.
    A_t.create(numParams, numStats);
    A_t.set(0);
    A_t[K][kNegativeTies] = 1;
    A_t[K + 1][kNegativeBothWays] = 1;
    A_t[K + 2][kPositiveBothWays] = 1;
    statDyadTest.create(numStats, numDyads);
    for (int s = 0; s < numStats; ++s)
        for (int d = 0; d < numDyads; ++d) statDyadTest[s][d] = dyadStatistic(s, d);
}

void NRMMExcessTrustModel::runModelEstimationMStep(int emIter) {
    console() << "NRMMExcessTrustModel::runModelEstimationMStep at " << emIter << std::endl;
    prevAlpha.swap(alpha);
    sumDoubleMatrixOverRows(tau, alpha);
    for (double& share : alpha) share = share / numOfVertices;
    normalizeVector(alpha, minAlpha);

    DoubleVector params(numParams, 0.0);
    copyThetas2Params(params);
    runNewtonRaphson(params, 100, 1e-20, 1e-10);

    prev_excessTrustTheta.swap(excessTrustTheta);
    prev_negDenTheta = negDenTheta;
    prev_negRecTheta = negRecTheta;
    prev_posRecTheta = posRecTheta;
    copyParams2Thetas(params);
    updateKappa();
}

void NRMMExcessTrustModel::copyThetas2Params(DoubleVector& params) {
    const uint32_t K = numOfClasses;
    for (uint32_t k = 0; k < K; ++k) params[k] = excessTrustTheta[k];
    params[K] = negDenTheta;
    params[K + 1] = negRecTheta;
    params[K + 2] = posRecTheta;
}

void NRMMExcessTrustModel::copyParams2Thetas(const DoubleVector& params) {
    copyParams2Thetas(params, excessTrustTheta, negDenTheta, negRecTheta, posRecTheta);
}

void NRMMExcessTrustModel::copyParams2Thetas(const DoubleVector& params, DoubleVector& theta,
                                             double& negDen, double& negRec, double& posRec) {
    const uint32_t K = numOfClasses;
    for (uint32_t k = 0; k < K; ++k) theta[k] = params[k];
    negDen = params[K];
    negRec = params[K + 1];
    posRec = params[K + 2];
}

bool NRMMExcessTrustModel::runNewtonRaphson(DoubleVector& params, int maxSteps,
                                            double relLLHTolerance, double scoreTolerance) {
    cacheTauSums();
    Matrix lookAheadCurvature(numParams, numParams);
    std::vector<int> lookAheadOrder(static_cast<size_t>(numParams));
    NewtonObjectiveBatch::Objective objective;
    objective.evaluate = [this](const DoubleVector* points, int count, double* values,
                                PairSumLaneScratch& scratch) {
        evaluateLogLLHs(points, count, values, scratch);
    };
    objective.lookAhead = [&](const DoubleVector& point, Vec& score, Vec& direction) {
        getScoreNegHessian(point, score, lookAheadCurvature);
        if (ludcmp(lookAheadCurvature, lookAheadOrder.data(), false) == 0) return false;
        solvlu(lookAheadCurvature, score, direction, lookAheadOrder.data());
        return true;
    };
    // The objective at the start is formed by the first step, in the same
    // pass as its first trial steps.
    NewtonObjectiveBatch batch(objective, pairSumLanes(numOfVertices, numOfClasses),
                               static_cast<size_t>(numOfVertices) * numOfClasses, threadShare,
                               spareThreads, laneScratch);
    Vec u(numParams);
    Vec dir(numParams);
    Matrix I(numParams, numParams);
    std::vector<int> ipvt(static_cast<size_t>(numParams));
    DoubleVector newParams(params.size());
    bool decomposed = true;
    newtonEnding = NewtonEnding::Solved;
    for (int k = 0; k < maxSteps; ++k) {
        if (!batch.takeLookAhead(u, dir)) {
            getScoreNegHessian(params, u, I);
            if (ludcmp(I, ipvt.data()) == 0) {
                // No Newton direction exists here; one degenerate start must
                // not end a process that holds other results, so the
                // iteration stops at the last accepted point.
                decomposed = false;
                newtonEnding = NewtonEnding::Singular;
                break;
            }
            solvlu(I, u, dir, ipvt.data());
        }
        double newLogLLH = 0;
        if (!batch.step(params, u, dir, maxSteps - k - 1, scoreTolerance, newParams, newLogLLH)) {
            console() << "NRMMExcessTrustModel::runNewtonRaphson: no step along the Newton "
                         "direction gives a comparable objective; keeping the last accepted "
                         "point"
                      << std::endl;
            newtonEnding = NewtonEnding::NoStep;
            break;
        }
        params = newParams;

        const double maxError = largestMagnitude(u);
        const double currentLogLLH = batch.current();
        const double relLogLLHImprovement = std::fabs((currentLogLLH - newLogLLH) / currentLogLLH);
        batch.setCurrent(newLogLLH);
        if (scoreTolerance > maxError) break;
        if (relLLHTolerance > relLogLLHImprovement) break;
    }
    tauSumsCached = false;
    // The helper threads' storage is given back: between M-steps a fit keeps
    // only its own, so that fits side by side stay within their share of
    // the memory.
    if (laneScratch.size() > 1) laneScratch.resize(1);
    return decomposed;
}

void NRMMExcessTrustModel::cacheTauSums() {
    const uint32_t K = numOfClasses;
    cachedFlatTau.resize(static_cast<size_t>(numOfVertices) * K);
    cachedWeightedDegrees.assign(K, 0.0);
    std::vector<double> counts(static_cast<size_t>(K) * K, 0.0);  // [k * K + l]
    const TauSumsOut out{cachedFlatTau.data(), cachedWeightedDegrees.data(), counts.data()};
    switch (K) {
        case 1:
            tauSumsPass<1>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 2:
            tauSumsPass<2>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 3:
            tauSumsPass<3>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 4:
            tauSumsPass<4>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 5:
            tauSumsPass<5>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 6:
            tauSumsPass<6>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 7:
            tauSumsPass<7>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        case 8:
            tauSumsPass<8>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
        default:
            tauSumsPass<0>(tau, excessTrustDegrees, numOfVertices, K, out);
            break;
    }
    cachedAlphaProducts.assign(K, DoubleVector(K, 0.0));
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l)
            cachedAlphaProducts[k][l] = counts[static_cast<size_t>(k) * K + l];
    tauSumsCached = true;
}

void NRMMExcessTrustModel::computeKappa(const DoubleVector& theta, const DyadParameters& network,
                                        DoubleMatrix& kappaTable) const {
    forEachClassPairWeights(theta.data(), numOfClasses, network,
                            [&](uint32_t k, uint32_t l, const double*, double sum) {
                                kappaTable[k][l] = std::log(sum);
                            });
}

void NRMMExcessTrustModel::computeDyadProbs(const DoubleVector& theta,
                                            const DyadParameters& network) {
    forEachClassPairWeights(theta.data(), numOfClasses, network,
                            [&](uint32_t k, uint32_t l, const double* weights, double sum) {
                                DyadStateProbabilities& probs = dyadProbs[k][l];
                                for (int s = 0; s < kNumDyadStates; ++s)
                                    probs[s] = weights[s] / sum;
                            });
}

void NRMMExcessTrustModel::computeStatMean(Vec& statMean, unsigned k, unsigned l) {
    const DyadStateProbabilities& p = dyadProbs[k][l];
    for (int s = 0; s < numStats; ++s) {
        double sum = 0;
        for (int d = 0; d < numDyads; ++d) sum += statDyadTest[s][d] * p[d];
        statMean[s] = sum;
    }
}

void NRMMExcessTrustModel::computeStatCov(Matrix& statCov, unsigned k, unsigned l) {
    const DyadStateProbabilities& p = dyadProbs[k][l];
    for (int s = 0; s < numStats; ++s)
        for (int t = 0; t < numStats; ++t) {
            double sum = 0;
            for (int d = 0; d < numDyads; ++d)
                sum += statDyadTest[s][d] * statDyadTest[t][d] * p[d];
            statCov[s][t] = sum;
        }
}

double NRMMExcessTrustModel::computeAlphaProduct(unsigned k, unsigned l) {
    // Expected number of vertex pairs whose later vertex is in class k and
    // whose earlier vertex is in class l.
    double carryTerm = 0;
    double alphaTerm = 0;
    for (uint32_t i = 1; i < numOfVertices; ++i) {
        carryTerm += tau[i - 1][l];
        alphaTerm += tau[i][k] * carryTerm;
    }
    return alphaTerm;
}

double NRMMExcessTrustModel::getLogLLH(const DoubleVector& params) {
    if (laneScratch.empty()) laneScratch.resize(1);
    double value = 0;
    evaluateLogLLHs(&params, 1, &value, laneScratch[0]);
    return value;
}

void NRMMExcessTrustModel::evaluateLogLLHs(const DoubleVector* points, int count, double* values,
                                           PairSumLaneScratch& scratch) {
    const uint32_t K = numOfClasses;
    struct Candidate {
        DoubleVector theta;
        double negDen = 0, negRec = 0, posRec = 0;
        DoubleMatrix kappa;
    };
    std::vector<Candidate> candidates(static_cast<size_t>(count));
    const DoubleMatrix* deltas[kMaxPairSumLanes] = {};
    const double* thetas[kMaxPairSumLanes] = {};
    for (int c = 0; c < count; ++c) {
        Candidate& candidate = candidates[static_cast<size_t>(c)];
        candidate.theta.assign(K, 0.0);
        copyParams2Thetas(points[c], candidate.theta, candidate.negDen, candidate.negRec,
                          candidate.posRec);
        candidate.kappa = squareTable(K);
        computeKappa(candidate.theta, {candidate.negDen, candidate.negRec, candidate.posRec},
                     candidate.kappa);
        if (c < kMaxPairSumLanes) {
            deltas[c] = &candidate.kappa;
            thetas[c] = candidate.theta.data();
        }
    }
    // The degree term and the pairwise term come from one pass over tau;
    // several candidates share it when lanes are at hand.
    std::vector<double> carryOver(static_cast<size_t>(count), 0.0);
    std::vector<double> degreeTerm(static_cast<size_t>(count), 0.0);
    const int lanes = pairSumLanes(numOfVertices, K);
    if (tauSumsCached && count > 1 && count <= lanes) {
        carryOverSumLanes(cachedFlatTau.data(), numOfVertices, K, lanes, count, deltas, thetas,
                          excessTrustDegrees.data(), carryOver.data(), degreeTerm.data(), scratch);
    } else {
        for (int c = 0; c < count; ++c) {
            const Candidate& candidate = candidates[static_cast<size_t>(c)];
            const size_t at = static_cast<size_t>(c);
            carryOver[at] =
                tauSumsCached
                    ? carryOverSum(cachedFlatTau.data(), numOfVertices, K, candidate.kappa,
                                   excessTrustDegrees.data(), candidate.theta.data(),
                                   &degreeTerm[at], scratch.single)
                    : carryOverSum(tau, numOfVertices, K, candidate.kappa,
                                   excessTrustDegrees.data(), candidate.theta.data(),
                                   &degreeTerm[at], scratch.single);
        }
    }
    for (int c = 0; c < count; ++c) {
        const Candidate& candidate = candidates[static_cast<size_t>(c)];
        double llh = degreeTerm[static_cast<size_t>(c)];
        llh += candidate.negDen * negDensity;
        llh += candidate.negRec * negReciprocity;
        llh += candidate.posRec * posReciprocity;
        llh -= carryOver[static_cast<size_t>(c)];
        values[c] = llh;
    }
}

void NRMMExcessTrustModel::getScoreNegHessian(const DoubleVector& params, Vec& u, Matrix& I) {
    const uint32_t K = numOfClasses;
    DoubleVector theta(K, 0.0);
    double negDen = 0, negRec = 0, posRec = 0;
    copyParams2Thetas(params, theta, negDen, negRec, posRec);
    computeDyadProbs(theta, {negDen, negRec, posRec});

    u.set(0);
    I.set(0);
    for (uint32_t c = 0; c < K; ++c)
        u[c] = tauSumsCached ? cachedWeightedDegrees[c]
                             : computeWeightedDegrees(c, excessTrustDegrees);
    u[K] = negDensity;
    u[K + 1] = negReciprocity;
    u[K + 2] = posReciprocity;

    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l) {
            A_t[k][kTrustReceivedByA] = 1;
            A_t[l][kTrustReceivedByB] = 1;
            Vec statMean(numStats);
            Matrix statCov(numStats, numStats);
            computeStatMean(statMean, k, l);
            computeStatCov(statCov, k, l);
            const double alphaKL =
                tauSumsCached ? cachedAlphaProducts[k][l] : computeAlphaProduct(k, l);
            u = u - A_t * (statMean * alphaKL);
            I.addScaledMatrix(A_t * (statCov * A_t.transpose()), alphaKL);
            A_t[k][kTrustReceivedByA] = 0;
            A_t[l][kTrustReceivedByB] = 0;
        }
}

}  // namespace korvane
