/*
 * Reads whole text files into lines, cuts lines into tab-separated fields and turns fields into
 * numbers, refusing text that does not read completely. A path goes through readLines to linesOf,
 * and a line goes through splitFields to parseDouble in parseNumberLine. Trouble with a file, or
 * with a field of a number line, becomes an InputError, while the parse functions return false and
 * leave the message to their caller. quotedText and whereInFile build pieces of those messages.
 */
#include "summary/TextFields.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvane {

// errno keeps its value until something sets it, so callers set it to 0 right before the open;
// otherwise an older failure would be given as the reason.
std::string openError() {
    return errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string();
}

std::vector<std::string> readLines(const std::string& path) {
    bool lastLineEnded = true;
    return readLines(path, lastLineEnded);
}

std::vector<std::string> readLines(const std::string& path, bool& lastLineEnded) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw InputError(path + ": no such file");
    // On Linux a directory can be opened as a stream and fails at the first read, so it is refused
    // before the open.
    if (std::filesystem::is_directory(path, error))
        throw InputError(path + ": is a directory, not a file");
    errno = 0;
    std::ifstream file(path.c_str());
    if (!file.is_open()) throw InputError(path + ": cannot be opened for reading" + openError());
    std::vector<std::string> lines = linesOf(file, lastLineEnded);
    // linesOf stops at a read error just as it does at the end of the file; this test keeps half a
    // file from passing as a whole one.
    if (file.bad()) throw InputError(path + ": read error");
    return lines;
}

std::vector<std::string> linesOf(std::istream& text, bool& lastLineEnded) {
    std::vector<std::string> lines;
    std::string line;
    lastLineEnded = true;
    // For "a\nb" the second call takes b, meets the end and leaves false; for "a\nb\n" the call
    // that meets the end takes nothing, so the body is skipped and true stays.
    while (std::getline(text, line)) {
        // getline meets the end of the text only on a line without its end.
        lastLineEnded = !text.eof();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> linesOf(const std::string& text, bool& lastLineEnded) {
    std::istringstream in(text);
    return linesOf(in, lastLineEnded);
}

void splitFieldsInto(const std::string& line, std::vector<std::string>& fields) {
    size_t count = 0;
    size_t start = 0;
    // start may equal the size, which gives an empty last field, and the step past it ends the
    // loop. From " 0.5 \t\t1\t" come the two fields 0.5 and 1.
    while (start <= line.size()) {
        size_t end = line.find('\t', start);
        if (end == std::string::npos) end = line.size();
        size_t first = start;
        size_t last = end;
        while (first < last && (line[first] == ' ' || line[first] == '\r')) ++first;
        while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\r')) --last;
        if (last > first) {
            if (count == fields.size()) fields.emplace_back();
            fields[count++].assign(line, first, last - first);
        }
        start = end + 1;
    }
    // Strings left over from an earlier line with more fields go here.
    fields.resize(count);
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    splitFieldsInto(line, fields);
    return fields;
}

bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // ERANGE covers both directions: 1e999 comes back as infinity and is refused, 1e-999 as 0 or a
    // tiny number and is kept. The end test refuses "0.5x", and value is written on success alone.
    const double parsed = std::strtod(begin, &end);
    // Underflow to a tiny number is still that number; overflow is not.
    if (end != begin + text.size() || (errno == ERANGE && (parsed > 1.0 || parsed < -1.0)))
        return false;
    value = parsed;
    return true;
}

bool parseUnsigned(const std::string& text, unsigned long& value) {
    // strtoul would take blanks and a sign and turn "-1" into the largest value, so anything but
    // digits is refused first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = parsed;
    return true;
}

std::string quotedText(const std::string& text, size_t limit) {
    std::string shown = "'";
    for (size_t i = 0; i < text.size(); ++i) {
        // limit counts bytes of the text, not the characters written for them, and is met when
        // more text follows: with limit 3, abc is shown whole and abcd as abc...
        if (i == limit) {
            shown += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += text[i];
        }
    }
    return shown + "'";
}

bool isShowableText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence from its first byte, and the least
        // code point of that length (no overlong forms).
        struct Lead {
            unsigned char mask, value;
            size_t length;
            unsigned long least;
        };
        static const Lead leads[] = {
            {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
        const Lead* lead = nullptr;
        for (const Lead& candidate : leads)
            if ((c & candidate.mask) == candidate.value) lead = &candidate;
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up fits no row, so it cannot
        // start a character.
        if (lead == nullptr) return false;
        const size_t length = lead->length;
        const unsigned long least = lead->least;
        // The bits of the first byte outside its mask, then six from each further byte: C3 A9
        // gives 3, then 3 * 64 + 0x29 = 0xE9.
        unsigned long point = c & static_cast<unsigned char>(~lead->mask);
        if (i + length > text.size()) return false;
        for (size_t j = 1; j < length; ++j) {
            const unsigned char next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Surrogate halves, code points above the Unicode range and the control characters 0x80 to
        // 0x9F are refused too; the last take two bytes, so the test at the top of the loop does
        // not catch them.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ||
            (point >= 0x80 && point < 0xA0))
            return false;
        i += length;
    }
    return true;
}

std::string whereInFile(const std::string& path, size_t lineNumber) {
    return path + " line " + std::to_string(lineNumber) + ": ";
}

std::vector<double> parseNumberLine(const std::string& path, size_t lineNumber,
                                    const std::string& line) {
    std::vector<double> values;
    // Empty fields are gone by now, so a blank line gives an empty vector; the number of values is
    // not checked here.
    for (const std::string& field : splitFields(line)) {
        double value = 0.0;
        if (!parseDouble(field, value))
            throw InputError(whereInFile(path, lineNumber) + quotedText(field) +
                             " is not a number");
        values.push_back(value);
    }
    return values;
}

}  // namespace korvane
