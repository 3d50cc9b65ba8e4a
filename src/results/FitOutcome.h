#ifndef KORVANE_RESULTS_FITOUTCOME_H
#define KORVANE_RESULTS_FITOUTCOME_H

#include <limits>

namespace korvane {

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

}  // namespace korvane

#endif
