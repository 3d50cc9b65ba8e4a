#ifndef KORVANE_GROUPED_GROUPEDFIT_H
#define KORVANE_GROUPED_GROUPEDFIT_H

#include <functional>

#include "results/FitOutcome.h"
#include "results/PossibleBound.h"
#include "model/DataTypes.h"
#include "model/signed/GroupedExcessTrustModel.h"

namespace korvane {

// How a run over degree groups ended.
enum class GroupedFitEnd {
    Converged,       // the bound changed by less than the tolerance, relative to itself
    IterationLimit,  // the cap came first
    NotFinite,       // the bound is not a finite number (overflowed parameters)
    Lowered,         // an EM iteration lowered the bound by more than the tolerance
    // A parameter passed the magnitude past which the bound loses its
    // meaning to rounding (its terms cancel to far below their size): the
    // likelihood has no finite maximum on this network (all ties of one sign,
    // say), and the run is not a fit.
    Diverged,
};

// The largest magnitude of a parameter that a run may reach is
// kLargestParameter (results/PossibleBound.h), shared with modes 0 and 1.

const char* groupedFitEndName(GroupedFitEnd end);
// The same end as the per-run table and the refits name it.
FitOutcome::Ending groupedFitEnding(GroupedFitEnd end);

// How the EM iterations are made. Every iteration is one E-step and one
// M-step. The E-step is the coordinate step of the model (every row to its
// own maximiser, the others held), kept when it does not lower the bound,
// else the fixed-point step of the per-vertex engine, which maximises a
// minorant of the bound; the M-step maximises the bound. So no iteration
// lowers the bound, rounding aside.
enum class GroupedAcceleration {
    None,
    // Squared extrapolation: two iterations give the first and second
    // differences of tau, along which tau is moved by a step length fitted
    // to them, then one iteration from there; the result is taken only when
    // its bound is at least that of the two plain iterations, else they are.
    Squared,
};

struct GroupedFitSettings {
    GroupedAcceleration acceleration = GroupedAcceleration::Squared;
    // False: the fixed-point step only (for measurements).
    bool coordinateSteps = true;
    // EM iterations (E-step and M-step) of one run at most.
    int maxIterations = 100000;
    // A run has converged once an iteration changes the bound by less than
    // this, relative to the bound, and the change still to come, estimated
    // from the ratio of the last two changes, is less too. Stricter than the
    // 1e-10 of mode 1: at the end the changes shrink slowly, and runs that
    // stop at 1e-10 from the same optimum differ in the ninth digit.
    double relativeChange = 1e-12;
    // When set, called with the bound of every state the run moves to, in
    // order, the start first; for tests and measurements.
    std::function<void(double)> onAccepted;
};

// What a run did: its bound, its EM iterations, how it ended, the last
// relative change of the bound and the CPU time; the M-steps whose Newton
// iteration stopped without converging; the extrapolations not taken; the
// E-steps whose coordinate step lowered the bound and gave way to the
// fixed-point step.
struct GroupedRunOutcome {
    double bound = 0;
    long iterations = 0;
    GroupedFitEnd ended = GroupedFitEnd::IterationLimit;
    double lastRelativeChange = 0;
    double cpuSeconds = 0;
    long singularMSteps = 0;
    long noStepMSteps = 0;
    long rejectedExtrapolations = 0;
    long fixedPointESteps = 0;
};

// Runs EM on a started model (GroupedExcessTrustModel::start) to
// convergence. The model ends in the best state the run reached: a state
// whose bound is lower than the one before is never kept.
GroupedRunOutcome fitToConvergence(GroupedExcessTrustModel& model,
                                   const GroupedFitSettings& settings);

// A whole run: the start from the rows (D * K), then EM to convergence; the
// CPU time and the M-step counts include the start's M-step.
GroupedRunOutcome fitFromStart(GroupedExcessTrustModel& model, const DoubleVector& startRows,
                               const GroupedFitSettings& settings);

}  // namespace korvane

#endif
