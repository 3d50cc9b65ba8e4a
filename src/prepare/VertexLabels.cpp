/*
 * Numbers distinct vertex labels densely in order of first appearance and sorts those numbers for
 * output. A label is stored once, as a record of id, length and text in one byte array. Three
 * indexes lead from a label to its number: a direct array for plain integers that are small for
 * the count of labels, a hash table for larger ones, and another for the remaining labels. Their
 * entries are stored plus one, so that 0 marks an empty place. Interning must be over before
 * releaseIndex drops the indexes; the records remain for reading and ordering.
 */
#include "prepare/VertexLabels.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <utility>

#include "prepare/NumberText.h"
#include "prepare/PrepareError.h"

namespace korvane::prepare {

// The result continues a sentence whose subject is the label, and is null when neither byte
// occurs.
const char* labelProblem(std::string_view label) {
    // One pass over a short label costs less than a search per byte.
    for (const char c : label) {
        if (c == '\0') return "holds a NUL byte, which a vertex table cannot carry";
        if (c == '\r')
            return "holds a carriage return, which R's read.delim reads back from a table as a "
                   "line end: mend the label in the input";
    }
    return nullptr;
}

namespace {

// Above seven tenths full a table doubles: 1024 slots grow at the 717th entry. The empty slots
// this leaves are also what ends the probe for an absent label.
const size_t kMaxLoadTenths = 7;
const uint64_t kRecordBits = 40;  // the record's place in a text slot
const uint64_t kRecordMask = (uint64_t(1) << kRecordBits) - 1;

// A label of digits only, without a leading zero, below 2^32.
bool plainNumber(std::string_view label, uint32_t& number) {
    // A leading zero is refused because the number indexes never compare text: "07" would
    // otherwise share the entry of "7". At most ten digits also keep the sum within 64 bits.
    if (label.empty() || label.size() > 10 || (label[0] == '0' && label.size() > 1)) return false;
    uint64_t value = 0;
    for (char c : label) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) return false;
    number = static_cast<uint32_t>(value);
    return true;
}

uint64_t hashOf(std::string_view label) {
    return std::hash<std::string_view>()(label);
}
// The low bits of the hash pick the slot, the top 24 tell most labels apart.
uint64_t fragmentOf(uint64_t hash) {
    return hash >> kRecordBits;
}

// Where a number's search starts: the high bits of a multiplicative hash.
uint32_t numberHash(uint32_t number) {
    return static_cast<uint32_t>((static_cast<uint64_t>(number) * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

// Table sizes must stay powers of two, since size - 1 serves as the mask that picks a slot.
VertexLabels::VertexLabels() : slots(1 << 10, 0), numbers(1 << 10, 0) {}

// A key holds the number or the whole hash rather than a slot, so it stays valid when a table
// grows before the lookup.
VertexLabels::Key VertexLabels::keyOf(std::string_view label) {
    uint32_t number = 0;
    if (plainNumber(label, number)) return Key{true, number};
    return Key{false, hashOf(label)};
}

uint32_t VertexLabels::intern(const Key& key, std::string_view label) {
    return key.isNumber ? internNumber(static_cast<uint32_t>(key.value), label)
                        : internText(key.value, label);
}

uint32_t VertexLabels::intern(std::string_view label) {
    return intern(keyOf(label), label);
}

// Only a hint to the processor: if the table grows before the lookup, the fetch is wasted but no
// result changes.
inline void VertexLabels::fetchSlot(const Key& key) const {
    if (!key.isNumber)
        __builtin_prefetch(&slots[key.value & (slots.size() - 1)]);
    else if (key.value < direct.size())
        __builtin_prefetch(&direct[key.value]);
    else
        __builtin_prefetch(
            &numbers[numberHash(static_cast<uint32_t>(key.value)) & (numbers.size() - 1)]);
}

inline void VertexLabels::fetchLabel(const Key& key) const {
    if (key.isNumber) return;
    // Looks at the first slot of the probe only; a label pushed further along by a collision goes
    // without the hint.
    const uint64_t slot = slots[key.value & (slots.size() - 1)];
    if (slot != 0 && (slot >> kRecordBits) == fragmentOf(key.value))
        __builtin_prefetch(bytes.data() + (slot & kRecordMask) - 1);
}

void VertexLabels::internAll(const std::string_view* labels, size_t count, uint32_t* ids) {
    // Label i + kFar has its slot fetched, label i + kNear (its slot in
    // cache by then) its bytes, while label i is looked up.
    constexpr size_t kFar = 16;
    constexpr size_t kNear = 8;
    // A ring of the keys ahead: at i = 3 the bytes of label 11 are fetched, and place 3 gives up
    // its key before it takes that of label 19.
    Key keys[kFar];
    for (size_t i = 0; i < count && i < kFar; ++i) {
        keys[i] = keyOf(labels[i]);
        fetchSlot(keys[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        if (i + kNear < count) fetchLabel(keys[(i + kNear) % kFar]);
        const Key key = keys[i % kFar];
        if (i + kFar < count) {
            keys[i % kFar] = keyOf(labels[i + kFar]);
            fetchSlot(keys[i % kFar]);
        }
        // Interned strictly in input order, so a label repeated within the batch finds the number
        // its first occurrence got.
        ids[i] = intern(key, labels[i]);
    }
}

uint32_t VertexLabels::add(std::string_view label) {
    // Checked before anything is stored, so a refused label leaves no record behind.
    if (size() >= kMaxLabels)
        throw InputError("more than " + std::to_string(kMaxLabels) +
                         " distinct vertex labels, the most a korvane network can hold");
    const uint32_t id = static_cast<uint32_t>(size());
    const uint32_t length = static_cast<uint32_t>(label.size());
    char header[kHeader];
    std::memcpy(header, &id, 4);
    std::memcpy(header + 4, &length, 4);
    starts.push_back(bytes.size());
    bytes.append(header, kHeader);
    bytes.append(label.data(), label.size());
    if (firstNonInteger == kNone && !isIntegerText(label)) firstNonInteger = id;
    return id;
}

bool VertexLabels::findNumber(uint32_t number, uint32_t& id) const {
    const size_t mask = numbers.size() - 1;
    for (size_t i = numberHash(number) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = numbers[i];
        if (slot == 0) return false;
        if (static_cast<uint32_t>(slot >> 32) == number) {
            id = static_cast<uint32_t>(slot & 0xffffffffu) - 1;
            return true;
        }
    }
}

uint32_t VertexLabels::internNumber(uint32_t number, std::string_view label) {
    // The array covers numbers below four times the labels (at least 2^16);
    // it grows by doubling as labels come.
    const uint64_t allowance = std::max<uint64_t>(uint64_t(1) << 16, 4 * (uint64_t(size()) + 1));
    // With 20,000 labels the allowance is 80,004, so 70,000 goes into the array, grown to 131,072
    // places. With ten labels it goes into the table, so that a few large ids cannot demand a huge
    // array.
    if (number < direct.size() || number < allowance) {
        if (number >= direct.size()) {
            size_t grown = std::max<size_t>(direct.size() * 2, size_t(1) << 16);
            while (grown <= number) grown *= 2;
            direct.resize(grown, 0);
        }
        uint32_t& place = direct[number];
        if (place != 0) return place - 1;
        // Put in the table while the array was shorter?
        uint32_t id = 0;
        // A number found in the table keeps its id; adding it again would make two vertices of one
        // label. Its table entry stays, but the array answers from now on.
        if (numberCount == 0 || !findNumber(number, id)) id = add(label);
        place = id + 1;
        return id;
    }
    const size_t mask = numbers.size() - 1;
    for (size_t i = numberHash(number) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = numbers[i];
        if (slot == 0) {
            const uint32_t id = add(label);
            // The whole number sits in the upper half, so a match there settles the lookup without
            // reading the label.
            numbers[i] = (static_cast<uint64_t>(number) << 32) | (static_cast<uint64_t>(id) + 1);
            if (++numberCount * 10 > numbers.size() * kMaxLoadTenths) growNumbers();
            return id;
        }
        if (static_cast<uint32_t>(slot >> 32) == number)
            return static_cast<uint32_t>(slot & 0xffffffffu) - 1;
    }
}

uint32_t VertexLabels::internText(uint64_t hash, std::string_view label) {
    const uint64_t fragment = fragmentOf(hash);
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots[i];
        if (slot == 0) {
            // add() appends the record at the present end of the bytes, so the offset is read
            // first. Offset plus one has to fit 40 bits, or it would run into the fragment.
            const uint64_t record = bytes.size();
            const uint32_t id = add(label);
            slots[i] = (fragment << kRecordBits) | (record + 1);
            if (++textCount * 10 > slots.size() * kMaxLoadTenths) growText();
            return id;
        }
        // Different labels can share a fragment, so a match still needs the length and bytes
        // compared; a mismatch spares the visit to the record.
        if ((slot >> kRecordBits) == fragment) {
            const char* record = bytes.data() + (slot & kRecordMask) - 1;
            uint32_t id = 0, length = 0;
            std::memcpy(&id, record, 4);
            std::memcpy(&length, record + 4, 4);
            if (length == label.size() && std::memcmp(record + kHeader, label.data(), length) == 0)
                return id;
        }
    }
}

// The records are read in the order they were written, which streams
// through memory; only the new table is written at random.
void VertexLabels::growText() {
    std::vector<uint64_t> bigger(slots.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (size_t id = 0; id < starts.size(); ++id) {
        const std::string_view text = label(static_cast<uint32_t>(id));
        uint32_t number = 0;
        if (plainNumber(text, number)) continue;
        // A slot keeps only 24 bits of the hash, too few to place it anew, so the text is hashed
        // again.
        const uint64_t hash = hashOf(text);
        size_t i = hash & mask;
        while (bigger[i] != 0) i = (i + 1) & mask;
        bigger[i] = (fragmentOf(hash) << kRecordBits) | (starts[id] + 1);
    }
    slots.swap(bigger);
}

void VertexLabels::growNumbers() {
    std::vector<uint64_t> bigger(numbers.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    // These slots hold the whole number, so they move without a look at the labels.
    for (uint64_t slot : numbers) {
        if (slot == 0) continue;
        size_t i = numberHash(static_cast<uint32_t>(slot >> 32)) & mask;
        while (bigger[i] != 0) i = (i + 1) & mask;
        bigger[i] = slot;
    }
    numbers.swap(bigger);
}

std::vector<uint32_t> VertexLabels::numericOrder() const {
    const uint32_t count = static_cast<uint32_t>(size());
    std::vector<uint32_t> order(count);
    // Values of 32 bits (the usual ids) sort as one 64-bit word each, the
    // value (offset to be unsigned) above the label number: half the memory
    // of a pair and a plain comparison. Equal values, such as "7" and "07",
    // then come by label number and are put in order of their text after.
    {
        std::vector<uint64_t> packed;
        packed.reserve(count);
        for (uint32_t id = 0; id < count; ++id) {
            int64_t value = 0;
            // One value outside 32 bits ends the packing; the count then falls short and the wider
            // form below is tried.
            if (!readInteger64(label(id), value) || value < INT32_MIN || value > INT32_MAX) break;
            // The offset puts negative values first: -1 becomes 2147483647 and 7 becomes
            // 2147483655.
            packed.push_back(static_cast<uint64_t>(value - INT32_MIN) << 32 | id);
        }
        if (packed.size() == count) {
            std::sort(packed.begin(), packed.end());
            for (uint32_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(packed[i]);
            // With labels "7", "07" and "-1" numbered 0, 1 and 2, the packed sort gives 2, 0, 1
            // and the order by text makes it 2, 1, 0.
            for (uint32_t i = 0; i < count;) {
                uint32_t end = i + 1;
                while (end < count && (packed[end] >> 32) == (packed[i] >> 32)) ++end;
                if (end - i > 1)
                    std::sort(order.begin() + i, order.begin() + end,
                              [this](uint32_t a, uint32_t b) { return label(a) < label(b); });
                i = end;
            }
            return order;
        }
    }
    // Values that fit 64 bits sort as numbers; longer ones by their digits.
    std::vector<std::pair<int64_t, uint32_t>> keyed;
    keyed.reserve(count);
    for (uint32_t id = 0; id < count; ++id) {
        int64_t value = 0;
        if (!readInteger64(label(id), value)) {
            // The last sort works on label numbers alone, so the memory of the pairs is given up
            // before it.
            keyed.clear();
            keyed.shrink_to_fit();
            break;
        }
        keyed.emplace_back(value, id);
    }
    if (keyed.size() == count) {
        std::sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return label(a.second) < label(b.second);
        });
        for (uint32_t i = 0; i < count; ++i) order[i] = keyed[i].second;
        return order;
    }
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return integerTextLess(label(a), label(b)); });
    return order;
}

std::vector<uint32_t> VertexLabels::appearanceOrder() const {
    // Ids are handed out in order of first appearance, so the identity is that order.
    std::vector<uint32_t> order(size());
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

void VertexLabels::releaseIndex() {
    // Swapping with an empty temporary frees the memory, where clear() would keep the capacity.
    // Afterwards intern() has no table to search.
    std::vector<uint64_t>().swap(slots);
    std::vector<uint64_t>().swap(numbers);
    std::vector<uint32_t>().swap(direct);
}

}  // namespace korvane::prepare
