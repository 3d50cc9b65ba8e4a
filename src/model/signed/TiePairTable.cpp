#include "model/signed/TiePairTable.h"

namespace korvane {

namespace {

// A held slot: sender << 33 | receiver << 2 of the first tie of its pair,
// then kNegative when that tie is negative and kReverseRead once the reverse
// tie is read.
const uint64_t kEmpty = 0;
const uint64_t kReverseRead = 1;
const uint64_t kNegative = 2;
const unsigned kFirstSizeBits = 4;

// The ordered pair of a slot's first tie, sender in the high 31 bits: never
// 0, since a tie joins two different vertices, so no held slot is empty.
uint64_t orderedPair(uint32_t from, uint32_t to) {
    return (static_cast<uint64_t>(from) << 31) | to;
}

uint32_t senderOf(uint64_t slot) {
    return static_cast<uint32_t>(slot >> 33);
}
uint32_t receiverOf(uint64_t slot) {
    return static_cast<uint32_t>(slot >> 2) & 0x7FFFFFFFu;
}

}  // namespace

TiePairTable::TiePairTable()
    : slots(size_t{1} << kFirstSizeBits, kEmpty), shift(64 - kFirstSizeBits), count(0) {}

TiePairTable::Tie TiePairTable::record(uint32_t from, uint32_t to, bool negative, bool lastOfPair) {
    const uint64_t forward = orderedPair(from, to);
    const uint64_t backward = orderedPair(to, from);
    const size_t mask = slots.size() - 1;
    size_t slot = homeOf(from, to);
    for (;; slot = (slot + 1) & mask) {
        const uint64_t held = slots[slot];
        if (held == kEmpty) break;
        const uint64_t pair = held >> 2;
        if (pair == forward) return Tie::Repeated;
        if (pair == backward) {
            if (held & kReverseRead) return Tie::Repeated;
            if (lastOfPair)
                erase(slot);
            else
                slots[slot] = held | kReverseRead;
            return ((held & kNegative) != 0) == negative ? Tie::Mutual : Tie::Opposed;
        }
    }
    if (lastOfPair) return Tie::Single;
    if (4 * (count + 1) > 3 * slots.size()) {
        grow();
        slot = homeOf(from, to);
        while (slots[slot] != kEmpty) slot = (slot + 1) & (slots.size() - 1);
    }
    slots[slot] = forward << 2 | (negative ? kNegative : 0);
    ++count;
    return Tie::Single;
}

void TiePairTable::erase(size_t hole) {
    // Linear probing without tombstones: the entries after the hole that may
    // live there (the hole lies between their home and where they are) move
    // back into it, so that every entry stays reachable from its home.
    const size_t mask = slots.size() - 1;
    for (size_t next = (hole + 1) & mask; slots[next] != kEmpty; next = (next + 1) & mask) {
        const size_t home = homeOf(senderOf(slots[next]), receiverOf(slots[next]));
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole] = kEmpty;
    --count;
}

void TiePairTable::grow() {
    std::vector<uint64_t> old(2 * slots.size(), kEmpty);
    old.swap(slots);
    --shift;
    const size_t mask = slots.size() - 1;
    for (uint64_t held : old) {
        if (held == kEmpty) continue;
        size_t slot = homeOf(senderOf(held), receiverOf(held));
        while (slots[slot] != kEmpty) slot = (slot + 1) & mask;
        slots[slot] = held;
    }
}

}  // namespace korvane
