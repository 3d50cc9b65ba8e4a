#ifndef KORVANE_GOF_DEGREESTATISTICS_H
#define KORVANE_GOF_DEGREESTATISTICS_H

#include "gof/Histogram.h"
#include "gof/SignedAdjacency.h"

namespace korvane {
namespace gof {

// The distributions over the vertices of their positive and negative in-
// and out-degrees, and of the received-sign sum (positive in-degree minus
// negative in-degree: the statistic the model's classes are built on).
// Every vertex counts, those without ties at 0. O(N + ties).
struct DegreeDistributions {
    Histogram positiveIn, positiveOut, negativeIn, negativeOut, receivedSignSum;
};

DegreeDistributions degreeDistributions(const SignedAdjacency& graph);

}  // namespace gof
}  // namespace korvane

#endif
