#include "model/ProcessSeed.h"

#include <Rmath.h>

namespace korvane {

void seedRandomGenerator(unsigned seed1, unsigned seed2) {
    // Fixed points of the two multiply-with-carry halves of the generator.
    const unsigned kFixedFirst = 2422800383u;
    const unsigned kFixedSecond = 1179647999u;
    const unsigned kReplacementFirst = 1234567u;
    const unsigned kReplacementSecond = 7654321u;
    if (seed1 == 0 || seed1 == kFixedFirst) seed1 = kReplacementFirst;
    if (seed2 == 0 || seed2 == kFixedSecond) seed2 = kReplacementSecond;
    set_seed(seed1, seed2);
}

}  // namespace korvane
