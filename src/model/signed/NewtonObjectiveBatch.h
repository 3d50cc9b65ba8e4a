#ifndef KORVANE_MODEL_SIGNED_NEWTONOBJECTIVEBATCH_H
#define KORVANE_MODEL_SIGNED_NEWTONOBJECTIVEBATCH_H

#include <cstddef>
#include <functional>
#include <vector>

#include "math/matrix.h"
#include "model/DataTypes.h"
#include "model/signed/PairSumLanes.h"
#include "run/Threads.h"

namespace korvane {

// The convergence measure of a score: its largest magnitude, the first of
// equal ones replaced by a later one.
double largestMagnitude(const Vec& score);

// The trial points of a Newton iteration with step halving and their
// objectives. The iteration asks for the step of each iteration; this object
// decides how the objectives are formed: several trial points share one pass
// over tau in the lanes of the vector registers, passes run on spare threads,
// and while iterations take their full step, the full steps of the next few
// iterations are evaluated in the same pass (speculation). The step taken and
// every value are those of trying the steps 1, 1/2, 1/4, ... one after the
// other, one objective at a time.
class NewtonObjectiveBatch {
public:
    // What the batch needs of the model.
    struct Objective {
        // The objective at count points (at most the lanes) into values, with
        // the scratch storage of the calling thread.
        std::function<void(const DoubleVector* points, int count, double* values,
                           PairSumLaneScratch& scratch)>
            evaluate;
        // The score and the Newton direction at a point the iteration may come
        // to; false, silently, when its curvature cannot be decomposed.
        std::function<bool(const DoubleVector& point, Vec& score, Vec& direction)> lookAhead;
    };

    // lanes: the points one pass evaluates (1: one by one). tauEntries (N * K)
    // decides whether spare threads pay. The threads come from share, or
    // spareThreads of them without one. scratch holds one entry per thread
    // used, kept by the caller between batches.
    NewtonObjectiveBatch(Objective objective, int lanes, size_t tauEntries, ThreadShare* share,
                         int spareThreads, std::vector<PairSumLaneScratch>& scratch);

    // The score and direction of the next iteration when they were formed
    // ahead of it (its start is the full step just taken); false when the
    // iteration must form them itself.
    bool takeLookAhead(Vec& score, Vec& direction);

    // The step of the iteration at params along direction (with its score):
    // the full step, else the first acceptable halving, into newParams and its
    // objective into newValue. stepsLeft, the iterations that may follow, and
    // scoreTolerance, the iteration's stop on the score, bound the
    // speculation. False when no step gives a comparable objective.
    bool step(const DoubleVector& params, const Vec& score, const Vec& direction, int stepsLeft,
              double scoreTolerance, DoubleVector& newParams, double& newValue);

    // The objective at the current point: the start until a step is taken,
    // then the point of the last step. Formed by the first step.
    double current() const { return currentValue; }
    void setCurrent(double value) { currentValue = value; }

private:
    // A later iteration prepared ahead: the score and direction at the point
    // where it starts, its full step and that step's objective.
    struct PreparedStep {
        Vec score;
        Vec direction;
        DoubleVector fullStep;
        double fullStepValue = 0;
    };

    bool acceptable(double value) const;
    // Halvings from firstHalving on; returns the halvings of the step taken,
    // more than the limit when none was acceptable.
    int search(const DoubleVector& params, const Vec& direction, int firstHalving,
               DoubleVector& newParams, double& newValue);
    // One objective at a time, on the calling thread.
    int searchOneByOne(const DoubleVector& params, const Vec& direction, int firstHalving,
                       DoubleVector& newParams, double& newValue);
    // Rounds of lanes times threads trial points.
    int searchInRounds(const DoubleVector& params, const Vec& direction, int firstHalving,
                       int threads, DoubleVector& newParams, double& newValue);
    // Evaluates in one pass the full step at params and, in the other slots
    // (at most stepsLeft), the full steps of the iterations that follow if
    // each full step is taken; these go to prepared, in order. Unless the
    // start is known, the pass also forms it. Returns the objective of this
    // iteration's full step, which goes to fullStep.
    double prepareFullSteps(const DoubleVector& params, const Vec& score, const Vec& direction,
                            int slots, int stepsLeft, double scoreTolerance,
                            DoubleVector& fullStep);
    double evaluateOne(const DoubleVector& point);

    const Objective objective;
    const int lanes;
    const bool large;  // spare threads pay for the step search
    ThreadShare* const share;
    const int spareThreads;
    std::vector<PairSumLaneScratch>& scratch;

    double currentValue = 0;
    bool startKnown = false;
    bool fullStepTaken = true;
    std::vector<PreparedStep> prepared;
    size_t nextPrepared = 0;
    bool usingPrepared = false;  // the next step is that of prepared[nextPrepared - 1]
};

}  // namespace korvane

#endif
