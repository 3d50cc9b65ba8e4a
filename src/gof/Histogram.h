#ifndef KORVANE_GOF_HISTOGRAM_H
#define KORVANE_GOF_HISTOGRAM_H

#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {
namespace gof {

// How many vertices (or ties) have each value of a statistic: (value,
// count) pairs in increasing order of value, values with count 0 left out.
using Histogram = std::vector<std::pair<std::int64_t, std::uint64_t>>;

// The histogram of values (which it sorts): O(n log n), n the vertices or
// ties, never more than the values themselves.
Histogram histogramOf(std::vector<std::int64_t> values);

// The count of value in histogram (0 where it has none).
std::uint64_t countOf(const Histogram& histogram, std::int64_t value);

}  // namespace gof
}  // namespace korvane

#endif
