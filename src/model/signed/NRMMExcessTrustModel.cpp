#include "model/signed/NRMMExcessTrustModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "math/ludcmp.h"
#include "model/signed/PairSumLanes.h"
#include "util/Console.h"
#include "util/Tuning.h"
#include "util/WorkerPool.h"

namespace korvane {

namespace {

// Statistics of the nine dyad states (a->b, b->a) in the order
// (-,0) (0,-) (+,0) (0,+) (-,+) (+,-) (-,-) (+,+) (0,0): trust received by a,
// trust received by b, number of negative ties, negative both ways, positive
// both ways.
const int kDyadStatistics[5][9] = {
    {0, -1, 0, 1, 1, -1, -1, 1, 0},  {-1, 0, 1, 0, -1, 1, -1, 1, 0},
    {1, 1, 0, 0, 1, 1, 2, 0, 0},     {0, 0, 0, 0, 0, 0, 1, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 1, 0},
};

// Past about 1075 halvings a finite step is exactly zero; more halvings can
// only mean that no trial point gives a comparable objective (a direction or
// a start objective that is not a number).
const int kMaxStepHalvings = 1100;

DoubleMatrix squareTable(uint32_t K) { return DoubleMatrix(K, DoubleVector(K, 0.0)); }

// The convergence measure of a score: its largest magnitude, the first of
// equal ones replaced by a later one.
double largestMagnitude(const Vec& score) {
    double largest = std::fabs(score[0]);
    for (int h = 1; h < score.length(); ++h)
        if (std::fabs(score[h]) >= largest) largest = std::fabs(score[h]);
    return largest;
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

// Whether a trial objective may be taken: a number, not below the current one.
bool acceptableStep(double currentLogLLH, double value) {
    return !(std::isnan(value) || currentLogLLH > value);
}

// The trial point params + stepLength * dir, formed as dir * stepLength + params.
void trialPoint(const DoubleVector& params, const Vec& dir, double stepLength,
                DoubleVector& point) {
    const size_t n = params.size();
    point.resize(n);
    for (size_t h = 0; h < n; ++h) point[h] = dir[static_cast<int>(h)] * stepLength + params[h];
}

}  // namespace

NRMMExcessTrustModel::NRMMExcessTrustModel()
    : numStats(5), numDyads(9), numParams(3), tauSumsCached(false) {}

size_t NRMMExcessTrustModel::workingSetBytes(uint32_t vertices, uint32_t classes) {
    // Per vertex: tau and the previous tau, each a row of K doubles plus the
    // row's own bookkeeping, and the contiguous copy of tau; besides, the
    // scratch storage of the bound's pairwise sum and of the step search.
    const size_t K = classes;
    const size_t perVertex = 2 * (K * sizeof(double) + 48) + K * sizeof(double);
    return static_cast<size_t>(vertices) * perVertex + pairSumScratchBytes(vertices, classes, 1) +
           pairSumScratchBytes(vertices, classes, pairSumLanes(vertices, classes)) + (1 << 20);
}

NRMMExcessTrustModel::~NRMMExcessTrustModel() { releaseDyadProbs(); }

void NRMMExcessTrustModel::releaseDyadProbs() {
    for (auto& row : dyadProbs)
        for (double*& probs : row) {
            delete[] probs;
            probs = nullptr;
        }
    dyadProbs.clear();
}

void NRMMExcessTrustModel::setNumOfClasses(int _numOfClasses) {
    numOfClasses = static_cast<uint32_t>(_numOfClasses);
    numDyads = 9;
    numStats = 5;
    const int K = static_cast<int>(numOfClasses);
    numParams = K + 3;
    releaseDyadProbs();
    dyadProbs.assign(numOfClasses, std::vector<double*>(numOfClasses, nullptr));
    for (auto& row : dyadProbs)
        for (double*& probs : row) probs = new double[numDyads];
    A_t.create(numParams, numStats);
    A_t.set(0);
    for (int m = 0; m < 3; ++m) A_t[K + m][m + 2] = 1;
    statDyadTest.create(numStats, numDyads);
    statDyadTest.set(0);
    for (int s = 0; s < numStats; ++s)
        for (int d = 0; d < numDyads; ++d) statDyadTest[s][d] = kDyadStatistics[s][d];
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

void NRMMExcessTrustModel::copyParams2Thetas(const DoubleVector& params,
                                             DoubleVector& theta, double& negDen,
                                             double& negRec, double& posRec) {
    const uint32_t K = numOfClasses;
    for (uint32_t k = 0; k < K; ++k) theta[k] = params[k];
    negDen = params[K];
    negRec = params[K + 1];
    posRec = params[K + 2];
}

bool NRMMExcessTrustModel::runNewtonRaphson(DoubleVector& params, int maxSteps,
                                            double relLLHTolerance, double scoreTolerance) {
    cacheTauSums();
    // The objective at the start is formed by the first step search, in the
    // same pass as its first trial steps.
    double currentLogLLH = 0;
    bool startKnown = false;
    Vec u(numParams);
    Vec dir(numParams);
    Matrix I(numParams, numParams);
    int* ipvt = ivector(numParams);
    DoubleVector newParams(params.size());
    bool decomposed = true;
    auto acceptable = [&](double value) { return acceptableStep(currentLogLLH, value); };
    // While iterations take their full Newton step, the full steps of the
    // next few iterations are evaluated in the same pass (prepareFullSteps);
    // they serve as long as every step before them is taken in full.
    const int lanes = tauSumsCached ? pairSumLanes(numOfVertices, numOfClasses) : 1;
    std::vector<PreparedStep> prepared;
    size_t nextPrepared = 0;
    bool fullStepTaken = true;
    for (int k = 0; k < maxSteps; ++k) {
        double newLogLLH = 0;
        int halvings = 0;
        if (nextPrepared < prepared.size()) {
            const PreparedStep& step = prepared[nextPrepared++];
            u = step.score;
            dir = step.direction;
            if (acceptable(step.fullStepLogLLH)) {
                newParams = step.fullStep;
                newLogLLH = step.fullStepLogLLH;
            } else {
                halvings = searchStep(params, dir, currentLogLLH, true, 1, newParams, newLogLLH);
            }
        } else {
            getScoreNegHessian(params, u, I);
            if (ludcmp(I, ipvt) == 0) {
                // No Newton direction exists here; one degenerate start must
                // not end a process that holds other results, so the
                // iteration stops at the last accepted point.
                decomposed = false;
                break;
            }
            solvlu(I, u, dir, ipvt);
            if (lanes > 1 && fullStepTaken && !(scoreTolerance > largestMagnitude(u))) {
                prepared.clear();
                nextPrepared = 0;
                const int slots = startKnown ? lanes : lanes - 1;
                newLogLLH = prepareFullSteps(params, u, dir, slots, maxSteps - k - 1,
                                             scoreTolerance, currentLogLLH, startKnown,
                                             newParams, prepared);
                startKnown = true;
                if (!acceptable(newLogLLH))
                    halvings =
                        searchStep(params, dir, currentLogLLH, true, 1, newParams, newLogLLH);
            } else {
                halvings =
                    searchStep(params, dir, currentLogLLH, startKnown, 0, newParams, newLogLLH);
            }
        }
        startKnown = true;
        if (halvings > kMaxStepHalvings) {
            console() << "NRMMExcessTrustModel::runNewtonRaphson: no step along the Newton "
                         "direction gives a comparable objective; keeping the last accepted "
                         "point"
                      << std::endl;
            break;
        }
        fullStepTaken = halvings == 0;
        if (!fullStepTaken) {
            // The prepared steps started from the full step, not taken.
            prepared.clear();
            nextPrepared = 0;
        }
        params = newParams;

        const double maxError = largestMagnitude(u);
        const double relLogLLHImprovement =
            std::fabs((currentLogLLH - newLogLLH) / currentLogLLH);
        currentLogLLH = newLogLLH;
        if (scoreTolerance > maxError) break;
        if (relLLHTolerance > relLogLLHImprovement) break;
    }
    delete[] ipvt;
    tauSumsCached = false;
    // The helper threads' storage is given back: between M-steps a fit keeps
    // only its own, so that fits side by side stay within their share of
    // the memory.
    if (laneScratch.size() > 1) laneScratch.resize(1);
    return decomposed;
}

int NRMMExcessTrustModel::searchStep(const DoubleVector& params, const Vec& dir,
                                     double& currentLogLLH, bool startKnown, int firstHalving,
                                     DoubleVector& newParams, double& newLogLLH) {
    auto acceptable = [&](double value) { return acceptableStep(currentLogLLH, value); };

    const int lanes = tauSumsCached ? pairSumLanes(numOfVertices, numOfClasses) : 1;
    const bool large =
        static_cast<size_t>(numOfVertices) * numOfClasses >= tuning::kSpeculationSize;
    const ThreadShare::Grant grant = innerThreads(large ? tuning::kStepSearchThreads : 1);
    const int threads = grant.threads();
    if (lanes == 1 && threads == 1) {
        if (!startKnown) currentLogLLH = getLogLLH(params);
        double stepLength = 1;
        for (int h = 0; h < firstHalving; ++h) stepLength = stepLength / 2.0;
        trialPoint(params, dir, stepLength, newParams);
        newLogLLH = getLogLLH(newParams);
        int halvings = firstHalving;
        while (!acceptable(newLogLLH)) {
            if (++halvings > kMaxStepHalvings) break;
            stepLength = stepLength / 2.0;
            trialPoint(params, dir, stepLength, newParams);
            newLogLLH = getLogLLH(newParams);
        }
        return halvings;
    }

    // The steps 1, 1/2, 1/4, ... are tried in that order and the first
    // acceptable one is taken. Their objectives do not depend on each other,
    // so a round evaluates several at once: a few in the lanes of one pass,
    // and, with spare threads, one such pass per thread; the first round also
    // evaluates the start when its objective is not known yet. The step
    // taken, and every value, are those of trying the steps one after the
    // other.
    const int perRound = lanes * threads;
    if (laneScratch.size() < static_cast<size_t>(threads))
        laneScratch.resize(static_cast<size_t>(threads));
    std::vector<DoubleVector> points(static_cast<size_t>(perRound));
    std::vector<double> values(static_cast<size_t>(perRound));
    // stepLength is that of the step before the next one to try, which is
    // halved first unless it is the full step.
    double stepLength = 1;
    for (int h = 1; h < firstHalving; ++h) stepLength = stepLength / 2.0;
    int nextStep = firstHalving;  // halvings of the next step to try
    bool needStart = !startKnown;
    while (nextStep <= kMaxStepHalvings) {
        const int firstStep = nextStep;
        int count = 0;
        if (needStart) points[static_cast<size_t>(count++)] = params;
        const int stepsFrom = count;
        for (; count < perRound && nextStep <= kMaxStepHalvings; ++count, ++nextStep) {
            if (nextStep > 0) stepLength = stepLength / 2.0;
            trialPoint(params, dir, stepLength, points[static_cast<size_t>(count)]);
        }
        auto evaluateShare = [&](int thread) {
            const int begin = thread * lanes;
            const int share = std::min(lanes, count - begin);
            if (share > 0)
                evaluateLogLLHs(&points[static_cast<size_t>(begin)], share,
                                &values[static_cast<size_t>(begin)],
                                laneScratch[static_cast<size_t>(thread)]);
        };
        runPieces(std::min(threads, (count + lanes - 1) / lanes), evaluateShare);
        if (needStart) {
            currentLogLLH = values[0];
            needStart = false;
        }
        for (int c = stepsFrom; c < count; ++c) {
            if (acceptable(values[static_cast<size_t>(c)])) {
                newParams = points[static_cast<size_t>(c)];
                newLogLLH = values[static_cast<size_t>(c)];
                return firstStep + (c - stepsFrom);
            }
        }
        newParams = points[static_cast<size_t>(count - 1)];
        newLogLLH = values[static_cast<size_t>(count - 1)];
    }
    return kMaxStepHalvings + 1;
}

double NRMMExcessTrustModel::prepareFullSteps(const DoubleVector& params, const Vec& score,
                                              const Vec& direction, int slots, int stepsLeft,
                                              double scoreTolerance, double& currentLogLLH,
                                              bool startKnown, DoubleVector& fullStep,
                                              std::vector<PreparedStep>& prepared) {
    // The points of one pass: the start (unless known), this iteration's
    // full step, then the full step of each next iteration from the full
    // step before it. Each next iteration's score and direction are those
    // that iteration computes when every step before it is taken in full;
    // the chain ends where that iteration would not come (the score test
    // stops after the one before, or no iteration is left) or could not go
    // on (its curvature matrix cannot be decomposed, which the iteration
    // itself then reports).
    std::vector<DoubleVector> points;
    if (!startKnown) points.push_back(params);
    const size_t firstStep = points.size();
    points.emplace_back();
    trialPoint(params, direction, 1, points.back());
    const Vec* previousScore = &score;
    Matrix curvature(numParams, numParams);
    std::vector<int> order(static_cast<size_t>(numParams));
    for (int ahead = 1; ahead < slots && ahead <= stepsLeft; ++ahead) {
        if (scoreTolerance > largestMagnitude(*previousScore)) break;
        PreparedStep step;
        step.score.create(numParams);
        step.direction.create(numParams);
        getScoreNegHessian(points.back(), step.score, curvature);
        if (ludcmp(curvature, order.data(), false) == 0) break;
        solvlu(curvature, step.score, step.direction, order.data());
        points.emplace_back();
        trialPoint(points[points.size() - 2], step.direction, 1, points.back());
        prepared.push_back(std::move(step));
        previousScore = &prepared.back().score;
    }
    if (laneScratch.empty()) laneScratch.resize(1);
    std::vector<double> values(points.size());
    evaluateLogLLHs(points.data(), static_cast<int>(points.size()), values.data(), laneScratch[0]);
    if (!startKnown) currentLogLLH = values[0];
    for (size_t ahead = 0; ahead < prepared.size(); ++ahead) {
        prepared[ahead].fullStep = points[firstStep + 1 + ahead];
        prepared[ahead].fullStepLogLLH = values[firstStep + 1 + ahead];
    }
    fullStep = points[firstStep];
    return values[firstStep];
}

void NRMMExcessTrustModel::cacheTauSums() {
    const uint32_t K = numOfClasses;
    cachedFlatTau.resize(static_cast<size_t>(numOfVertices) * K);
    cachedWeightedDegrees.assign(K, 0.0);
    std::vector<double> counts(static_cast<size_t>(K) * K, 0.0);  // [k * K + l]
    const TauSumsOut out{cachedFlatTau.data(), cachedWeightedDegrees.data(), counts.data()};
    switch (K) {
        case 1: tauSumsPass<1>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 2: tauSumsPass<2>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 3: tauSumsPass<3>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 4: tauSumsPass<4>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 5: tauSumsPass<5>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 6: tauSumsPass<6>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 7: tauSumsPass<7>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        case 8: tauSumsPass<8>(tau, excessTrustDegrees, numOfVertices, K, out); break;
        default: tauSumsPass<0>(tau, excessTrustDegrees, numOfVertices, K, out); break;
    }
    cachedAlphaProducts.assign(K, DoubleVector(K, 0.0));
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l)
            cachedAlphaProducts[k][l] = counts[static_cast<size_t>(k) * K + l];
    tauSumsCached = true;
}

void NRMMExcessTrustModel::computeCachingParameters(
    const DoubleVector& theta, const double& negDen, const double& negRec, const double& posRec,
    DoubleMatrix& gammaMinus0, DoubleMatrix& gammaPlus0, DoubleMatrix& gammaMinusPlus,
    DoubleMatrix& gammaRecMinus, DoubleMatrix& gammaRecPlus, DoubleMatrix& gammaTable,
    DoubleMatrix& kappaTable) {
    const uint32_t K = numOfClasses;
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l) {
            gammaMinus0[k][l] = std::exp(negDen - theta[l]);
            gammaPlus0[k][l] = std::exp(theta[l]);
            gammaMinusPlus[k][l] = std::exp((negDen + theta[k]) - theta[l]);
            gammaRecMinus[k][l] = std::exp((((negDen + negDen) + negRec) - theta[k]) - theta[l]);
            gammaRecPlus[k][l] = std::exp((posRec + theta[k]) + theta[l]);
        }
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l) {
            gammaTable[k][l] = gammaMinus0[k][l] + 1 + gammaMinus0[l][k] + gammaPlus0[k][l] +
                               gammaPlus0[l][k] + gammaMinusPlus[k][l] + gammaMinusPlus[l][k] +
                               gammaRecMinus[k][l] + gammaRecPlus[k][l];
            kappaTable[k][l] = std::log(gammaTable[k][l]);
        }
}

void NRMMExcessTrustModel::computeDyadProbs(const DoubleMatrix& gammaMinus0,
                                            const DoubleMatrix& gammaPlus0,
                                            const DoubleMatrix& gammaMinusPlus,
                                            const DoubleMatrix& gammaRecMinus,
                                            const DoubleMatrix& gammaRecPlus,
                                            const DoubleMatrix& gammaTable) {
    const uint32_t K = numOfClasses;
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l) {
            double* p = dyadProbs[k][l];
            const double g = gammaTable[k][l];
            p[0] = gammaMinus0[k][l] / g;
            p[1] = gammaMinus0[l][k] / g;
            p[2] = gammaPlus0[k][l] / g;
            p[3] = gammaPlus0[l][k] / g;
            p[4] = gammaMinusPlus[k][l] / g;
            p[5] = gammaMinusPlus[l][k] / g;
            p[6] = gammaRecMinus[k][l] / g;
            p[7] = gammaRecPlus[k][l] / g;
            p[8] = 1 / g;
        }
}

void NRMMExcessTrustModel::computeStatMean(Vec& statMean, unsigned k, unsigned l) {
    const double* p = dyadProbs[k][l];
    for (int s = 0; s < numStats; ++s) {
        double sum = 0;
        for (int d = 0; d < numDyads; ++d) sum += statDyadTest[s][d] * p[d];
        statMean[s] = sum;
    }
}

void NRMMExcessTrustModel::computeStatCov(Matrix& statCov, unsigned k, unsigned l) {
    const double* p = dyadProbs[k][l];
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
        DoubleMatrix gM0 = squareTable(K), gP0 = squareTable(K), gMP = squareTable(K),
                     gRM = squareTable(K), gRP = squareTable(K), g = squareTable(K);
        candidate.kappa = squareTable(K);
        computeCachingParameters(candidate.theta, candidate.negDen, candidate.negRec,
                                 candidate.posRec, gM0, gP0, gMP, gRM, gRP, g, candidate.kappa);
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
                          excessTrustDegrees.data(), carryOver.data(), degreeTerm.data(),
                          scratch);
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
    DoubleMatrix gM0 = squareTable(K), gP0 = squareTable(K), gMP = squareTable(K),
                 gRM = squareTable(K), gRP = squareTable(K), g = squareTable(K),
                 kap = squareTable(K);
    computeCachingParameters(theta, negDen, negRec, posRec, gM0, gP0, gMP, gRM, gRP, g, kap);
    computeDyadProbs(gM0, gP0, gMP, gRM, gRP, g);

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
            A_t[k][0] = 1;
            A_t[l][1] = 1;
            Vec statMean(numStats);
            Matrix statCov(numStats, numStats);
            computeStatMean(statMean, k, l);
            computeStatCov(statCov, k, l);
            const double alphaKL =
                tauSumsCached ? cachedAlphaProducts[k][l] : computeAlphaProduct(k, l);
            u = u - A_t * (statMean * alphaKL);
            I.addScaledMatrix(A_t * (statCov * A_t.transpose()), alphaKL);
            A_t[k][0] = 0;
            A_t[l][1] = 0;
        }
}

}  // namespace korvane
