#ifndef KORVANE_EM_POSSIBLEBOUND_H
#define KORVANE_EM_POSSIBLEBOUND_H

#include <cmath>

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

}  // namespace korvane

#endif
