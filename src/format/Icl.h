#ifndef KORVANE_FORMAT_ICL_H
#define KORVANE_FORMAT_ICL_H

#include <cmath>

namespace korvane {

// The integrated classification likelihood of a fit from its variational
// lower bound, for N vertices and K classes:
//   bound - (K - 1)/2 ln N - (K + 3)/2 ln(N (N - 1) / 2).
// The first penalty counts the free class proportions, the second the K
// excess-trust and three network-wide parameters against the number of
// dyads. The bootstrap's estimate files and korvane-summary's table both
// call this one function: the same bound gives the same bits in both.
inline double integratedClassificationLikelihood(double lowerBound, unsigned numOfVertices,
                                                 unsigned numOfClasses) {
    const double n = static_cast<double>(numOfVertices);
    const double k = static_cast<double>(numOfClasses);
    return lowerBound - ((k - 1.0) * 0.5) * std::log(n) -
           ((k + 3.0) * 0.5) * std::log(n * (n - 1.0) / 2.0);
}

}  // namespace korvane

#endif
