#ifndef KORVANE_UTIL_VERTEXPAIRSET_H
#define KORVANE_UTIL_VERTEXPAIRSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// A set of ordered pairs (from, to) of vertex numbers in one flat table (open
// addressing, linear probing, at most half full): a lookup reads one or two
// neighbouring slots, where an ordered set per vertex walks several scattered
// tree nodes, and the table holds no more than the pairs in it.
class VertexPairSet {
public:
    VertexPairSet();

    // Removes the pair when it is held; tells whether it was.
    bool erase(uint32_t from, uint32_t to);
    // Adds the pair; adding a held pair again changes nothing. Tells whether
    // the pair was new, so that a caller can find repeats in one probe.
    bool insert(uint32_t from, uint32_t to);
    bool contains(uint32_t from, uint32_t to) const;
    // Asks the processor to fetch the slot where the pair is looked up, ahead
    // of an erase or insert of it; changes nothing.
    void prefetch(uint32_t from, uint32_t to) const {
        __builtin_prefetch(&slots[slotOf(keyOf(from, to))]);
    }
    size_t size() const { return count; }

    // Empties the set and sizes its table for count pairs, so that inserting
    // up to that many does not grow it; the work is in proportion to count,
    // not to the size the table had.
    void reset(size_t count);
    // Empties the set and frees its table.
    void release();

private:
    static uint64_t keyOf(uint32_t from, uint32_t to);
    size_t slotOf(uint64_t key) const;
    void rehash(size_t capacity);

    std::vector<uint64_t> slots;  // 0 empty, otherwise key + 1
    size_t count;
};

}  // namespace korvane

#endif
