#ifndef KORVANE_UTIL_INTEGERLINES_H
#define KORVANE_UTIL_INTEGERLINES_H

#include <charconv>
#include <ostream>
#include <string>
#include <type_traits>

namespace korvane {

// Writes text made of integers and separators (a sample network's tie lines,
// say) to a stream. On a stream that writes integers plainly (decimal, no
// sign for positive numbers, no padding, the classic locale) the numbers are
// converted directly into a buffer, which gives the stream's own characters
// without its per-number formatting machinery; any other stream formats them
// itself. flush() (or the destructor) hands the buffer to the stream.
class IntegerLines {
public:
    explicit IntegerLines(std::ostream& stream);
    ~IntegerLines();
    IntegerLines(const IntegerLines&) = delete;
    IntegerLines& operator=(const IntegerLines&) = delete;

    template <class Integer>
    void number(Integer value) {
        static_assert(std::is_integral<Integer>::value, "integers only");
        if (!plain) {
            out << value;
            return;
        }
        char text[24];
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
        buffer.append(text, written.ptr);
        if (buffer.size() >= kFlushSize) flush();
    }
    void separator(char c) {
        if (plain)
            buffer.push_back(c);
        else
            out << c;
    }
    void flush();

private:
    static constexpr size_t kFlushSize = 1 << 16;
    std::ostream& out;
    const bool plain;
    std::string buffer;
};

}  // namespace korvane

#endif
