#ifndef KORVANE_RANDOM_COUNTERSTREAM_H
#define KORVANE_RANDOM_COUNTERSTREAM_H

#include <cstdint>

#include <Random123/philox.h>

namespace korvane {

// What a stream is drawn for: the network of a bootstrap sample, the random
// start of the sample's refit, or the start of an estimation run over degree
// groups (numbered by its run). Each purpose is a stream of its own, so that
// how many numbers one takes never moves another.
enum class StreamPurpose : uint64_t { Network = 0, RefitStart = 1, RunStart = 2 };

// A stream of random numbers that depends on the seed, the sample index and
// the purpose alone: a counter-based generator (Philox 4x64 with 10 rounds)
// keyed by (seed, purpose), whose counter holds the sample index and the
// number of the block of four words drawn so far. Sample s therefore gets the
// same numbers in any range, split over any jobs, on any number of threads,
// and no two samples' streams overlap (each has 2^64 blocks of its own).
class CounterStream {
public:
    CounterStream(uint64_t seed, uint64_t sample, StreamPurpose purpose);

    // The next 64 random bits.
    uint64_t bits() {
        if (next == 4) refill();
        return words.v[next++];
    }

    // A uniform on the open interval (0, 1): the top 53 bits of a word,
    // centred in their cell of width 2^-53, so neither 0 nor 1 occurs.
    double uniform() { return (static_cast<double>(bits() >> 11) + 0.5) * 0x1.0p-53; }

private:
    void refill();

    r123::Philox4x64 generator;
    r123::Philox4x64::key_type key;
    r123::Philox4x64::ctr_type counter;
    r123::Philox4x64::ctr_type words;
    int next = 4;
};

}  // namespace korvane

#endif
