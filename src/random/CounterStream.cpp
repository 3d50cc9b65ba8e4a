/*
 * Fixes key and counter once, then computes random words a block at a time.
 */
#include "random/CounterStream.h"

namespace korvane {

CounterStream::CounterStream(uint64_t seed, uint64_t sample, StreamPurpose purpose) {
    key = {{seed, static_cast<uint64_t>(purpose)}};
    counter = {{sample, 0, 0, 0}};
}

void CounterStream::refill() {
    words = generator(counter, key);
    // Stepped after generating, so the first block is number 0.
    ++counter.v[1];
    next = 0;
}

}  // namespace korvane
