#ifndef KORVANE_MODEL_PROCESSSEED_H
#define KORVANE_MODEL_PROCESSSEED_H

namespace korvane {

// Seeds the process-wide generator (the random starts of modes 0 and 1 and
// the legacy draws of mode 2) with the two seeds of a run or sample range. A
// seed that is a fixed point of the generator's update (0 for either seed,
// 2422800383 for the first, 1179647999 for the second) would make every draw
// degenerate or loop forever, so it is replaced by a fixed ordinary value;
// every other seed is used as it is.
void seedRandomGenerator(unsigned seed1, unsigned seed2);

}  // namespace korvane

#endif
