#ifndef KORVANE_EM_FITLOOP_H
#define KORVANE_EM_FITLOOP_H

#include <functional>

#include "results/FitOutcome.h"

namespace korvane {

class MMExcessTrustModel;

// When the iterations of one EM run end before their limit.
struct FitStopRule {
    enum class Kind {
        // An iteration's E-steps end once tau changes by less than
        // tauPrecision; the run ends once alpha and pi change by less than
        // paramPrecision, which it says.
        Settled,
        // Every E-step runs; from the second iteration on, the run ends once
        // the bound changes by less than boundChange relative to its value.
        BoundSettled,
        // Every E-step and every iteration runs.
        FixedIterations,
    };
    Kind kind = Kind::FixedIterations;
    double tauPrecision = 0;
    double paramPrecision = 0;
    double boundChange = 0;

    static FitStopRule settled(double tauPrecision, double paramPrecision);
    static FitStopRule boundSettled(double relativeChange);
    static FitStopRule fixedIterations() { return FitStopRule(); }
};

// What an EM run prints besides the model's own messages. Every line and
// number format is part of the documented output.
enum class FitTrace {
    // "EM Iteration i" before each iteration and "E Step e" before each E-step.
    Steps,
    // Those, "tau is not significantly changed!" when tau settles, and after
    // each iteration the bound and the parameters, one to a line.
    StepsAndBound,
    // After each iteration one tab-separated line: the iteration, the bound,
    // the largest change of tau, the K thetas and the three other parameters.
    Table,
    // The same line with a tab after every value but the last, and "Break"
    // when the bound settles.
    RefitTable,
};

// The iterations of one EM run on a started model: E-steps, then an M-step,
// until the stop rule or the iteration limit ends them. It begins by saying
// "Starting a EM run".
struct FitLoop {
    int maxIterations = 0;
    int maxESteps = 0;
    FitStopRule stop;
    FitTrace trace = FitTrace::Steps;
    // When set, asked before each iteration: true ends the run there (its
    // result will not be used).
    std::function<bool()> abandoned;

    FitOutcome run(MMExcessTrustModel& model) const;
};

}  // namespace korvane

#endif
