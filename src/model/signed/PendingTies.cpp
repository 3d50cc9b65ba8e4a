/*
 * Keeps a set of ordered vertex pairs in an open-addressing hash table, each pair packed into one
 * 64-bit key. Lookup, erase and insert probe linearly from the key's hash until they meet the key
 * or an empty slot, so insert keeps at least half of the slots empty. The slot count stays a power
 * of two, as the index masks need.
 */
#include "model/signed/PendingTies.h"

namespace korvane {

namespace {

const uint64_t kEmpty = 0;
const uint64_t kErased = ~uint64_t(0);

}  // namespace

PendingTies::PendingTies() : slots(16, kEmpty), count(0), erased(0) {}

uint64_t PendingTies::keyOf(uint32_t from, uint32_t to) {
    // Adding 1 keeps the pair (0, 0) apart from kEmpty.
    return ((static_cast<uint64_t>(from) << 32) | to) + 1;
}

size_t PendingTies::slotOf(uint64_t key) const {
    // Fibonacci hashing spreads consecutive vertex numbers over the table.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots.size() - 1);
}

bool PendingTies::contains(uint32_t from, uint32_t to) const {
    const uint64_t key = keyOf(from, to);
    for (size_t slot = slotOf(key);; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == key) return true;
        if (slots[slot] == kEmpty) return false;
    }
}

bool PendingTies::erase(uint32_t from, uint32_t to) {
    const uint64_t key = keyOf(from, to);
    for (size_t slot = slotOf(key);; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == key) {
            // Marking the slot kEmpty would end the probes for keys stored beyond it.
            slots[slot] = kErased;
            --count;
            ++erased;
            return true;
        }
        if (slots[slot] == kEmpty) return false;
    }
}

void PendingTies::insert(uint32_t from, uint32_t to) {
    // Erased slots lengthen probes too, so they count towards the load. With 16 slots, 8 live keys
    // double the table, while 2 live and 6 erased rebuild it at 16.
    if (2 * (count + erased + 1) > slots.size())
        rehash(4 * (count + 1) > slots.size() ? 2 * slots.size() : slots.size());
    const uint64_t key = keyOf(from, to);
    size_t reusable = slots.size();
    size_t slot = slotOf(key);
    for (;; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == key) return;
        if (slots[slot] == kEmpty) break;
        // The first erased slot is only remembered, since the key may still follow further on.
        if (slots[slot] == kErased && reusable == slots.size()) reusable = slot;
    }
    if (reusable != slots.size()) {
        slot = reusable;
        --erased;
    }
    slots[slot] = key;
    ++count;
}

void PendingTies::rehash(size_t capacity) {
    std::vector<uint64_t> old(capacity, kEmpty);
    old.swap(slots);
    erased = 0;
    for (uint64_t key : old) {
        if (key == kEmpty || key == kErased) continue;
        size_t slot = slotOf(key);
        while (slots[slot] != kEmpty) slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = key;
    }
}

}  // namespace korvane
