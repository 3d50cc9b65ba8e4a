#ifndef KORVANE_EM_FITLOOP_H
#define KORVANE_EM_FITLOOP_H

#include <functional>
#include <limits>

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

// What the iterations of one EM run did: the per-run table and the
// account at the end of a job report it.
struct FitOutcome {
    enum class Ending {
        Converged,       // the stop rule's own test ended the run
        IterationLimit,  // every iteration ran without it
        // The last M-step's Newton iteration ended before a solution: no
        // step along its direction improved the objective, or its curvature
        // was singular. Named so even when the stop test then held, since
        // parameters that could not move look settled.
        NewtonNoStep,
        NewtonSingular,
        Abandoned,  // stopped from outside; its result is not used
        // Ends of a fit over degree groups, which checks every iteration: a
        // parameter ran off past where the bound means anything, or an
        // iteration lowered the bound.
        Diverged,
        Lowered,
    };
    Ending ending = Ending::IterationLimit;
    bool tested = false;  // the stop rule has a test that could end the run
    int iterations = 0;   // EM iterations whose M-step ran
    // The largest change of alpha and the parameters in the last iteration;
    // not a number before the first.
    double largestChange = std::numeric_limits<double>::quiet_NaN();
    // |change of the bound / bound| over the last iteration, where the stop
    // rule forms the bound every iteration; not a number elsewhere.
    double relativeBoundChange = std::numeric_limits<double>::quiet_NaN();
    int newtonCutShort = 0;  // M-steps whose Newton iteration ended so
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
