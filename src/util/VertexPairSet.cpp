#include "util/VertexPairSet.h"

namespace korvane {

std::size_t VertexPairSet::slotsFor(std::size_t wanted) {
    std::size_t slotCount = 16;
    while (slotCount / 2 < wanted) slotCount *= 2;
    return slotCount;
}

void VertexPairSet::reset(std::size_t wanted) {
    const std::size_t slotCount = slotsFor(wanted);
    slots.assign(slotCount, 0);
    mask = slotCount - 1;
    shift = 64;
    for (std::size_t s = slotCount; s > 1; s /= 2) --shift;
    count = 0;
}

void VertexPairSet::release() {
    std::vector<uint64_t>().swap(slots);
    mask = 0;
    shift = 64;
    count = 0;
}

bool VertexPairSet::contains(uint32_t a, uint32_t b) const {
    if (a == b || count == 0) return false;
    const uint64_t key = keyOf(a, b);
    for (std::size_t slot = firstSlot(key);; slot = (slot + 1) & mask) {
        if (slots[slot] == key) return true;
        if (slots[slot] == 0) return false;
    }
}

bool VertexPairSet::insert(uint32_t a, uint32_t b) {
    if (a == b) return false;
    if (count + 1 > slots.size() / 2) grow();
    const uint64_t key = keyOf(a, b);
    std::size_t slot = firstSlot(key);
    for (; slots[slot] != 0; slot = (slot + 1) & mask)
        if (slots[slot] == key) return false;
    slots[slot] = key;
    ++count;
    return true;
}

void VertexPairSet::grow() {
    std::vector<uint64_t> old;
    old.swap(slots);
    const std::size_t held = count;
    reset(old.size());  // twice the slots: room for old.size() pairs
    for (uint64_t key : old) {
        if (key == 0) continue;
        std::size_t slot = firstSlot(key);
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = key;
    }
    count = held;
}

}  // namespace korvane
