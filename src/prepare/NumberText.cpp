#include "prepare/NumberText.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <cmath>
#include <limits>

namespace korvane::prepare {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The sign and the digits of integer text without leading zeros ("-007" is
// negative "7"); zero has no sign.
struct IntegerParts {
    bool negative;
    std::string_view digits;
};

// Stops at the last digit, so "000" becomes "0" and not empty text. Clearing the sign of zero
// makes "-0" and "+0" equal in value.
IntegerParts partsOf(std::string_view text) {
    IntegerParts parts{false, text};
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        parts.negative = text[0] == '-';
        parts.digits.remove_prefix(1);
    }
    while (parts.digits.size() > 1 && parts.digits[0] == '0') parts.digits.remove_prefix(1);
    if (parts.digits == "0") parts.negative = false;
    return parts;
}

}  // namespace

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool readNumber(std::string_view text, double& value) {
    text = withoutBlanks(text);
    if (text.empty()) return false;
    // Most values are short integers ("1", "-1", "10"): read them directly;
    // fifteen digits are exact in a double.
    {
        size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const size_t digitsStart = i;
        int64_t magnitude = 0;
        while (i < text.size() && i - digitsStart < 15 && isDigit(text[i]))
            magnitude = magnitude * 10 + (text[i++] - '0');
        // "12" ends here; "1e3" stops at the 'e', a lone "-" has no digit and a sixteenth digit
        // stays unread, so these go on to from_chars.
        if (i == text.size() && i > digitsStart) {
            value = static_cast<double>(text[0] == '-' ? -magnitude : magnitude);
            return true;
        }
    }
    // from_chars takes no plus sign; it reads "nan" and "inf", which are no
    // tie values.
    if (text[0] == '+') {
        // A second sign is refused here, as from_chars would read the "-2" left of "+-2".
        text.remove_prefix(1);
        if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    }
    const char* end = text.data() + text.size();
    // Requiring ptr to reach the end refuses "2.5x". The value may be written even when the result
    // is false, as for "inf".
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool looksLikeNumber(std::string_view text) {
    double value = 0;
    if (readNumber(text, value)) return true;
    text = withoutBlanks(text);
    if (text.empty() || text.size() > 4096) return false;
    // strtod reads every form, hexadecimal and the words included, in the
    // C locale the program runs in.
    const std::string copy(text);
    char* end = nullptr;
    std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && !isBlank(copy[0]);
}

bool isIntegerText(std::string_view text) {
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!isDigit(text[i])) return false;
    return true;
}

bool readInteger64(std::string_view text, int64_t& value) {
    if (!isIntegerText(text)) return false;
    if (text[0] == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    // Digits beyond the range of int64_t give an error code and so false.
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool integerTextLess(std::string_view a, std::string_view b) {
    const IntegerParts x = partsOf(a);
    const IntegerParts y = partsOf(b);
    if (x.negative != y.negative) return x.negative;
    // Equal signs: compare magnitudes, longer digits first being larger.
    int magnitude = 0;
    if (x.digits.size() != y.digits.size())
        magnitude = x.digits.size() < y.digits.size() ? -1 : 1;
    else
        magnitude = x.digits.compare(y.digits) < 0 ? -1 : (x.digits == y.digits ? 0 : 1);
    // Among negatives the larger magnitude is the smaller number: -10 against -9 gives magnitude 1
    // and so true.
    if (magnitude != 0) return x.negative ? magnitude > 0 : magnitude < 0;
    return a < b;
}

}  // namespace korvane::prepare
