#ifndef KORVANE_PREPARE_DROPPEDLINES_H
#define KORVANE_PREPARE_DROPPEDLINES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::prepare {

// The lines (of a graph file: the edges) left out for one reason: how many,
// and the smallest line numbers, in whatever order they are found (repeated
// pairs are found pair by pair, not line by line). A number added twice (an
// undirected edge gives two ties) is shown once but counts twice.
class DroppedLines {
public:
    static constexpr size_t kShown = 5;

    void add(uint64_t line);
    uint64_t count() const { return total; }
    // Up to kShown line numbers, ascending.
    std::vector<uint64_t> firstLines() const;

private:
    std::vector<uint64_t> smallest;  // a max-heap of at most kShown numbers
    uint64_t total = 0;
};

}  // namespace korvane::prepare

#endif
