#ifndef KORVANE_PREPARE_VERTEXLABELS_H
#define KORVANE_PREPARE_VERTEXLABELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/GrowingArray.h"

namespace korvane::prepare {

// The vertex labels of an input, each numbered once in order of first
// appearance, and the order in which the vertices are numbered in the
// output: by their labels' values when every label is an integer, else as
// they appeared.
//
// Memory, per label: its bytes and an 8-byte header in one buffer, 8 bytes
// for where each label starts, and one index slot of 8 bytes, the index
// being at most 70 % full (12 to 23 bytes); a map of strings would take 60
// or more. Labels that are plain numbers below 2^32 (the usual vertex ids:
// no sign, no leading zero) are found by their number without reading any
// label bytes: those below four times the count of labels (dense ids) at
// their place in an array (4 to 32 bytes per label), others in a table of
// their own. On a large input nearly every look-up misses the cache; the
// labels are therefore numbered a batch at a time (internAll), with the
// memory of the labels ahead fetched while earlier ones are looked up.
// Why a label cannot go into a vertex table, as words after "the label":
// a NUL byte, which no table carries, or a carriage return, which R's
// read.delim reads back as a line end; nullptr for any other label (a tab,
// a line end or a double quote is written in quotes).
const char* labelProblem(std::string_view label);

class VertexLabels {
public:
    VertexLabels();

    // The label's number; a new one, the next, for a label not seen before.
    uint32_t intern(std::string_view label);
    // Numbers labels[0..count) as intern would one after the other.
    void internAll(const std::string_view* labels, size_t count, uint32_t* ids);

    size_t size() const { return starts.size(); }
    std::string_view label(uint32_t id) const {
        const char* record = bytes.data() + starts[id];
        uint32_t length = 0;
        std::memcpy(&length, record + 4, 4);
        return std::string_view(record + kHeader, length);
    }
    // Whether every label read so far is integer text (optional sign, digits).
    bool allIntegers() const { return firstNonInteger == kNone; }
    // The first label that is not integer text; only when !allIntegers().
    uint32_t firstNonIntegerLabel() const { return firstNonInteger; }

    // Output position -> label number: ascending by value ("2" before "10";
    // equal values such as "7" and "07" by their text).
    std::vector<uint32_t> numericOrder() const;
    // Output position -> label number: order of first appearance.
    std::vector<uint32_t> appearanceOrder() const;

    // Frees the index once every label is in; labels stay readable, intern
    // may no longer be called.
    void releaseIndex();

    static constexpr uint32_t kMaxLabels = 2147483647u;  // korvane's vertex range

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kHeader = 8;  // a record: number, length, bytes

    // How a label is looked up: by its number, or by its hash.
    struct Key {
        bool isNumber;
        uint64_t value;  // the number, or the hash
    };
    static Key keyOf(std::string_view label);
    uint32_t intern(const Key& key, std::string_view label);
    uint32_t internText(uint64_t hash, std::string_view label);
    uint32_t internNumber(uint32_t number, std::string_view label);
    bool findNumber(uint32_t number, uint32_t& id) const;
    // The memory that looking the key up reads first, and (once that is in
    // cache) the label bytes it will compare. Always inlined: the compiler
    // takes a call of a function that only prefetches for one without
    // effect and drops it.
    [[gnu::always_inline]] inline void fetchSlot(const Key& key) const;
    [[gnu::always_inline]] inline void fetchLabel(const Key& key) const;
    uint32_t add(std::string_view label);
    void growText();
    void growNumbers();

    GrowingArray<char> bytes;       // the records, one after the other
    GrowingArray<uint64_t> starts;  // label number -> its record in bytes
    std::vector<uint64_t> slots;    // 0 empty; else hash's top 24 bits << 40 | (record + 1)
    std::vector<uint64_t> numbers;  // 0 empty; else number << 32 | (label + 1)
    std::vector<uint32_t> direct;   // 0 empty; else label + 1, at the number's place
    size_t textCount = 0;
    size_t numberCount = 0;
    uint32_t firstNonInteger = kNone;
};

}  // namespace korvane::prepare

#endif
