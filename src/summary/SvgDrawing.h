#ifndef KORVANE_SUMMARY_SVGDRAWING_H
#define KORVANE_SUMMARY_SVGDRAWING_H

#include <string>
#include <vector>

// The pieces every chart of korvane-summary is drawn with: the document
// header, text, lines, circles and rectangles as SVG elements, a linear
// scale, round tick values and the colours of the series. Coordinates are
// written with two decimals, so that the same input gives the same bytes.

namespace korvane {
namespace svg {

// "12.35" for 12.3456 with two decimals.
std::string number(double value, int decimals = 2);

// An axis tick value: four significant digits, no "-0"; a whole number of
// 10^4 or more in full.
std::string tickLabel(double value);

// The XML declaration, the opening svg element of the given size (with the
// font) and a white background.
std::string header(double width, double height);

// The title of a chart: bold, 15 pixels high, or smaller down to 10 where
// its text would be wider than maxWidth (a long network name).
std::string title(double x, double y, const std::string& content, const char* anchor,
                  double maxWidth);

// The words of text in lines of at most maxWidth pixels at the given font
// size (about half of it a character in sans-serif); a word longer than a
// line stands alone.
std::vector<std::string> wrappedLines(const std::string& text, double maxWidth, double fontSize);

// "NAME: title", or the title alone for an empty name.
std::string namedTitle(const std::string& name, const std::string& title);

// A text element; anchor is start, middle or end; extra is added to the
// element's attributes as written (" font-weight=\"bold\"").
std::string text(double x, double y, const std::string& content, const char* anchor = "middle",
                 const std::string& extra = "");
// Text turned a quarter counter-clockwise about its anchor point, for a
// vertical axis title.
std::string verticalText(double x, double y, const std::string& content,
                         const std::string& extra = "");

// style holds the element's drawing attributes as written
// ("stroke=\"#333\" stroke-width=\"1\"").
std::string line(double x1, double y1, double x2, double y2, const std::string& style);
std::string circle(double cx, double cy, double r, const std::string& style);
std::string rect(double x, double y, double width, double height, const std::string& style);

// A linear map of [low, high] onto [from, to]; a degenerate range maps to the
// middle.
struct Scale {
    double low, high, from, to;
    double operator()(double value) const {
        if (high == low) return (from + to) / 2.0;
        return from + (value - low) / (high - low) * (to - from);
    }
};

// Widens an empty range so that a single value still gets an axis.
void widen(double& low, double& high);

// The colour of series number index (cycling through eight).
const char* seriesColour(size_t index);

}  // namespace svg

// Round tick values covering [low, high]: steps of 1, 2 or 5 times a power of
// ten, about count of them.
std::vector<double> niceTicks(double low, double high, int count);

// Text with &, <, > and quotes escaped for SVG text and attributes.
std::string escapeXml(const std::string& text);

}  // namespace korvane

#endif
