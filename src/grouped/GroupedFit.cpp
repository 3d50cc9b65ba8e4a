#include "grouped/GroupedFit.h"

#include <algorithm>
#include <cmath>

#include "model/DegreeModel.h"
#include "run/CpuClock.h"

namespace korvane {

namespace {

typedef GroupedExcessTrustModel::NewtonEnd NewtonEnd;

// The step lengths of the extrapolation start at most this long, and the
// bound grows by this factor each time the longest allowed step is taken
// (and shrinks by it when such a step is refused).
constexpr double kFirstLongestStep = 1;
constexpr double kStepGrowth = 4;
// A relative change of the bound below this share of the tolerance is
// rounding: the run has converged whatever came before.
constexpr double kRoundingShare = 1e-4;

// A point of the run: tau, the parameters that the M-step fitted to it,
// and the bound there.
struct State {
    DoubleVector tau;
    GroupedExcessTrustModel::Parameters params;
    double bound = 0;
};

class Run {
public:
    Run(GroupedExcessTrustModel& fitted, const GroupedFitSettings& rules)
        : model(fitted), settings(rules) {
        current = capture(model.bound());
        accepted(current.bound);
    }

    GroupedRunOutcome go() {
        const double begin = threadCpuSeconds();
        if (!std::isfinite(current.bound)) {
            outcome.ended = GroupedFitEnd::NotFinite;
        } else if (diverged()) {
            outcome.ended = GroupedFitEnd::Diverged;
        } else if (settings.acceleration == GroupedAcceleration::Squared) {
            runSquared();
        } else {
            while (iterate()) {
            }
        }
        outcome.bound = current.bound;
        outcome.cpuSeconds = threadCpuSeconds() - begin;
        return outcome;
    }

private:
    State capture(double bound) const {
        State state;
        state.tau = model.tau();
        state.params = model.parameters();
        state.bound = bound;
        return state;
    }

    void restore(const State& state) {
        model.setState(state.tau, state.params);
        current = state;
        previousChange = -1;
    }

    void accepted(double bound) {
        if (settings.onAccepted) settings.onAccepted(bound);
    }

    void count(NewtonEnd end) {
        if (end == NewtonEnd::Singular) ++outcome.singularMSteps;
        if (end == NewtonEnd::NoStep) ++outcome.noStepMSteps;
    }

    bool diverged() const {
        const GroupedExcessTrustModel::Parameters& p = model.parameters();
        return passesLargestParameter(p.theta, p.negDen, p.negRec, p.posRec);
    }

    // The E-step from the model's state, whose bound is reference: the
    // coordinate step unless it lowers the bound, else the fixed-point step.
    void eStep(double reference) {
        if (settings.coordinateSteps) {
            tauBefore = model.tau();
            model.coordinateStep();
            if (model.bound() >= reference) return;
            ++outcome.fixedPointESteps;
            model.setState(tauBefore, model.parameters());
        }
        model.eStep();
    }

    // One E-step and one M-step, when the cap allows. False once the run
    // is over, with the model at its best state.
    bool iterate() {
        if (outcome.iterations >= settings.maxIterations) {
            outcome.ended = GroupedFitEnd::IterationLimit;
            return false;
        }
        eStep(current.bound);
        count(model.mStep());
        ++outcome.iterations;
        const double bound = model.bound();
        if (!std::isfinite(bound) || diverged()) {
            // Kept as it is: such a run is reported, never taken as a best.
            current = capture(bound);
            outcome.ended =
                std::isfinite(bound) ? GroupedFitEnd::Diverged : GroupedFitEnd::NotFinite;
            return false;
        }
        const double change = std::fabs((bound - current.bound) / bound);
        outcome.lastRelativeChange = change;
        if (bound < current.bound) {
            // Only rounding (and the floors of tau) can lower the bound;
            // the state before is kept.
            outcome.ended = change < settings.relativeChange ? GroupedFitEnd::Converged
                                                             : GroupedFitEnd::Lowered;
            restore(current);
            return false;
        }
        current = capture(bound);
        accepted(bound);
        const double before = previousChange;
        previousChange = change;
        if (settled(change, before)) {
            outcome.ended = GroupedFitEnd::Converged;
            return false;
        }
        return true;
    }

    // Whether a run whose last plain iteration changed the bound by change
    // (relative), after one that changed it by before (negative: none just
    // before), has converged. Near the end the changes shrink by a ratio
    // close to 1, so that what is still to come is change * ratio / (1 -
    // ratio), hundreds of times the last change: both must be below the
    // tolerance. A change far below it is rounding.
    bool settled(double change, double before) const {
        const double tolerance = settings.relativeChange;
        if (!(change < tolerance)) return false;
        if (change < tolerance * kRoundingShare) return true;
        if (!(before > change)) return false;
        const double ratio = change / before;
        return change * ratio / (1 - ratio) < tolerance;
    }

    void runSquared() {
        const DoubleVector& counts = model.groups().counts;
        const uint32_t K = model.numOfClasses();
        const size_t D = model.numOfGroups();
        double longestStep = kFirstLongestStep;
        DoubleVector extrapolated(D * K);
        for (;;) {
            const State start = current;
            if (!iterate()) return;
            const State first = current;
            if (!iterate()) return;
            // The differences along which the plain iterations move, weighted
            // by the vertices of each group, as the per-vertex iteration
            // would weigh them.
            double firstSquares = 0, secondSquares = 0;
            for (size_t g = 0; g < D; ++g)
                for (uint32_t k = 0; k < K; ++k) {
                    const size_t at = g * K + k;
                    const double r = first.tau[at] - start.tau[at];
                    const double v = current.tau[at] - 2 * first.tau[at] + start.tau[at];
                    firstSquares += counts[g] * r * r;
                    secondSquares += counts[g] * v * v;
                }
            if (!(secondSquares > 0)) continue;
            const double fitted = -std::sqrt(firstSquares / secondSquares);
            const double step = std::max(-longestStep, std::min(-1.0, fitted));
            if (step == -1.0) {
                // A step of -1 moves to the second plain iteration itself:
                // taken, as it always is, and the longest step may grow.
                if (fitted <= -longestStep) longestStep *= kStepGrowth;
                continue;
            }
            if (outcome.iterations >= settings.maxIterations) {
                outcome.ended = GroupedFitEnd::IterationLimit;
                return;
            }
            for (size_t at = 0; at < D * K; ++at) {
                const double r = first.tau[at] - start.tau[at];
                const double v = current.tau[at] - 2 * first.tau[at] + start.tau[at];
                extrapolated[at] = std::max(start.tau[at] - 2 * step * r + step * step * v, 0.0);
            }
            for (size_t g = 0; g < D; ++g)
                DegreeModel::normalizeTauRow(&extrapolated[g * K], K, model.tauFloor());
            const State plain = current;
            // The M-step of the extrapolated tau, then one iteration from
            // there, which brings the rows back to a fixed-point step's.
            model.setState(extrapolated, plain.params);
            count(model.mStep());
            eStep(model.bound());
            count(model.mStep());
            ++outcome.iterations;
            const double bound = model.bound();
            if (std::isfinite(bound) && !diverged() && bound >= plain.bound) {
                current = capture(bound);
                accepted(bound);
                previousChange = -1;
                if (step == -longestStep) longestStep *= kStepGrowth;
            } else {
                ++outcome.rejectedExtrapolations;
                restore(plain);
                if (step == -longestStep)
                    longestStep = std::max(kFirstLongestStep, longestStep / kStepGrowth);
            }
        }
    }

    GroupedExcessTrustModel& model;
    const GroupedFitSettings& settings;
    GroupedRunOutcome outcome;
    State current;
    double previousChange = -1;  // of the plain iteration just before, if any
    DoubleVector tauBefore;      // tau before a coordinate step
};

}  // namespace

const char* groupedFitEndName(GroupedFitEnd end) {
    switch (end) {
        case GroupedFitEnd::Converged:
            return "converged";
        case GroupedFitEnd::IterationLimit:
            return "limit";
        case GroupedFitEnd::NotFinite:
            return "not-finite";
        case GroupedFitEnd::Lowered:
            return "lowered";
        case GroupedFitEnd::Diverged:
            return "diverged";
    }
    return "unknown";
}

FitOutcome::Ending groupedFitEnding(GroupedFitEnd end) {
    switch (end) {
        case GroupedFitEnd::Converged:
            return FitOutcome::Ending::Converged;
        case GroupedFitEnd::IterationLimit:
            return FitOutcome::Ending::IterationLimit;
        case GroupedFitEnd::Lowered:
            return FitOutcome::Ending::Lowered;
        case GroupedFitEnd::NotFinite:
        case GroupedFitEnd::Diverged:
            break;
    }
    return FitOutcome::Ending::Diverged;
}

GroupedRunOutcome fitToConvergence(GroupedExcessTrustModel& model,
                                   const GroupedFitSettings& settings) {
    return Run(model, settings).go();
}

GroupedRunOutcome fitFromStart(GroupedExcessTrustModel& model, const DoubleVector& startRows,
                               const GroupedFitSettings& settings) {
    const double begin = threadCpuSeconds();
    const NewtonEnd first = model.start(startRows);
    GroupedRunOutcome outcome = fitToConvergence(model, settings);
    if (first == NewtonEnd::Singular) ++outcome.singularMSteps;
    if (first == NewtonEnd::NoStep) ++outcome.noStepMSteps;
    outcome.cpuSeconds = threadCpuSeconds() - begin;
    return outcome;
}

}  // namespace korvane
