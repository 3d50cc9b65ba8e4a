#include "model/DataTypes.h"

#include <charconv>
#include <iostream>
#include <locale>
#include <ostream>
#include <string>

#include "run/Console.h"

namespace korvane {

namespace {

// Whether the stream writes doubles as printf's "%.*f" would, with nothing
// added: then a direct conversion gives the same characters.
bool writesPlainFixed(const std::ostream& out) {
    const std::ios_base::fmtflags flags = out.flags();
    const std::ios_base::fmtflags decorations =
        std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;
    return (flags & std::ios_base::floatfield) == std::ios_base::fixed &&
           (flags & decorations) == 0 && out.width() == 0 && out.precision() >= 0 &&
           out.precision() <= 64 && out.getloc() == std::locale::classic();
}

// 330 characters hold the longest double in fixed notation before the
// precision's digits (at most 64 here), then a separator.
constexpr size_t kLongestFixed = 330 + 64 + 2;

// Appends the entries, tab-separated, as correctly rounded fixed-point text
// with the given number of decimals: the characters the stream writes.
void appendFixedRow(const DoubleVector& vector, int precision, std::string& text) {
    char number[kLongestFixed];
    for (size_t i = 0; i < vector.size(); ++i) {
        const std::to_chars_result written = std::to_chars(
            number, number + sizeof number - 1, vector[i], std::chars_format::fixed, precision);
        char* end = written.ptr;
        if (i + 1 < vector.size()) *end++ = '\t';
        text.append(number, static_cast<size_t>(end - number));
    }
}

}  // namespace

void printDoubleVector2TextFile(const DoubleVector& vector, std::ostream& outputFile) {
    if (vector.empty()) return;
    if (!writesPlainFixed(outputFile)) {
        for (size_t i = 0; i + 1 < vector.size(); ++i) outputFile << vector[i] << "\t";
        outputFile << vector.back();
        return;
    }
    // Tau rows make up most of a model file: each number is converted
    // directly, without the stream's per-number formatting machinery.
    std::string text;
    appendFixedRow(vector, static_cast<int>(outputFile.precision()), text);
    outputFile.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void printDoubleMatrix2TextFile(const DoubleMatrix& rows, std::ofstream& outputFile) {
    if (!writesPlainFixed(outputFile)) {
        for (size_t i = 0; i < rows.size(); ++i) {
            printDoubleVector2TextFile(rows[i], outputFile);
            if (i + 1 < rows.size()) outputFile << '\n';
        }
        return;
    }
    // The rows of a large network are formatted into pieces of some 64 KB,
    // each handed to the stream at once.
    constexpr size_t kPiece = 1 << 16;
    const int precision = static_cast<int>(outputFile.precision());
    std::string text;
    text.reserve(kPiece + kLongestFixed);
    for (size_t i = 0; i < rows.size(); ++i) {
        appendFixedRow(rows[i], precision, text);
        if (i + 1 < rows.size()) text += '\n';
        if (text.size() >= kPiece || i + 1 == rows.size()) {
            outputFile.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
}

void printIndexedRows2TextFile(const DoubleVector& table, size_t width,
                               const std::vector<uint32_t>& rowOfLine, std::ofstream& outputFile) {
    const size_t rows = width == 0 ? 0 : table.size() / width;
    DoubleVector row(width);
    if (!writesPlainFixed(outputFile)) {
        for (size_t i = 0; i < rowOfLine.size(); ++i) {
            const double* values = &table[static_cast<size_t>(rowOfLine[i]) * width];
            row.assign(values, values + width);
            if (i > 0) outputFile << '\n';
            printDoubleVector2TextFile(row, outputFile);
        }
        return;
    }
    const int precision = static_cast<int>(outputFile.precision());
    std::vector<std::string> texts(rows);
    for (size_t r = 0; r < rows; ++r) {
        row.assign(&table[r * width], &table[r * width] + width);
        appendFixedRow(row, precision, texts[r]);
    }
    constexpr size_t kPiece = 1 << 16;
    std::string text;
    text.reserve(2 * kPiece);
    for (size_t i = 0; i < rowOfLine.size(); ++i) {
        if (i > 0) text += '\n';
        text += texts[rowOfLine[i]];
        if (text.size() >= kPiece || i + 1 == rowOfLine.size()) {
            outputFile.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
}

void printDoubleVector(const char* message, const DoubleVector& vector) {
    console() << message << std::endl;
    for (double value : vector) console() << value << "\t";
    console() << std::endl;
}

}  // namespace korvane
