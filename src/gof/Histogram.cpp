/*
 * Turns raw values into (value, count) pairs by sorting and counting runs, and finds a count by
 * binary search, which needs that increasing order.
 */
#include "gof/Histogram.h"

#include <algorithm>

namespace korvane {
namespace gof {

Histogram histogramOf(std::vector<std::int64_t> values) {
    std::sort(values.begin(), values.end());
    Histogram histogram;
    for (std::int64_t value : values) {
        // {2, 0, 2} sorts to 0, 2, 2 and gives (0, 1), (2, 2).
        if (histogram.empty() || histogram.back().first != value) histogram.push_back({value, 0});
        ++histogram.back().second;
    }
    return histogram;
}

std::uint64_t countOf(const Histogram& histogram, std::int64_t value) {
    const auto it = std::lower_bound(histogram.begin(), histogram.end(), value,
                                     [](const std::pair<std::int64_t, std::uint64_t>& entry,
                                        std::int64_t v) { return entry.first < v; });
    // The search stops at a larger value when value is absent.
    return it != histogram.end() && it->first == value ? it->second : 0;
}

}  // namespace gof
}  // namespace korvane
