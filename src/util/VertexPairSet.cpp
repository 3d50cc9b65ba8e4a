#include "util/VertexPairSet.h"

namespace korvane {

namespace {

const uint64_t kEmpty = 0;

}  // namespace

VertexPairSet::VertexPairSet() : slots(16, kEmpty), count(0) {}

void VertexPairSet::reset(size_t wanted) {
    size_t capacity = 16;
    while (capacity / 2 < wanted) capacity *= 2;
    slots.assign(capacity, kEmpty);
    count = 0;
}

void VertexPairSet::release() {
    std::vector<uint64_t>(16, kEmpty).swap(slots);
    count = 0;
}

uint64_t VertexPairSet::keyOf(uint32_t from, uint32_t to) {
    return ((static_cast<uint64_t>(from) << 32) | to) + 1;
}

size_t VertexPairSet::slotOf(uint64_t key) const {
    // Fibonacci hashing spreads consecutive vertex numbers over the table.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots.size() - 1);
}

bool VertexPairSet::contains(uint32_t from, uint32_t to) const {
    const uint64_t key = keyOf(from, to);
    for (size_t slot = slotOf(key);; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == key) return true;
        if (slots[slot] == kEmpty) return false;
    }
}

bool VertexPairSet::erase(uint32_t from, uint32_t to) {
    const uint64_t key = keyOf(from, to);
    const size_t mask = slots.size() - 1;
    size_t hole = slotOf(key);
    for (;; hole = (hole + 1) & mask) {
        if (slots[hole] == key) break;
        if (slots[hole] == kEmpty) return false;
    }
    // Linear probing without tombstones: the keys after the hole that may
    // live there (the hole lies between their home slot and where they are)
    // move back into it, so that every key stays reachable from its home and
    // erased pairs leave nothing behind.
    for (size_t next = (hole + 1) & mask; slots[next] != kEmpty; next = (next + 1) & mask) {
        const size_t home = slotOf(slots[next]);
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole] = kEmpty;
    --count;
    return true;
}

bool VertexPairSet::insert(uint32_t from, uint32_t to) {
    if (2 * (count + 1) > slots.size()) rehash(2 * slots.size());
    const uint64_t key = keyOf(from, to);
    size_t slot = slotOf(key);
    for (;; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == key) return false;
        if (slots[slot] == kEmpty) break;
    }
    slots[slot] = key;
    ++count;
    return true;
}

void VertexPairSet::rehash(size_t capacity) {
    std::vector<uint64_t> old(capacity, kEmpty);
    old.swap(slots);
    for (uint64_t key : old) {
        if (key == kEmpty) continue;
        size_t slot = slotOf(key);
        while (slots[slot] != kEmpty) slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = key;
    }
}

}  // namespace korvane
