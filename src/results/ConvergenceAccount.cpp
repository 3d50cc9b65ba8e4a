/*
 * Collects one compact entry per finished run and, at the end of a job, turns the entries into a
 * short text report. Runs are added one at a time; those whose bound cannot be a result leave only
 * a count, so they enter the totals but no statistic. Writing makes one pass over the entries to
 * tally endings and marks, prints the summary line, and then adds the lines on parameter changes,
 * bounds, marked runs and advice that apply. Writing changes nothing in the account, and the order
 * of adding decides ties and the order in which marked runs are named.
 */
#include "results/ConvergenceAccount.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

// The largest finite double takes 309 digits before the point, so with sign, point and ten
// decimals it still fits in the 512 characters.
std::string boundText(double bound) {
    char text[512];
    std::snprintf(text, sizeof text, "%.10f", bound);
    return text;
}

// Three significant digits: 0.0123456 becomes 0.0123, and 1234.5 becomes 1.23e+03. Formatting
// apart from the stream keeps its precision and flags out of the result.
std::string shortNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// "1 run", "3 runs".
std::string counted(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The most marked runs that the account names one by one.
constexpr int kMarkedShown = 5;

}  // namespace

void ConvergenceAccount::add(const RunRecord& record, bool possibleBound) {
    if (!possibleBound) {
        ++impossible;
        return;
    }
    // Each group keeps one member as the original and counts the others: groups of 3 and 2 classes
    // give 2 + 1 = 3 copies, so a K of 5 leaves at most 2 distinct classes. The subtraction is
    // unsigned and relies on a group having at least one member.
    unsigned long copies = 0;
    for (const std::vector<unsigned long>& group : record.duplicateClasses)
        copies += static_cast<unsigned long>(group.size()) - 1;
    // The values are matched to Entry's fields by position, so a field added or moved there must
    // be added or moved here too.
    entries.push_back({record.run, record.bound, record.fit.ending, record.fit.tested,
                       record.fit.largestChange, record.marks(), record.marked(),
                       !record.extremeParameters.empty(), copies});
}

void ConvergenceAccount::write(std::ostream& out) const {
    // Impossible runs have no entry but belong to the total, which is the number that the summary
    // and the advice lines count against.
    const int total = static_cast<int>(entries.size()) + impossible;
    if (total == 0) return;
    int converged = 0, atLimit = 0, newtonCut = 0, marked = 0;
    int atLimitFinite = 0;  // at the limit without a parameter at infinity
    int diverged = 0, lowered = 0;
    int atInfinity = 0;
    std::vector<double> changes;
    // Fits without a test to meet (fixed iterations) cannot converge by it.
    bool fixedIterations = !entries.empty();
    for (const Entry& entry : entries) {
        if (entry.tested) fixedIterations = false;
        switch (entry.ending) {
            case FitOutcome::Ending::Converged:
                ++converged;
                break;
            case FitOutcome::Ending::NewtonNoStep:
            case FitOutcome::Ending::NewtonSingular:
                // Kept apart from the iteration limit, so these runs do not set off the advice to
                // raise it.
                ++newtonCut;
                break;
            case FitOutcome::Ending::Diverged:
                ++diverged;
                break;
            case FitOutcome::Ending::Lowered:
                ++lowered;
                break;
            case FitOutcome::Ending::IterationLimit:
            case FitOutcome::Ending::Abandoned:
                ++atLimit;
                if (!entry.extreme) ++atLimitFinite;
                break;
        }
        // Marks and infinite parameters are tallied independently of the ending, so one run can
        // count in several of these numbers.
        if (entry.marked) ++marked;
        if (entry.extreme) ++atInfinity;
        // A NaN has no place in an ordering and would break the sort below.
        if (!std::isnan(entry.largestChange)) changes.push_back(entry.largestChange);
    }
    out << "Convergence account of " << counted(total, terms.fit, terms.fits);
    if (fixedIterations) {
        out << ", each run for " << terms.iterationLimit
            << " EM iterations without a convergence test";
        if (newtonCut > 0) out << ": " << newtonCut << " ended on a Newton iteration cut short";
    } else {
        out << ": " << converged << " converged, " << atLimit << " stopped at the iteration limit";
        if (newtonCut > 0) out << ", " << newtonCut << " ended on a Newton iteration cut short";
        if (diverged > 0) out << ", " << diverged << " diverged";
        if (lowered > 0) out << ", " << lowered << " stopped where an iteration lowered the bound";
    }
    if (impossible > 0)
        out << (fixedIterations && newtonCut == 0 ? ": " : ", ") << impossible
            << " ended with a bound that cannot be a result";
    out << std::endl;
    if (!changes.empty()) {
        std::sort(changes.begin(), changes.end());
        // For an even count this takes the upper of the two middle values: of four changes, the
        // third smallest.
        out << "  largest change of alpha or a parameter in the last iteration: median "
            << shortNumber(changes[changes.size() / 2]) << ", at most "
            << shortNumber(changes.back()) << std::endl;
    }
    if (terms.boundsComparable) writeBounds(out);
    if (marked > 0) writeMarked(out, marked);
    // Runs whose parameters run off to infinity do not converge with more
    // iterations either: the advice is for the others.
    if (atLimitFinite > 0 && !fixedIterations)
        out << "  " << atLimitFinite << " of " << counted(total, terms.fit, terms.fits)
            << " stopped at the iteration limit before converging: raise "
               "Max_Num_Of_EM_Iterations (now "
            << terms.iterationLimit << ")"
            << (terms.suggestModeOne
                    ? "; mode 1, with several E-steps per iteration, converges in fewer iterations"
                    : "")
            << std::endl;
    if (atInfinity > 0)
        out << "  " << atInfinity << " of " << counted(total, terms.fit, terms.fits)
            << " ended with a parameter at infinity: no number of iterations gives it a finite "
               "estimate (see the warnings before the first run, if any)"
            << std::endl;
}

void ConvergenceAccount::writeBounds(std::ostream& out) const {
    // Reached with no entries when every run was impossible; the code below reads entries[0].
    if (entries.empty()) return;
    size_t best = 0;
    double worst = entries[0].bound;
    for (size_t at = 1; at < entries.size(); ++at) {
        // The earliest of equal bounds is the best, as in the merge.
        if (entries[at].bound > entries[best].bound) best = at;
        worst = std::min(worst, entries[at].bound);
    }
    const double bestBound = entries[best].bound;
    // The tolerance scales with the size of the best bound, whose absolute value is taken because
    // bounds are normally negative: a best of -2000 admits bounds down to about -2000.002. A
    // finite best run counts itself.
    int nearBest = 0;
    for (const Entry& entry : entries)
        if (std::fabs(entry.bound - bestBound) <= kNearBest * std::fabs(bestBound)) ++nearBest;
    out << "  best lower bound " << boundText(bestBound) << ", by " << terms.fit << " "
        << entries[best].run << "; " << nearBest << " of "
        << counted(static_cast<long>(entries.size()), terms.fit, terms.fits) << " within "
        << kNearBest << " of it (relative)" << std::endl;
    // With a single run the best and the worst are the same, so a spread would say nothing.
    if (entries.size() > 1)
        out << "  the bounds spread over " << shortNumber(bestBound - worst) << " (worst "
            << boundText(worst) << ")" << std::endl;
    // Runs that agree on a point where classes are copies of each other
    // certify no more than a smaller K.
    if (entries[best].copiedClasses > 0 && terms.numOfClasses > 0)
        out << "  the best " << terms.fit << "'s classes duplicate each other ("
            << entries[best].marks << "): it has at most "
            << terms.numOfClasses - entries[best].copiedClasses << " distinct class"
            << (terms.numOfClasses - entries[best].copiedClasses == 1 ? "" : "es") << " of "
            << terms.numOfClasses << ", so a smaller K fits as well unless more starts find the "
            << "copies apart" << std::endl;
}

// The caller passes the full number of marked runs, since the loop stops early and could not
// supply it for the heading.
void ConvergenceAccount::writeMarked(std::ostream& out, int marked) const {
    out << "  marked: " << counted(marked, terms.fit, terms.fits)
        << " (a parameter at infinity, classes that duplicate each other, or a Newton "
           "iteration cut short):";
    int shown = 0;
    for (const Entry& entry : entries) {
        if (!entry.marked) continue;
        // Tested only on meeting a further marked run, so exactly five are listed without the dots
        // and a sixth brings them.
        if (shown == kMarkedShown) {
            out << "; ...";
            break;
        }
        out << (shown == 0 ? " " : "; ") << terms.fit << " " << entry.run << " " << entry.marks;
        ++shown;
    }
    out << std::endl;
}

}  // namespace korvane
