#ifndef KORVANE_UTIL_TEXTDIAGNOSTICS_H
#define KORVANE_UTIL_TEXTDIAGNOSTICS_H

#include <cstddef>
#include <string>

// Helpers for messages about text files that cannot be read as meant: how a
// piece of a line is shown to the user, and the two invisible things that
// most often break a file written on another system.
namespace korvane {

// The three bytes of a UTF-8 byte-order mark, which some editors put at the
// start of a text file.
const char* const UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool startsWithByteOrderMark(const std::string& text);

// The text in double quotes, with tabs, carriage returns and other control
// characters and a leading byte-order mark written as escapes (\t, \r,
// \xEF\xBB\xBF, ...), so that they show in a terminal; cut after limit
// characters, with "..." at the end.
std::string visibleText(const std::string& text, size_t limit = 60);

// "a tab", "a blank", or the delimiter shown as visibleText.
std::string describeDelimiter(const std::string& delim);

}  // namespace korvane

#endif
