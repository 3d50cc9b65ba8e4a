#ifndef KORVANE_MODEL_SIGNED_NEIGHBOURSTARTS_H
#define KORVANE_MODEL_SIGNED_NEIGHBOURSTARTS_H

#include <cstdint>
#include <vector>

#include "model/DataTypes.h"
#include "model/signed/DegreeGroups.h"

namespace korvane {

// Starts for a fit of K classes made from the best fits of its neighbours,
// K - 1 and K + 1, which the random and threshold starts often miss: a K fit
// can hold every K - 1 fit with one class split in two, and a K + 1 fit with
// two classes merged is a K fit.
//
// The rows are tau over degree groups (D rows of the fit's class count),
// not yet normalised; they start a run as any start's rows do.

// The classes of a fit in ascending order of the mean received-sign sum of
// their vertices (weighted by tau): the order in which classes are
// neighbours on the line of sums.
std::vector<uint32_t> classesBySum(const DegreeGroups& groups, const DoubleVector& tau, uint32_t K);

// Rows of K + 1 classes from the rows of K: class `split` keeps its column
// and gives part of its weight to a new last column. The groups of the class
// at or below its median sum (the median of its vertices, weighted by tau)
// keep the share lowShare of their weight and give the rest; those above,
// the reverse. lowShare 0.8 separates the halves; near 0.5 the start is
// close to the K fit itself with one class copied, from which EM moves only
// where a split raises the bound.
DoubleVector splitClassRows(const DegreeGroups& groups, const DoubleVector& tau, uint32_t K,
                            uint32_t split, double lowShare);

// Rows of K - 1 classes from the rows of K: the columns first and second
// (distinct) summed into the lower of the two, the other removed.
DoubleVector mergeClassRows(const DoubleVector& tau, uint32_t K, uint32_t first, uint32_t second);

}  // namespace korvane

#endif
