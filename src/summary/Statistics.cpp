/*
 * Computes sample statistics on doubles and compares values by relative distance. Too few values
 * give NaN instead of an error, so callers have to expect it.
 */
#include "summary/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return NOT_A_NUMBER;
    double sum = 0.0;
    for (double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

double sampleStandardDeviation(const std::vector<double>& values) {
    if (values.size() < 2) return NOT_A_NUMBER;
    // Two passes: summing squared deviations from the mean avoids the
    // cancellation of the sum-of-squares formula for values far from 0.
    const double centre = mean(values);
    double squares = 0.0;
    for (double value : values) squares += (value - centre) * (value - centre);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return NOT_A_NUMBER;
    std::sort(values.begin(), values.end());
    // A fractional position in the sorted values, for p from 0 to 1. With 10, 20, 30, 40 and p =
    // 0.25 it is 0.75, which gives 10 + 0.75 * 10 = 17.5.
    const double h = static_cast<double>(values.size() - 1) * p;
    const size_t below = static_cast<size_t>(std::floor(h));
    // Taken for p = 1 or a single value, where no neighbour above exists to interpolate with.
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (h - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

bool isWithinRelative(double value, double reference, double relativeTolerance) {
    // A reference of 0 leaves no margin, and a NaN on either side gives false.
    return std::fabs(value - reference) <= relativeTolerance * std::fabs(reference);
}

}  // namespace korvane
