#ifndef KORVANE_RESULTS_POSSIBLEBOUND_H
#define KORVANE_RESULTS_POSSIBLEBOUND_H

#include <cmath>
#include <vector>

namespace korvane {

// The lower bound of a fit bounds a log-likelihood of discrete data, which is
// never above 0: a positive bound (or one that is not a number) comes from
// overflowed or unusable arithmetic, not from a fit, and must never stand as
// a best result. Returns why the bound cannot be a result, or null when it
// can (minus infinity is left to the callers, who never take it as a best).
inline const char* impossibleBoundReason(double bound) {
    if (std::isnan(bound)) return "it is not a number";
    if (bound > 0)
        return "it is positive, and a bound on the log-likelihood of discrete data cannot be";
    return nullptr;
}

// The largest magnitude of a parameter that a run may reach. Past it the
// terms of the bound cancel far below their size, so the bound is lost to
// rounding: the likelihood has no finite maximum on the network (all ties
// of one sign, say), and the run is not a fit, however it ended.
constexpr double kLargestParameter = 1e3;

// Why a run whose parameters passed kLargestParameter is not a result.
inline constexpr const char* kDivergedReason =
    "a parameter passed 1000 in magnitude, where the bound is lost to rounding: the likelihood "
    "has no finite maximum on this network";

// Whether an excess-trust or network-wide parameter passed kLargestParameter.
inline bool passesLargestParameter(const std::vector<double>& excessTrustTheta, double negDenTheta,
                                   double negRecTheta, double posRecTheta) {
    bool beyond = std::fabs(negDenTheta) > kLargestParameter ||
                  std::fabs(negRecTheta) > kLargestParameter ||
                  std::fabs(posRecTheta) > kLargestParameter;
    for (double theta : excessTrustTheta) beyond = beyond || std::fabs(theta) > kLargestParameter;
    return beyond;
}

}  // namespace korvane

#endif
