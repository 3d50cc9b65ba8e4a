#ifndef KORVANE_PREPARE_NUMBERTEXT_H
#define KORVANE_PREPARE_NUMBERTEXT_H

#include <cstdint>
#include <string_view>

// Reading the numbers of an edge list: tie values and integer vertex labels.

namespace korvane::prepare {

// The text without the blanks (spaces, tabs, carriage returns) around it.
std::string_view withoutBlanks(std::string_view text);

// Reads the whole text (blanks around it allowed) as a finite decimal number:
// "1", "-2", "+3", "2.5", "1e3". Anything else, "nan" and "inf" included, is
// no number.
bool readNumber(std::string_view text, double& value);

// Whether the whole text (blanks around it allowed) is a number in any form
// that programs write: a finite decimal number as readNumber reads it, and
// also one too large for a double ("1e999"), "nan", "inf", "infinity" or a
// hexadecimal number ("0x10"). A header row is one whose fields are none.
bool looksLikeNumber(std::string_view text);

// Whether the whole text is a decimal integer: an optional sign and digits.
bool isIntegerText(std::string_view text);

// Reads integer text that fits in 64 bits; false for any other text.
bool readInteger64(std::string_view text, int64_t& value);

// Orders integer texts by their value, and texts of equal value ("7", "07",
// "+7") by their bytes, so that the order is total; any length of digits.
bool integerTextLess(std::string_view a, std::string_view b);

}  // namespace korvane::prepare

#endif
