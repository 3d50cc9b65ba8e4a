#include "model/DataTypes.h"

#include <charconv>
#include <iostream>
#include <locale>
#include <ostream>

#include "util/Console.h"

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

}  // namespace

void printDoubleVector2TextFile(const DoubleVector& vector, std::ofstream& outputFile) {
    if (vector.empty()) return;
    if (!writesPlainFixed(outputFile)) {
        for (size_t i = 0; i + 1 < vector.size(); ++i) outputFile << vector[i] << "\t";
        outputFile << vector.back();
        return;
    }
    // Tau rows make up most of a model file: each number is converted
    // directly to its correctly rounded fixed-point text with the stream's
    // precision, the same characters as the stream writes, without its
    // per-number formatting machinery. 330 characters hold the longest double
    // in fixed notation before the precision's digits.
    const int precision = static_cast<int>(outputFile.precision());
    char text[330 + 64 + 2];
    for (size_t i = 0; i < vector.size(); ++i) {
        const std::to_chars_result written = std::to_chars(
            text, text + sizeof text - 1, vector[i], std::chars_format::fixed, precision);
        char* end = written.ptr;
        if (i + 1 < vector.size()) *end++ = '\t';
        outputFile.write(text, end - text);
    }
}

void printDoubleVector(const char* message, const DoubleVector& vector) {
    console() << message << std::endl;
    for (double value : vector) console() << value << "\t";
    console() << std::endl;
}

}  // namespace korvane
