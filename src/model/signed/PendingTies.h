#ifndef KORVANE_MODEL_SIGNED_PENDINGTIES_H
#define KORVANE_MODEL_SIGNED_PENDINGTIES_H

#include "util/VertexPairSet.h"

namespace korvane {

// The ties of one sign read so far whose reverse tie has not been read, as
// (sender, receiver) pairs: loading costs one probe per tie and holds no more
// than the pending ties, whatever N is.
using PendingTies = VertexPairSet;

}  // namespace korvane

#endif
