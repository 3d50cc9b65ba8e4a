/*
 * Fits class probabilities and parameters with one row of tau per degree group, weighting each
 * group by its vertex count wherever vertices are summed. The two tau steps read rows, write
 * nextRows and swap them; mStep() then gathers the sums of tau, sets alpha, runs Newton iterations
 * on the thetas and network parameters, and refreshes kappa. Two dependencies must hold between
 * calls: logRows follows rows through rowsChanged(), and kappa follows the parameters through
 * updateKappa(). bound() reads both, and reuses the sums of the last M-step while tau is
 * unchanged.
 */
#include "model/signed/GroupedExcessTrustModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "format/Icl.h"
#include "math/ludcmp.h"
#include "model/DegreeModel.h"
#include "format/DyadStates.h"
#include "model/signed/NewtonObjectiveBatch.h"

namespace korvane {

namespace {

// The Newton iterations of one M-step, as many as the engine allows.
constexpr int kMaxNewtonSteps = 100;
// The M-step ends once the gain that a Newton step predicts is below this
// share of the objective: about ten times the rounding of the objective on
// the largest networks, where a smaller gain is lost in it and the step
// search would halve the step a thousand times to find it.
constexpr double kNewtonGainShare = 1e-12;

// [state][statistic] of the nine dyad states, from the shared table.
struct StatisticTable {
    int value[kNumDyadStates][kNumDyadStatistics];
    // The indices swap places here, as dyadStatistic takes the statistic first. State 1, (0, -1),
    // becomes the row {-1, 0, 1, 0, 0}: a receives a negative tie, b receives none, and there is
    // one negative tie.
    constexpr StatisticTable() : value() {
        for (int s = 0; s < kNumDyadStates; ++s)
            for (int t = 0; t < kNumDyadStatistics; ++t) value[s][t] = dyadStatistic(t, s);
    }
};
constexpr StatisticTable kStatistics;

// A point holds the K thetas first, then negDen, negRec and posRec; objective(),
// scoreAndCurvature() and fitThetas() all rely on this layout.
DyadParameters networkPart(const DoubleVector& point, uint32_t K) {
    return DyadParameters{point[K], point[K + 1], point[K + 2]};
}

}  // namespace

// Keeps a reference to the groups, so they must outlive the model. The uniform rows and their
// logarithms are set to match from the start, and with all parameters at 0 the nine state weights
// are 1 each, which makes every kappa log 9.
GroupedExcessTrustModel::GroupedExcessTrustModel(const DegreeGroups& groups,
                                                 const NetworkSignCounts& counts,
                                                 uint32_t numOfClasses, double tauFloor,
                                                 double alphaFloor)
    : degreeGroups(groups),
      network(counts),
      K(numOfClasses),
      D(groups.size()),
      minTau(tauFloor),
      minAlpha(alphaFloor),
      rows(groups.size() * numOfClasses, 1.0 / numOfClasses),
      logRows(groups.size() * numOfClasses, -std::log(static_cast<double>(numOfClasses))),
      nextRows(groups.size() * numOfClasses, 0.0),
      kappa(numOfClasses, DoubleVector(numOfClasses, 0.0)) {
    params.alpha.assign(K, 1.0 / K);
    params.theta.assign(K, 0.0);
    updateKappa();
}

// The rows are taken without normalising, so the caller must supply D * K entries above zero:
// their logarithms are taken here and the E-step divides by them.
void GroupedExcessTrustModel::setState(const DoubleVector& tau, const Parameters& parameters) {
    rows = tau;
    params = parameters;
    rowsChanged();
    updateKappa();
}

// Newton iterations begin at the current thetas, so clearing them makes the result independent of
// any earlier fit. The zero alpha is replaced in mStep() before its logarithm is taken.
GroupedExcessTrustModel::NewtonEnd GroupedExcessTrustModel::start(const DoubleVector& startRows) {
    rows = startRows;
    for (size_t g = 0; g < D; ++g) DegreeModel::normalizeTauRow(&rows[g * K], K, minTau);
    rowsChanged();
    params.alpha.assign(K, 0.0);
    params.theta.assign(K, 0.0);
    params.negDen = params.negRec = params.posRec = 0;
    updateKappa();
    return mStep();
}

void GroupedExcessTrustModel::eStep() {
    // The engine's step (MMExcessTrustModel::runFixedPointEstimationEStep)
    // on one row per group, with the same operations in the same order: a
    // group's row comes out as each of its vertices' rows would.
    const double N = static_cast<double>(degreeGroups.numOfVertices());
    // The class sizes come from alpha here, not from the sums of tau as in coordinateStep(); the
    // two agree only as far as alpha equals the column means of tau.
    DoubleVector expectedSize(K), logAlpha(K);
    for (uint32_t l = 0; l < K; ++l) expectedSize[l] = N * params.alpha[l];
    for (uint32_t k = 0; k < K; ++k) logAlpha[k] = std::log(params.alpha[k]);
    DoubleVector quadratic(K), linear(K);
    DegreeModel::QPRowScratch scratch;
    for (size_t g = 0; g < D; ++g) {
        const double* row = &rows[g * K];
        for (uint32_t k = 0; k < K; ++k) {
            const double* kappaRow = kappa[k].data();
            double term = 0;
            for (uint32_t l = 0; l < K; ++l) term += (expectedSize[l] - row[l]) * kappaRow[l];
            // Dividing by the current entry needs it above zero, which is why every new row is
            // normalised with the minTau floor.
            quadratic[k] = (term / 2 + 1) / row[k];
        }
        const double* logRow = &logRows[g * K];
        for (uint32_t k = 0; k < K; ++k)
            linear[k] = params.theta[k] * degreeGroups.values[g] + ((logAlpha[k] + 1) - logRow[k]);
        // The output goes to a separate buffer because row and logRow must stay the old values of
        // this group until all its coefficients are formed.
        double* out = &nextRows[g * K];
        DegreeModel::solveQPRow(quadratic.data(), linear.data(), out, K, minTau, scratch);
        DegreeModel::normalizeTauRow(out, K, minTau);
    }
    rows.swap(nextRows);
    rowsChanged();
}

void GroupedExcessTrustModel::coordinateStep() {
    // The class sizes of all vertices; a vertex's own row is taken out of
    // them for its pairs with the others.
    DoubleVector sizes(K, 0.0);
    // Formed once from the old rows and not updated inside the loop below, so every group moves
    // against the same state and the order of groups has no effect.
    for (size_t g = 0; g < D; ++g)
        for (uint32_t k = 0; k < K; ++k) sizes[k] += degreeGroups.counts[g] * rows[g * K + k];
    DoubleVector logAlpha(K), exponent(K);
    for (uint32_t k = 0; k < K; ++k) logAlpha[k] = std::log(params.alpha[k]);
    for (size_t g = 0; g < D; ++g) {
        const double* row = &rows[g * K];
        double largest = -HUGE_VAL;
        for (uint32_t k = 0; k < K; ++k) {
            double pairs = 0;
            // One vertex's row is subtracted, not the whole group's share, since the other
            // vertices of the group remain partners. A group of 3 with entry 0.2 adds 0.6 to the
            // size, and 0.4 of it is left for each member's pairs.
            for (uint32_t l = 0; l < K; ++l) pairs += kappa[k][l] * (sizes[l] - row[l]);
            exponent[k] = params.theta[k] * degreeGroups.values[g] + logAlpha[k] - pairs;
            largest = std::max(largest, exponent[k]);
        }
        double* out = &nextRows[g * K];
        // Subtracting the largest exponent makes the largest entry 1 and cancels in the
        // normalisation. Exponents -1000 and -1002 become 1 and about 0.135, where taken directly
        // both would underflow to 0 and leave nothing to normalise.
        for (uint32_t k = 0; k < K; ++k) out[k] = std::exp(exponent[k] - largest);
        DegreeModel::normalizeTauRow(out, K, minTau);
    }
    rows.swap(nextRows);
    rowsChanged();
}

// Must follow every write to rows, after the swap and not before it, as the logarithms are read
// from rows itself.
void GroupedExcessTrustModel::rowsChanged() {
    sumsAreCurrent = false;
    logRows.resize(rows.size());
    for (size_t at = 0; at < rows.size(); ++at) logRows[at] = std::log(rows[at]);
}

// Collects in O(D K^2) all that the M-step needs from tau, so that the Newton iterations never go
// back to the rows.
GroupedExcessTrustModel::TauSums GroupedExcessTrustModel::sumsOfTau() const {
    TauSums sums;
    sums.classSizes.assign(K, 0.0);
    sums.weightedDegrees.assign(K, 0.0);
    DoubleVector sameGroup(static_cast<size_t>(K) * K, 0.0);
    for (size_t g = 0; g < D; ++g) {
        const double* row = &rows[g * K];
        const double n = degreeGroups.counts[g];
        const double nd = n * degreeGroups.values[g];
        for (uint32_t k = 0; k < K; ++k) {
            const double share = n * row[k];
            sums.classSizes[k] += share;
            sums.weightedDegrees[k] += nd * row[k];
            // Only the upper triangle is filled, and the loop below reads no other part.
            for (uint32_t l = k; l < K; ++l) sameGroup[k * K + l] += share * row[l];
        }
    }
    // Pairs of distinct vertices: all ordered pairs of the class sizes less
    // each vertex paired with itself, each unordered pair once; the table is
    // symmetric.
    sums.pairCounts.resize(static_cast<size_t>(K) * K);
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = k; l < K; ++l) {
            // Halving lets callers sum over all ordered class pairs and still count each vertex
            // pair once. Two vertices with the row (0.5, 0.5) give class sizes of 1 and sameGroup
            // entries of 0.5, so each of the four cells is (1 - 0.5) / 2 = 0.25 and the table adds
            // up to their single pair.
            const double pairs =
                (sums.classSizes[k] * sums.classSizes[l] - sameGroup[k * K + l]) / 2;
            sums.pairCounts[k * K + l] = pairs;
            sums.pairCounts[l * K + k] = pairs;
        }
    return sums;
}

// Leaves out the terms in alpha and in log tau, which are constant while the thetas move, so its
// values compare points of one M-step and are not the bound.
double GroupedExcessTrustModel::objective(const TauSums& sums, const DoubleVector& point) const {
    double value = 0;
    for (uint32_t k = 0; k < K; ++k) value += point[k] * sums.weightedDegrees[k];
    value += point[K] * network.negDensity;
    value += point[K + 1] * network.negReciprocity;
    value += point[K + 2] * network.posReciprocity;
    double pairs = 0;
    forEachClassPairWeights(point.data(), K, networkPart(point, K),
                            [&](uint32_t k, uint32_t l, const double*, double sum) {
                                pairs += sums.pairCounts[k * K + l] * std::log(sum);
                            });
    return value - pairs;
}

// The score is the observed statistics less their expected values under the point, the latter
// summed over class pairs with their pair counts. The curvature is the matching sum of
// covariances, hence the negative Hessian.
void GroupedExcessTrustModel::scoreAndCurvature(const TauSums& sums, const DoubleVector& point,
                                                Vec& score, Matrix& curvature) const {
    score.set(0);
    curvature.set(0);
    for (uint32_t k = 0; k < K; ++k) score[static_cast<int>(k)] = sums.weightedDegrees[k];
    score[static_cast<int>(K)] = network.negDensity;
    score[static_cast<int>(K + 1)] = network.negReciprocity;
    score[static_cast<int>(K + 2)] = network.posReciprocity;
    forEachClassPairWeights(point.data(), K, networkPart(point, K),
                            [&](uint32_t k, uint32_t l, const double* weights, double sum) {
                                const double pairs = sums.pairCounts[k * K + l];
                                double mean[kNumDyadStatistics] = {};
                                double second[kNumDyadStatistics][kNumDyadStatistics] = {};
                                for (int s = 0; s < kNumDyadStates; ++s) {
                                    const double p = weights[s] / sum;
                                    const int* x = kStatistics.value[s];
                                    for (int a = 0; a < kNumDyadStatistics; ++a) {
                                        mean[a] += p * x[a];
                                        for (int b = 0; b < kNumDyadStatistics; ++b)
                                            second[a][b] += p * x[a] * x[b];
                                    }
                                }
                                // The parameter each statistic multiplies: the theta of a's
                                // class, that of b's, then the three network parameters.
                                const int target[kNumDyadStatistics] = {
                                    static_cast<int>(k), static_cast<int>(l), static_cast<int>(K),
                                    static_cast<int>(K + 1), static_cast<int>(K + 2)};
                                // When k equals l the first two targets are the same parameter, so
                                // the entries must be added, not assigned: that theta then
                                // collects both variances and twice the covariance.
                                for (int a = 0; a < kNumDyadStatistics; ++a) {
                                    score[target[a]] -= pairs * mean[a];
                                    for (int b = 0; b < kNumDyadStatistics; ++b)
                                        curvature[target[a]][target[b]] +=
                                            pairs * (second[a][b] - mean[a] * mean[b]);
                                }
                            });
}

// Alpha and the thetas can be fitted one after the other because neither enters the other's part
// of the objective. The sums are marked current for bound(), and kappa is refreshed last, once the
// thetas are final.
GroupedExcessTrustModel::NewtonEnd GroupedExcessTrustModel::mStep() {
    stepSums = sumsOfTau();
    sumsAreCurrent = true;
    const double N = static_cast<double>(degreeGroups.numOfVertices());
    for (uint32_t k = 0; k < K; ++k) params.alpha[k] = stepSums.classSizes[k] / N;
    DegreeModel::normalizeVector(params.alpha, minAlpha);
    const NewtonEnd end = fitThetas(stepSums);
    updateKappa();
    return end;
}

// Maximises objective() from the current parameters. Each round builds score and curvature at the
// point, solves for the Newton direction and lets the batch search for a step length along it.
GroupedExcessTrustModel::NewtonEnd GroupedExcessTrustModel::fitThetas(const TauSums& sums) {
    const int n = static_cast<int>(K + 3);
    DoubleVector point(static_cast<size_t>(n));
    for (uint32_t k = 0; k < K; ++k) point[k] = params.theta[k];
    point[K] = params.negDen;
    point[K + 1] = params.negRec;
    point[K + 2] = params.posRec;

    // The step search of the engine's M-step, one objective at a time: an
    // objective costs O(K^2) here, far too little for lanes or threads.
    NewtonObjectiveBatch::Objective objectiveOfBatch;
    objectiveOfBatch.evaluate = [&](const DoubleVector* points, int count, double* values,
                                    PairSumLaneScratch&) {
        for (int c = 0; c < count; ++c) values[c] = objective(sums, points[c]);
    };
    objectiveOfBatch.lookAhead = [](const DoubleVector&, Vec&, Vec&) { return false; };
    NewtonObjectiveBatch batch(objectiveOfBatch, 1, 0, nullptr, 1, stepScratch);

    Vec score(n), direction(n);
    Matrix curvature(n, n);
    std::vector<int> order(static_cast<size_t>(n));
    DoubleVector next(point.size());
    double current = objective(sums, point);
    NewtonEnd end = NewtonEnd::StepLimit;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        scoreAndCurvature(sums, point, score, curvature);
        // The solve below reads the factors from curvature and the row order from order, so the
        // matrix is rebuilt in every round.
        if (ludcmp(curvature, order.data()) == 0) {
            end = NewtonEnd::Singular;
            break;
        }
        // As the curvature is the negative Hessian, the solution points uphill without a change of
        // sign.
        solvlu(curvature, score, direction, order.data());
        // Half the decrement is the gain of the full step on the quadratic
        // model; a gain the objective cannot show ends the iteration.
        const double gain = dot(score, direction) / 2;
        // Tested first because a NaN also fails the comparison below and would be reported as
        // Converged.
        if (std::isnan(gain)) {
            end = NewtonEnd::NoStep;
            break;
        }
        // With an objective of -5e6 the iteration ends at a predicted gain of 5e-6 or less. The
        // negated form also ends it on a negative gain.
        if (!(gain > kNewtonGainShare * std::fabs(current))) {
            end = NewtonEnd::Converged;
            break;
        }
        double value = 0;
        if (!batch.step(point, score, direction, kMaxNewtonSteps - step - 1, 0, next, value)) {
            end = NewtonEnd::NoStep;
            break;
        }
        point.swap(next);
        batch.setCurrent(value);
        // A step that gained nothing was a halving down to the objective's
        // rounding: the next one would find no more.
        const bool gained = value > current;
        current = value;
        if (!gained) {
            end = NewtonEnd::Converged;
            break;
        }
    }
    // Written back however the loop ended: after Singular or NoStep these are the last accepted
    // point, or the starting one if no step was accepted.
    for (uint32_t k = 0; k < K; ++k) params.theta[k] = point[k];
    params.negDen = point[K];
    params.negRec = point[K + 1];
    params.posRec = point[K + 2];
    return end;
}

// Needed after every change of the thetas or network parameters; alpha plays no part in kappa.
void GroupedExcessTrustModel::updateKappa() {
    const DyadParameters p{params.negDen, params.negRec, params.posRec};
    forEachClassPairWeights(
        params.theta.data(), K, p,
        [&](uint32_t k, uint32_t l, const double*, double sum) { kappa[k][l] = std::log(sum); });
}

double GroupedExcessTrustModel::bound() const {
    // After an E-step the sums are recomputed into a local, since a const method can't store them;
    // after an M-step ownSums stays empty and stepSums is used.
    const TauSums ownSums = sumsAreCurrent ? TauSums() : sumsOfTau();
    const TauSums& tauSums = sumsAreCurrent ? stepSums : ownSums;
    DoubleVector logAlpha(K);
    for (uint32_t k = 0; k < K; ++k) logAlpha[k] = std::log(params.alpha[k]);
    double value = 0;
    for (size_t g = 0; g < D; ++g) {
        const double* row = &rows[g * K];
        const double* logRow = &logRows[g * K];
        double groupTerm = 0;
        for (uint32_t k = 0; k < K; ++k)
            groupTerm +=
                (params.theta[k] * degreeGroups.values[g] + (logAlpha[k] - logRow[k])) * row[k];
        // groupTerm is the contribution of one vertex, so it counts once for each vertex of the
        // group.
        value += degreeGroups.counts[g] * groupTerm;
    }
    value += params.negDen * network.negDensity;
    value += params.negRec * network.negReciprocity;
    value += params.posRec * network.posReciprocity;
    double pairs = 0;
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l) pairs += kappa[k][l] * tauSums.pairCounts[k * K + l];
    return value - pairs;
}

// Takes the number of vertices, not of groups, so the criterion is that of the expanded per-vertex
// model.
double GroupedExcessTrustModel::icl() const {
    return integratedClassificationLikelihood(bound(), degreeGroups.numOfVertices(), K);
}

}  // namespace korvane
