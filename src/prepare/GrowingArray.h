#ifndef KORVANE_PREPARE_GROWINGARRAY_H
#define KORVANE_PREPARE_GROWINGARRAY_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace korvane::prepare {

// An array of plain values that grows by doubling through realloc. A large
// array lives in pages of its own, which realloc moves by remapping them:
// growing copies nothing and never holds the old and the new array at once,
// where a std::vector would copy every element and need both for a while
// (three times the memory at the moment of growing).
template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>, "realloc moves the bytes");

public:
    GrowingArray() = default;
    ~GrowingArray() { std::free(items); }
    GrowingArray(GrowingArray&& other) noexcept
        : items(std::exchange(other.items, nullptr)),
          count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, 0)) {}
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
        return *this;
    }
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;

    void push_back(const T& value) {
        if (count == capacity) grow(count + 1);
        items[count++] = value;
    }
    void append(const T* values, size_t n) {
        if (count + n > capacity) grow(count + n);
        if (n > 0) std::memcpy(items + count, values, n * sizeof(T));
        count += n;
    }
    // Shortens the array; the memory stays.
    void truncate(size_t n) {
        if (n < count) count = n;
    }
    void clear() { count = 0; }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return items; }
    const T* data() const { return items; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

private:
    void grow(size_t needed) {
        size_t wanted = capacity < 1024 ? 1024 : capacity * 2;
        if (wanted < needed) wanted = needed;
        if (wanted > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(items, wanted * sizeof(T));
        if (grown == nullptr) throw std::bad_alloc();
        items = static_cast<T*>(grown);
        capacity = wanted;
    }

    T* items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

}  // namespace korvane::prepare

#endif
