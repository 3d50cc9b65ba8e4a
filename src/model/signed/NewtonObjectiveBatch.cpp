#include "model/signed/NewtonObjectiveBatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "run/Tuning.h"
#include "run/WorkerPool.h"

namespace korvane {

namespace {

// Past about 1075 halvings a finite step is exactly zero; more halvings can
// only mean that no trial point gives a comparable objective (a direction or
// a start objective that is not a number).
const int kMaxStepHalvings = 1100;

// The trial point params + stepLength * dir, formed as dir * stepLength + params.
void trialPoint(const DoubleVector& params, const Vec& dir, double stepLength,
                DoubleVector& point) {
    const size_t n = params.size();
    point.resize(n);
    for (size_t h = 0; h < n; ++h) point[h] = dir[static_cast<int>(h)] * stepLength + params[h];
}

}  // namespace

double largestMagnitude(const Vec& score) {
    double largest = std::fabs(score[0]);
    for (int h = 1; h < score.length(); ++h)
        if (std::fabs(score[h]) >= largest) largest = std::fabs(score[h]);
    return largest;
}

NewtonObjectiveBatch::NewtonObjectiveBatch(Objective objectiveOfModel, int lanesPerPass,
                                           size_t tauEntries, ThreadShare* threadShare,
                                           int threadsWithoutShare,
                                           std::vector<PairSumLaneScratch>& laneScratch)
    : objective(std::move(objectiveOfModel)),
      lanes(lanesPerPass),
      large(tauEntries >= tuning::kSpeculationSize),
      share(threadShare),
      spareThreads(threadsWithoutShare),
      scratch(laneScratch) {}

bool NewtonObjectiveBatch::acceptable(double value) const {
    // A number, not below the current objective.
    return !(std::isnan(value) || currentValue > value);
}

bool NewtonObjectiveBatch::takeLookAhead(Vec& score, Vec& direction) {
    if (nextPrepared >= prepared.size()) return false;
    const PreparedStep& next = prepared[nextPrepared++];
    score = next.score;
    direction = next.direction;
    usingPrepared = true;
    return true;
}

bool NewtonObjectiveBatch::step(const DoubleVector& params, const Vec& score, const Vec& direction,
                                int stepsLeft, double scoreTolerance, DoubleVector& newParams,
                                double& newValue) {
    int halvings = 0;
    if (usingPrepared) {
        usingPrepared = false;
        const PreparedStep& next = prepared[nextPrepared - 1];
        if (acceptable(next.fullStepValue)) {
            newParams = next.fullStep;
            newValue = next.fullStepValue;
        } else {
            halvings = search(params, direction, 1, newParams, newValue);
        }
    } else if (lanes > 1 && fullStepTaken && !(scoreTolerance > largestMagnitude(score))) {
        // While iterations take their full Newton step, the full steps of
        // the next few iterations are evaluated in the same pass; they serve
        // as long as every step before them is taken in full.
        prepared.clear();
        nextPrepared = 0;
        const int slots = startKnown ? lanes : lanes - 1;
        newValue =
            prepareFullSteps(params, score, direction, slots, stepsLeft, scoreTolerance, newParams);
        startKnown = true;
        if (!acceptable(newValue)) halvings = search(params, direction, 1, newParams, newValue);
    } else {
        halvings = search(params, direction, 0, newParams, newValue);
    }
    startKnown = true;
    if (halvings > kMaxStepHalvings) return false;
    fullStepTaken = halvings == 0;
    if (!fullStepTaken) {
        // The prepared steps started from the full step, not taken.
        prepared.clear();
        nextPrepared = 0;
    }
    return true;
}

int NewtonObjectiveBatch::search(const DoubleVector& params, const Vec& direction, int firstHalving,
                                 DoubleVector& newParams, double& newValue) {
    const ThreadShare::Grant grant(share, large ? tuning::kStepSearchThreads : 1, spareThreads);
    const int threads = grant.threads();
    if (lanes == 1 && threads == 1)
        return searchOneByOne(params, direction, firstHalving, newParams, newValue);
    return searchInRounds(params, direction, firstHalving, threads, newParams, newValue);
}

int NewtonObjectiveBatch::searchOneByOne(const DoubleVector& params, const Vec& direction,
                                         int firstHalving, DoubleVector& newParams,
                                         double& newValue) {
    if (!startKnown) currentValue = evaluateOne(params);
    double stepLength = 1;
    for (int h = 0; h < firstHalving; ++h) stepLength = stepLength / 2.0;
    trialPoint(params, direction, stepLength, newParams);
    newValue = evaluateOne(newParams);
    int halvings = firstHalving;
    while (!acceptable(newValue)) {
        if (++halvings > kMaxStepHalvings) break;
        stepLength = stepLength / 2.0;
        trialPoint(params, direction, stepLength, newParams);
        newValue = evaluateOne(newParams);
    }
    return halvings;
}

int NewtonObjectiveBatch::searchInRounds(const DoubleVector& params, const Vec& direction,
                                         int firstHalving, int threads, DoubleVector& newParams,
                                         double& newValue) {
    // The steps 1, 1/2, 1/4, ... are tried in that order and the first
    // acceptable one is taken. Their objectives do not depend on each other,
    // so a round evaluates several at once: a few in the lanes of one pass,
    // and, with spare threads, one such pass per thread; the first round also
    // evaluates the start when its objective is not known yet.
    const int perRound = lanes * threads;
    if (scratch.size() < static_cast<size_t>(threads)) scratch.resize(static_cast<size_t>(threads));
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
            trialPoint(params, direction, stepLength, points[static_cast<size_t>(count)]);
        }
        auto evaluateShare = [&](int thread) {
            const int begin = thread * lanes;
            const int pointsOfThread = std::min(lanes, count - begin);
            if (pointsOfThread > 0)
                objective.evaluate(&points[static_cast<size_t>(begin)], pointsOfThread,
                                   &values[static_cast<size_t>(begin)],
                                   scratch[static_cast<size_t>(thread)]);
        };
        runPieces(std::min(threads, (count + lanes - 1) / lanes), evaluateShare);
        if (needStart) {
            currentValue = values[0];
            needStart = false;
        }
        for (int c = stepsFrom; c < count; ++c) {
            if (acceptable(values[static_cast<size_t>(c)])) {
                newParams = points[static_cast<size_t>(c)];
                newValue = values[static_cast<size_t>(c)];
                return firstStep + (c - stepsFrom);
            }
        }
        newParams = points[static_cast<size_t>(count - 1)];
        newValue = values[static_cast<size_t>(count - 1)];
    }
    return kMaxStepHalvings + 1;
}

double NewtonObjectiveBatch::prepareFullSteps(const DoubleVector& params, const Vec& score,
                                              const Vec& direction, int slots, int stepsLeft,
                                              double scoreTolerance, DoubleVector& fullStep) {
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
    for (int ahead = 1; ahead < slots && ahead <= stepsLeft; ++ahead) {
        if (scoreTolerance > largestMagnitude(*previousScore)) break;
        PreparedStep next;
        next.score.create(score.length());
        next.direction.create(score.length());
        if (!objective.lookAhead(points.back(), next.score, next.direction)) break;
        points.emplace_back();
        trialPoint(points[points.size() - 2], next.direction, 1, points.back());
        prepared.push_back(std::move(next));
        previousScore = &prepared.back().score;
    }
    if (scratch.empty()) scratch.resize(1);
    std::vector<double> values(points.size());
    objective.evaluate(points.data(), static_cast<int>(points.size()), values.data(), scratch[0]);
    if (!startKnown) currentValue = values[0];
    for (size_t ahead = 0; ahead < prepared.size(); ++ahead) {
        prepared[ahead].fullStep = points[firstStep + 1 + ahead];
        prepared[ahead].fullStepValue = values[firstStep + 1 + ahead];
    }
    fullStep = points[firstStep];
    return values[firstStep];
}

double NewtonObjectiveBatch::evaluateOne(const DoubleVector& point) {
    if (scratch.empty()) scratch.resize(1);
    double value = 0;
    objective.evaluate(&point, 1, &value, scratch[0]);
    return value;
}

}  // namespace korvane
