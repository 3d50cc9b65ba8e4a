#ifndef KORVANE_SUMMARY_STATISTICS_H
#define KORVANE_SUMMARY_STATISTICS_H

#include <vector>

// The few statistics the summaries report. Functions of an empty sample (or,
// for the standard deviation, of a single value) return NaN, which the
// tables print as NA.

namespace korvane {

double mean(const std::vector<double>& values);

// Sample standard deviation with divisor n - 1: the bootstrap standard error
// of an estimate is the spread of its refits around their own mean.
double sampleStandardDeviation(const std::vector<double>& values);

// The p-quantile (0 <= p <= 1) by linear interpolation between order
// statistics, the definition R's quantile() uses by default (type 7): with the
// values sorted as x[0] <= ... <= x[n-1], h = (n - 1) p, and the result is
// x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]).
double percentile(std::vector<double> values, double p);

// True when value lies within relativeTolerance * |reference| of reference.
bool isWithinRelative(double value, double reference, double relativeTolerance);

}  // namespace korvane

#endif
