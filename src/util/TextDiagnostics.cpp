/*
 * Renders pieces of text files for messages, escaping the control bytes that a terminal would hide
 * or act on.
 */
#include "util/TextDiagnostics.h"

#include <cstdio>

namespace korvane {

bool startsWithByteOrderMark(const std::string& text) {
    // A text shorter than three bytes compares unequal.
    return text.compare(0, 3, UTF8_BYTE_ORDER_MARK) == 0;
}

std::string visibleText(const std::string& text, size_t limit) {
    std::string shown = "\"";
    size_t start = 0;
    if (startsWithByteOrderMark(text)) {
        shown += "\\xEF\\xBB\\xBF";
        start = 3;
    }
    for (size_t i = start; i < text.size(); ++i) {
        // The limit counts input bytes after the mark, not escapes; exactly limit bytes get no
        // dots.
        if (i - start >= limit) {
            shown += "...";
            break;
        }
        // As a signed char, bytes from 0x80 up would be negative and get escaped below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown + "\"";
}

std::string describeDelimiter(const std::string& delim) {
    if (delim == "\t") return "a tab";
    if (delim == " ") return "a blank";
    return visibleText(delim);
}

}  // namespace korvane
