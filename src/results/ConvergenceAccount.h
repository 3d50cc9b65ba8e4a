#ifndef KORVANE_RESULTS_CONVERGENCEACCOUNT_H
#define KORVANE_RESULTS_CONVERGENCEACCOUNT_H

#include <ostream>
#include <string>
#include <vector>

#include "results/RunRecord.h"

namespace korvane {

// The account of a job's runs (or refits) that it gives on standard error at
// its end: how many converged by the mode's own test and how many stopped at
// the iteration limit, how much the parameters still moved in the last
// iteration, the best bound, which run found it and how many came close to
// it, the spread of the bounds, and the marked runs. A researcher reads from
// it how far to trust the best fit.
class ConvergenceAccount {
public:
    struct Terms {
        const char* fits = "runs";  // what is counted
        const char* fit = "run";    // one of them
        // Runs of one network compare by their bounds; refits of different
        // samples do not, and get no best or spread.
        bool boundsComparable = true;
        int iterationLimit = 0;          // Max_Num_Of_EM_Iterations, named in the advice
        bool suggestModeOne = false;     // the advice points to mode 1
        unsigned long numOfClasses = 0;  // K of the runs; 0: not known, not told
    };

    explicit ConvergenceAccount(const Terms& accountTerms) : terms(accountTerms) {}

    // Runs whose bound cannot be a result are counted apart from the rest.
    void add(const RunRecord& record, bool possibleBound);

    // Nothing when no run was added.
    void write(std::ostream& out) const;

    // Runs within this relative distance of the best bound count as having
    // found it.
    static constexpr double kNearBest = 1e-6;

private:
    struct Entry {
        unsigned long long run;
        double bound;
        FitOutcome::Ending ending;
        bool tested;
        double largestChange;
        std::string marks;
        bool marked;
        bool extreme;  // a parameter at infinity
        // Classes that are copies of others (the duplicate marks' groups,
        // counted over their members beyond the first).
        unsigned long copiedClasses;
    };
    void writeBounds(std::ostream& out) const;
    void writeMarked(std::ostream& out, int marked) const;

    Terms terms;
    std::vector<Entry> entries;  // runs with a possible bound, in run order
    int impossible = 0;
};

}  // namespace korvane

#endif
