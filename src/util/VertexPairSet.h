#ifndef KORVANE_UTIL_VERTEXPAIRSET_H
#define KORVANE_UTIL_VERTEXPAIRSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// A set of unordered pairs of two distinct vertices in one flat table (open
// addressing, linear probing): a lookup reads one or two neighbouring slots
// where an ordered set per vertex walks several scattered tree nodes. The
// pair {a, b} is the pair {b, a}.
class VertexPairSet {
public:
    // Empties the set and sizes its table for count pairs: inserting up to
    // that many does not grow it, and the work is in proportion to count,
    // not to the table's size before.
    void reset(std::size_t count);
    // Empties the set and frees its table.
    void release();

    // False for a == b: such a pair is never held.
    bool contains(uint32_t a, uint32_t b) const;
    // Adds {a, b} (a != b); false when it was already held.
    bool insert(uint32_t a, uint32_t b);
    std::size_t size() const { return count; }

private:
    // Nonzero for distinct vertices, so 0 marks an empty slot.
    static uint64_t keyOf(uint32_t a, uint32_t b) {
        return a < b ? (static_cast<uint64_t>(b) << 32) | a : (static_cast<uint64_t>(a) << 32) | b;
    }
    std::size_t firstSlot(uint64_t key) const {
        // Multiplicative hashing: the high bits of the product mix every bit
        // of both vertex numbers.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    }
    static std::size_t slotsFor(std::size_t count);
    void grow();

    std::vector<uint64_t> slots;  // a power of two of them, at most half full
    std::size_t mask = 0;
    unsigned shift = 64;
    std::size_t count = 0;
};

}  // namespace korvane

#endif
