#ifndef KORVANE_MODEL_SIGNED_PENDINGTIES_H
#define KORVANE_MODEL_SIGNED_PENDINGTIES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// The ties of one sign read so far whose reverse tie has not been read: a set
// of (sender, receiver) pairs with open addressing, so that loading costs one
// probe per tie and holds no more than the pending ties, whatever N is.
class PendingTies {
public:
    PendingTies();

    // Removes the tie from -> to when it is pending; tells whether it was.
    bool erase(uint32_t from, uint32_t to);
    // Adds the tie from -> to; adding a pending tie again changes nothing.
    void insert(uint32_t from, uint32_t to);
    bool contains(uint32_t from, uint32_t to) const;
    // Asks the processor to fetch the slot where the tie from -> to is
    // looked up, ahead of an erase or insert of it; changes nothing.
    void prefetch(uint32_t from, uint32_t to) const {
        __builtin_prefetch(&slots[slotOf(keyOf(from, to))]);
    }
    size_t size() const { return count; }

private:
    static uint64_t keyOf(uint32_t from, uint32_t to);
    size_t slotOf(uint64_t key) const;
    void rehash(size_t capacity);

    std::vector<uint64_t> slots;  // 0 empty, otherwise key + 1
    size_t count;
};

}  // namespace korvane

#endif
