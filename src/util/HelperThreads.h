#ifndef KORVANE_UTIL_HELPERTHREADS_H
#define KORVANE_UTIL_HELPERTHREADS_H

#include <functional>

namespace korvane {

// Runs the pieces of one piece of inner work of a fit (the rows of an
// E-step, the trial steps of a step search): piece(0) on the caller and
// piece(1) .. piece(count - 1) on helper threads that stay parked between
// uses, since starting a thread costs tens of microseconds and a fit hands
// out work hundreds of times. Helpers are started when none is parked; a
// piece no helper has taken by the time the caller is done with its own is
// run by the caller, so the work ends even when no thread is to be had.
// Returns when every piece has run, and rethrows the first failure.
void runPieces(int count, const std::function<void(int)>& piece);

}  // namespace korvane

#endif
