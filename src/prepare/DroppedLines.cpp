/*
 * Keeps the smallest distinct line numbers in a max-heap, whose front is the largest number held
 * and so the one a smaller newcomer pushes out.
 */
#include "prepare/DroppedLines.h"

#include <algorithm>

namespace korvane::prepare {

void DroppedLines::add(uint64_t line) {
    ++total;
    if (smallest.size() == kShown && line >= smallest.front()) return;
    if (std::find(smallest.begin(), smallest.end(), line) != smallest.end()) return;
    if (smallest.size() == kShown) {
        // With 3, 8, 9, 12, 20 held, adding 5 drops 20.
        std::pop_heap(smallest.begin(), smallest.end());
        smallest.back() = line;
    } else {
        smallest.push_back(line);
    }
    std::push_heap(smallest.begin(), smallest.end());
}

std::vector<uint64_t> DroppedLines::firstLines() const {
    std::vector<uint64_t> lines = smallest;
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace korvane::prepare
