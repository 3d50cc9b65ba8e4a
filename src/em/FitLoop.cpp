/*
 * Drives one EM run on a model that already has its start. Each iteration runs E-steps, which the
 * Settled rule may cut short, then one M-step, and then tests the stop rule, so the tests see the
 * parameters after the M-step. The model holds the fitted state; the loop keeps just the previous
 * bound and the outcome it returns. The way the last M-step's Newton solve ended can replace the
 * ending that the loop itself found.
 */
#include "em/FitLoop.h"

#include <cmath>
#include <cstdint>
#include <ostream>

#include "model/signed/MMExcessTrustModel.h"
#include "run/Console.h"
#include "run/progress/Progress.h"

namespace korvane {

// boundChange stays 0, since the loop reads it under BoundSettled alone.
FitStopRule FitStopRule::settled(double tauPrecision, double paramPrecision) {
    FitStopRule rule;
    rule.kind = Kind::Settled;
    rule.tauPrecision = tauPrecision;
    rule.paramPrecision = paramPrecision;
    return rule;
}

FitStopRule FitStopRule::boundSettled(double relativeChange) {
    FitStopRule rule;
    rule.kind = Kind::BoundSettled;
    rule.boundChange = relativeChange;
    return rule;
}

namespace {

// The line of one iteration in the Table and RefitTable traces.
void printIterationLine(MMExcessTrustModel& model, int emIteration, double bound, double tauChange,
                        bool tabAfterEach) {
    // Both layouts put exactly one tab between neighbouring values and none after the last. They
    // differ in whether a theta brings its tab before or after itself, so the two strings must
    // stay opposites.
    const char* tabAfter = tabAfterEach ? "\t" : "";
    const char* tabBefore = tabAfterEach ? "" : "\t";
    console() << emIteration << "\t" << bound << "\t" << tauChange << tabAfter;
    for (uint32_t k = 0; k < model.numOfClasses; ++k)
        console() << tabBefore << model.excessTrustTheta[k] << tabAfter;
    console() << tabBefore << model.negDenTheta << "\t" << model.negRecTheta << "\t"
              << model.posRecTheta << std::endl;
}

}  // namespace

namespace {

// Counts an M-step's Newton ending into the outcome.
void noteNewtonEnding(const MMExcessTrustModel& model, FitOutcome& outcome) {
    if (model.lastNewtonEnding() != MMExcessTrustModel::NewtonEnding::Solved)
        ++outcome.newtonCutShort;
}

// The ending of a run whose iterations ended as `ending`, given its last
// M-step.
FitOutcome::Ending finalEnding(const MMExcessTrustModel& model, FitOutcome::Ending ending) {
    // Newton trouble in the last M-step outranks even Converged, while trouble in an earlier one
    // leaves the ending alone. If iteration 3 of 10 is the one singular solve, the ending stays
    // Converged and newtonCutShort is 1.
    switch (model.lastNewtonEnding()) {
        case MMExcessTrustModel::NewtonEnding::NoStep:
            return FitOutcome::Ending::NewtonNoStep;
        case MMExcessTrustModel::NewtonEnding::Singular:
            return FitOutcome::Ending::NewtonSingular;
        case MMExcessTrustModel::NewtonEnding::Solved:
            break;
    }
    return ending;
}

}  // namespace

FitOutcome FitLoop::run(MMExcessTrustModel& model) const {
    const bool stepsSaid = trace == FitTrace::Steps || trace == FitTrace::StepsAndBound;
    const bool table = trace == FitTrace::Table || trace == FitTrace::RefitTable;
    FitOutcome outcome;
    outcome.tested = stop.kind != FitStopRule::Kind::FixedIterations;
    // With no M-step done, as when maxIterations is 0, the model's Newton ending would not belong
    // to this run, so it is not consulted.
    auto ended = [&](FitOutcome::Ending ending) {
        outcome.ending = outcome.iterations > 0 ? finalEnding(model, ending) : ending;
        return outcome;
    };
    console() << "Starting a EM run" << std::endl;
    double previousBound = 0.0;
    for (int emIteration = 0; emIteration < maxIterations; ++emIteration) {
        if (abandoned && abandoned()) {
            // Returned directly and not through ended, so that a Newton ending cannot replace
            // Abandoned.
            outcome.ending = FitOutcome::Ending::Abandoned;
            return outcome;
        }
        if (stepsSaid) console() << "EM Iteration " << emIteration << std::endl;
        for (int eStep = 0; eStep < maxESteps; ++eStep) {
            if (stepsSaid) console() << "E Step " << eStep << std::endl;
            model.runFixedPointEstimationEStep(emIteration, eStep);
            // Tested after the E-step, so at least one E-step runs in each iteration when
            // maxESteps is positive.
            if (stop.kind == FitStopRule::Kind::Settled &&
                !model.isTauSignificantlyChanged(stop.tauPrecision)) {
                if (trace == FitTrace::StepsAndBound)
                    console() << "tau is not significantly changed!" << std::endl;
                break;
            }
        }
        model.runModelEstimationMStep(emIteration);
        ++outcome.iterations;
        noteFitIteration(outcome.iterations, maxIterations);
        noteNewtonEnding(model, outcome);
        outcome.largestChange = model.largestParameterChange();
        // This return comes before the traces, so the iteration that settles prints no table line,
        // bound or parameters.
        if (stop.kind == FitStopRule::Kind::Settled &&
            !model.areAlphaPiSignificantlyChanged(stop.paramPrecision)) {
            console() << "alpha and pi are not significantly changed!" << std::endl;
            return ended(FitOutcome::Ending::Converged);
        }

        // The bound is formed only where it is printed or tested, as often
        // as each use always formed it.
        double bound = 0.0;
        if (table) {
            bound = model.getLLHLowerBound();
            printIterationLine(model, emIteration, bound, model.getLargestTauChange(),
                               trace == FitTrace::RefitTable);
        } else if (trace == FitTrace::StepsAndBound) {
            console() << "Current Lower Bound = " << model.getLLHLowerBound() << std::endl;
            printDoubleVector("excessTrustTheta: ", model.excessTrustTheta);
            console() << "negDenTheta: " << model.negDenTheta << std::endl;
            console() << "negRecTheta: " << model.negRecTheta << std::endl;
            console() << "posRecTheta: " << model.posRecTheta << std::endl;
        }
        if (stop.kind != FitStopRule::Kind::BoundSettled) continue;
        // The table has already formed the bound; the StepsAndBound trace printed it without
        // keeping it, so it is formed again here.
        if (!table) bound = model.getLLHLowerBound();
        if (emIteration > 0) {
            // Measured against the new bound: from -100 to -99.9 the change is 0.1 / 99.9, about
            // 0.001001, which a boundChange of 0.001 does not yet accept.
            const double relativeChange = std::fabs((bound - previousBound) / bound);
            outcome.relativeBoundChange = relativeChange;
            if (relativeChange < stop.boundChange) {
                if (trace == FitTrace::RefitTable) console() << "Break" << std::endl;
                return ended(FitOutcome::Ending::Converged);
            }
        }
        previousBound = bound;
    }
    return ended(FitOutcome::Ending::IterationLimit);
}

}  // namespace korvane
