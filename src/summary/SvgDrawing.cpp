/*
 * Builds SVG markup as strings: each element function returns one fragment ending in a newline,
 * and a caller joins the fragments in drawing order, since later elements paint over earlier ones.
 * The header fragment comes first and leaves the svg element open, so the closing tag is the
 * caller's to append. Titles and vertical text go through the plain text function, which is where
 * content gets escaped; style and extra strings are inserted as they stand. Nothing is kept
 * between calls.
 */
#include "summary/SvgDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {
namespace svg {

std::string number(double value, int decimals) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Whole numbers below 10^4 have at most four digits, so the short format also shows them in full;
// 12345.5 is not whole and comes out as 1.235e+04.
std::string tickLabel(double value) {
    if (std::fabs(value) < 1e-12) value = 0.0;  // no "-0" or "1e-17" at the origin
    char buffer[40];
    // A round large value in full ("-105000", not "-1.05e+05"): the axes of
    // bounds and ICL of large networks run over such values.
    if (std::fabs(value) >= 1e4 && std::fabs(value) < 1e12 && value == std::round(value))
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

std::string header(double width, double height) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           number(width, 0) + "\" height=\"" + number(height, 0) + "\" viewBox=\"0 0 " +
           number(width, 0) + " " + number(height, 0) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

// Only content is escaped. The extra attributes must begin with a space, because they follow the
// closing quote of text-anchor directly.
std::string text(double x, double y, const std::string& content, const char* anchor,
                 const std::string& extra) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + anchor + "\"" +
           extra + ">" + escapeXml(content) + "</text>\n";
}

std::string title(double x, double y, const std::string& content, const char* anchor,
                  double maxWidth) {
    // Characters, not bytes (UTF-8 continuation bytes do not count), at
    // about 0.6 of the font size each in a bold sans-serif.
    size_t characters = 0;
    for (unsigned char c : content) characters += (c & 0xC0) != 0x80;
    double size = 15;
    // With a maxWidth of 600, 80 characters give 600 / 48 = 12.5 pixels, while 40 would allow 25
    // and stay at 15. The check for zero characters avoids a division by zero.
    if (characters > 0) size = std::min(size, maxWidth / (0.6 * static_cast<double>(characters)));
    // At this floor a very long title may still run past maxWidth.
    size = std::max(size, 10.0);
    return text(x, y, content, anchor,
                " class=\"chart-title\" font-size=\"" +
                    number(size, size == std::floor(size) ? 0 : 1) + "\" font-weight=\"bold\"");
}

std::vector<std::string> wrappedLines(const std::string& text, double maxWidth, double fontSize) {
    const double characterWidth = 0.52 * fontSize;
    const auto widthOf = [characterWidth](const std::string& line) {
        size_t characters = 0;
        for (unsigned char c : line) characters += (c & 0xC0) != 0x80;
        return characterWidth * static_cast<double>(characters);
    };
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Steps over the space; after the last word this lies past the end of the text and stops
        // the loop.
        start = end + 1;
        // Leading or repeated spaces give empty words, which would otherwise widen the line.
        if (word.empty()) continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        // The test for an empty line keeps an overlong first word from pushing an empty line
        // before it. At font size 12 a character counts 6.24 pixels, so 100 pixels hold 16.
        if (!line.empty() && widthOf(longer) > maxWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string namedTitle(const std::string& name, const std::string& title) {
    return name.empty() ? title : name + ": " + title;
}

// The pivot is the text's own position, so the anchor point stays at x, y after the turn.
std::string verticalText(double x, double y, const std::string& content, const std::string& extra) {
    return text(x, y, content, "middle",
                " transform=\"rotate(-90 " + number(x) + " " + number(y) + ")\"" + extra);
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\" " + style + "/>\n";
}

std::string circle(double cx, double cy, double r, const std::string& style) {
    return "<circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"" + number(r) + "\" " +
           style + "/>\n";
}

std::string rect(double x, double y, double width, double height, const std::string& style) {
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
           "\" height=\"" + number(height) + "\" " + style + "/>\n";
}

void widen(double& low, double& high) {
    if (low < high) return;
    // Five percent of the value on each side, at least 0.5: 100 becomes 95 to 105, and 0 becomes
    // -0.5 to 0.5.
    const double half = std::max(std::fabs(low) * 0.05, 0.5);
    low -= half;
    high += half;
}

const char* seriesColour(size_t index) {
    static const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                          "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
    return colours[index % (sizeof colours / sizeof *colours)];
}

}  // namespace svg

// One pass over the input, so the ampersands of inserted entities are not escaped again; text that
// is already escaped would be escaped twice.
std::string escapeXml(const std::string& content) {
    std::string escaped;
    for (char c : content) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::vector<double> niceTicks(double low, double high, int count) {
    std::vector<double> ticks;
    // The negated comparison also catches NaN. An equal pair gives no ticks, so a single value
    // needs widen first.
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || count < 1) return ticks;
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // For 3 to 47 and a count of 5, rough is 8.8 and power 1: 1, 2 and 5 are too small, so the
    // step is 10 and the ticks are 10, 20, 30 and 40.
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // Repeated addition gathers rounding error; the small allowance keeps a last tick that should
    // equal high.
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(tick);
    return ticks;
}

}  // namespace korvane
