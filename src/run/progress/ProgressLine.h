#ifndef KORVANE_RUN_PROGRESS_PROGRESSLINE_H
#define KORVANE_RUN_PROGRESS_PROGRESSLINE_H

#include <string>

#include "run/progress/Progress.h"

namespace korvane {

// A duration as a clock shows it: m:ss, or h:mm:ss from an hour on.
std::string clockText(double seconds);

// The time the fits still need, from the share of them done and the seconds
// they have taken so far, as if they went on at the same pace; negative
// while there is too little to go by (nothing done yet, or under a second).
double remainingSeconds(double shareDone, double secondsOfFits);

// The text of the progress line, in full, for example
//   runs 3/8 done, 4 running (iteration 57-63 of 300), 0:12 elapsed, about 0:25 left
//   samples 6/10 drawn, refits 2/10 done, 3 running (iteration 9 of 50), 0:04 elapsed
// or compact, for a narrow terminal:
//   runs 3/8, iteration 57-63/300, 0:12 elapsed, 0:25 left
//   drawn 6/10, refits 2/10, iteration 9/50, 0:04 elapsed
// The drawing is shown while it goes on, the iteration while fits run and
// a limit is known, the time left once it can be estimated (remaining not
// negative).
std::string progressLine(const ProgressModel::Snapshot& shot, double elapsedSeconds,
                         double remaining, bool compact = false);

}  // namespace korvane

#endif
