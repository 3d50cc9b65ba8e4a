/*
 * Scores each way of cutting the ascending groups at grid points into two or three intervals and
 * returns the best cuts. The model is shared working state: each trial restarts it from the
 * trial's rows before its bound is read, so it ends at the last partition tried, not the best one.
 */
#include "model/signed/ThresholdSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

// Cut points at evenly spread gaps 1 .. D - 1, ascending, without repeats.
std::vector<size_t> gridOfCuts(size_t D, size_t points) {
    std::vector<size_t> grid;
    const size_t gaps = D - 1;
    const size_t count = std::min(points, gaps);
    for (size_t p = 1; p <= count; ++p) {
        // With D = 10 and 3 points the quotients 2.5, 5 and 7.5 round to the cuts 3, 5 and 8. When
        // points reaches D - 1 the quotient is p itself, so every gap is used.
        const size_t cut = static_cast<size_t>(std::llround(
            static_cast<double>(p) * static_cast<double>(D) / static_cast<double>(count + 1)));
        const size_t inRange = std::min(std::max<size_t>(cut, 1), gaps);
        if (grid.empty() || grid.back() < inRange) grid.push_back(inRange);
    }
    return grid;
}

}  // namespace

ThresholdSearchResult searchThresholds(GroupedExcessTrustModel& model, size_t gridPoints,
                                       size_t keep) {
    ThresholdSearchResult result;
    const uint32_t K = model.numOfClasses();
    const size_t D = model.numOfGroups();
    if (K < 2 || K > 3 || D < 2) return result;
    const std::vector<size_t> grid = gridOfCuts(D, gridPoints);
    result.gridPoints = grid.size();
    std::vector<std::pair<double, ThresholdCuts>> scored;
    auto score = [&](const ThresholdCuts& cuts) {
        model.start(thresholdRows(D, K, cuts, 1.0));
        const double bound = model.bound();
        // A partition whose bound is not a number cannot be ranked.
        if (!std::isnan(bound)) scored.emplace_back(bound, cuts);
    };
    for (size_t a = 0; a < grid.size(); ++a) {
        if (K == 2) {
            score({grid[a]});
            continue;
        }
        // Starting b after a keeps the two cuts ascending and distinct: G grid points give G(G -
        // 1)/2 pairs, none when G is 1.
        for (size_t b = a + 1; b < grid.size(); ++b) score({grid[a], grid[b]});
    }
    result.scored = scored.size();
    // Best first; among equal bounds the earlier partition of the grid.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    for (size_t i = 0; i < scored.size() && i < keep; ++i) result.best.push_back(scored[i].second);
    // Stays 0 when nothing was scored, so read it together with scored.
    if (!scored.empty()) result.bestScore = scored.front().first;
    return result;
}

}  // namespace korvane
