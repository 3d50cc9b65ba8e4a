#ifndef KORVANE_MODEL_SIGNED_TIEPAIRTABLE_H
#define KORVANE_MODEL_SIGNED_TIEPAIRTABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// The signed ties read so far, one entry per unordered vertex pair {a, b}
// that holds a tie: which of its two ties were read and the sign of the
// first. Recording a tie probes the table once, and the one probe tells both
// whether its ordered pair was read before (a repeat) and whether the pair
// has become mutual with one sign (the reverse tie, of the same sign, was
// read before).
//
// One 64-bit slot per entry in a flat table (open addressing, linear
// probing, at most three quarters full, never shrunk): the sender and the
// receiver of the first tie, 31 bits each, its sign and whether the reverse
// tie was read. At 8 bytes a slot the table takes 11 to 22 bytes per pair
// held at its fullest, once grown past its first size, and 32 while it
// doubles: no more than that per tie, whatever N is.
class TiePairTable {
public:
    enum class Tie {
        Repeated,  // its ordered pair was read before: nothing changes
        Single,    // the first tie of its pair
        Opposed,   // the reverse tie was read before, with the other sign
        Mutual,    // the reverse tie was read before, with the same sign
    };

    TiePairTable();

    // Records the tie from -> to, negative or positive; from != to, both
    // below 2^31. lastOfPair: no later tie joins the same two vertices (in
    // a matrix read row by row, a tie below the diagonal), so the pair is
    // not kept: the table then holds only the pairs that may still get a
    // tie, and a tie recorded after that is answered as the pair's first.
    Tie record(uint32_t from, uint32_t to, bool negative, bool lastOfPair = false);
    // Asks the processor to fetch the slot where the pair of from -> to is
    // looked up, ahead of recording it; changes nothing.
    void prefetch(uint32_t from, uint32_t to) const {
        __builtin_prefetch(&slots[homeOf(from, to)]);
    }
    // Pairs held, and slots of the table (8 bytes each).
    size_t size() const { return count; }
    size_t capacity() const { return slots.size(); }

private:
    size_t homeOf(uint32_t a, uint32_t b) const {
        const uint64_t smaller = a < b ? a : b;
        const uint64_t larger = a < b ? b : a;
        // Fibonacci hashing, the top bits of the product: a pair's home in
        // the doubled table is twice its home, or one more, so that a
        // doubling writes the new table in order.
        return static_cast<size_t>(((smaller << 32 | larger) * 0x9E3779B97F4A7C15ull) >> shift);
    }
    void grow();
    // Empties the slot, moving later entries of its run back.
    void erase(size_t slot);

    std::vector<uint64_t> slots;  // 0 empty
    unsigned shift;               // 64 - log2 of the table size
    size_t count;
};

}  // namespace korvane

#endif
