#ifndef KORVANE_VAR_GROUPEDREFIT_H
#define KORVANE_VAR_GROUPEDREFIT_H

#include "grouped/GroupedFit.h"
#include "model/DataTypes.h"
#include "model/signed/GroupedStarts.h"
#include "model/signed/MMExcessTrustModel.h"

namespace korvane {

// The weight of a class's own interval in the start of a grouped refit: the
// middle of the range the starts of mode 3 draw from, so the start is fixed
// by the sample and the true classes and draws nothing.
constexpr double kTrueThresholdWeight = 0.8;

// The threshold partition closest to the true classes Z over the groups:
// the classes ordered by the mean received-sign sum of their true members
// (classes without one last), each given an interval of the ascending sums
// with about as many vertices as it truly holds. order[p] is the true class
// of the p-th interval.
struct TrueThresholds {
    ThresholdCuts cuts;
    std::vector<uint32_t> order;
};
TrueThresholds trueClassThresholds(const DegreeGroups& groups, const UnsignedIntVector& Z,
                                   uint32_t K);

// The soft start rows (D * K) of that partition, in the true classes' own
// columns, so that the refit's class k stays the fitted model's class k.
DoubleVector trueThresholdRows(const DegreeGroups& groups, const UnsignedIntVector& Z, uint32_t K);

// Refits the sample loaded in refit as an estimation over degree groups
// does (to convergence, from the true classes' thresholds), then leaves the
// fit in refit, tau expanded to one row per vertex, so that its bound, ICL
// and parameters are read and written as those of any refit.
//
// With compact given, tau is not expanded (the refit model is left without
// rows of tau): compact takes the fit's bound and the K x K counts of the
// class matching instead, which is what a bootstrap refit needs of tau, so a
// refit holds O(N) memory, not O(N K).
struct CompactGroupedRefit {
    double bound = 0;
    DoubleMatrix classCounts;  // [generating class l][refit class k]
};
FitOutcome refitOverGroups(MMExcessTrustModel& refit, const UnsignedIntVector& Z,
                           const GroupedFitSettings& settings = GroupedFitSettings(),
                           CompactGroupedRefit* compact = nullptr);

}  // namespace korvane

#endif
