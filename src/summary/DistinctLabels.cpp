#include "summary/DistinctLabels.h"

#include <functional>

#include "summary/TextFields.h"

namespace korvane {

namespace {

// The standard library's string hash (its low bits, which pick the slot,
// depend on every byte); never 0, which marks an empty slot.
uint64_t labelHash(const std::string& label) {
    const uint64_t hash = std::hash<std::string>()(label);
    return hash == 0 ? 1 : hash;
}

}  // namespace

void DistinctLabels::grow() {
    std::vector<uint64_t> old;
    old.swap(slots);
    slots.assign(old.empty() ? 1024 : 2 * old.size(), 0);
    const size_t mask = slots.size() - 1;
    for (const uint64_t hash : old) {
        if (hash == 0) continue;
        size_t i = hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = hash;
    }
}

void DistinctLabels::add(const std::string& label, VertexTableReader& table) {
    // At most three quarters full, so that a probe ends soon.
    if (4 * (used + 1) > 3 * slots.size()) grow();
    const uint64_t hash = labelHash(label);
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    bool seen = false;
    for (; slots[i] != 0; i = (i + 1) & mask) seen = seen || slots[i] == hash;
    const size_t vertex = table.verticesRead() - 1;
    if (seen) {
        const size_t line = table.vertexLine();
        size_t earlierLine = 0;
        const size_t earlier = table.firstVertexWithLabel(label, &earlierLine);
        if (earlier < vertex)
            throw InputError(whereInFile(table.path(), line) + "the label " + quotedText(label) +
                             " of vertex " + std::to_string(vertex) + " is also that of vertex " +
                             std::to_string(earlier) + " (line " + std::to_string(earlierLine) +
                             "): every vertex has a label of its own");
    }
    slots[i] = hash;
    ++used;
}

}  // namespace korvane
