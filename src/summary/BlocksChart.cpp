#include "summary/BlocksChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "summary/SvgDrawing.h"

namespace korvane {

namespace {

struct Rgb {
    int red, green, blue;
};

// One of the three grids: what it shows and in which colour.
struct Grid {
    const char* title;
    const char* cellClass;
    Rgb colour;
    // A pointer to member, so that gridSvg can read a different field of BlockShares for each grid
    // without branching.
    double BlockShares::*share;
};

const Grid GRIDS[3] = {
    {"positive tie a \xe2\x86\x92 b", "block-positive", {26, 152, 80}, &BlockShares::positive},
    {"negative tie a \xe2\x86\x92 b", "block-negative", {215, 48, 39}, &BlockShares::negative},
    {"tie a \xe2\x86\x92 b returned",
     "block-reciprocated",
     {69, 117, 180},
     &BlockShares::reciprocated},
};

// Three significant digits; a value the model cannot give as a dash.
std::string shortValue(double value) {
    if (!std::isfinite(value)) return "\xe2\x80\x93";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

// The colour at share t (0 to 1) of the way from white to the full colour.
std::string shade(const Rgb& colour, double t) {
    const auto mix = [t](int full) {
        return static_cast<int>(
            std::lround(255.0 + (full - 255.0) * std::min(std::max(t, 0.0), 1.0)));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", mix(colour.red), mix(colour.green),
                  mix(colour.blue));
    return buffer;
}

std::string hex(const Rgb& colour) {
    return shade(colour, 1.0);
}

// A share as a percentage in at most five characters, for a cell: two
// significant digits, three near 100 (99.8 is not 100), "<.01" below 0.01 %.
std::string percentLabel(double share) {
    if (!std::isfinite(share)) return "\xe2\x80\x93";
    const double p = 100.0 * share;
    char buffer[32];
    if (p <= 0.0) return "0";
    if (p < 0.01) return "<.01";
    if (p >= 100.0) return "100";
    if (p >= 99.95) return ">99.9";
    if (p >= 99.5)
        std::snprintf(buffer, sizeof buffer, "%.1f", p);
    else if (p >= 10.0)
        std::snprintf(buffer, sizeof buffer, "%.0f", p);
    else
        std::snprintf(buffer, sizeof buffer, "%.2g", p);
    return buffer;
}

// The classes in the order of their excess trust theta, lowest first (of
// equal ones, the lower class number first): classes are numbered in the
// order a fit happened to find them, and neighbours in theta behave alike.
std::vector<size_t> orderByTheta(const FittedModel& model) {
    std::vector<size_t> order(model.parameters.excessTrustTheta.size());
    for (size_t c = 0; c < order.size(); ++c) order[c] = c;
    const std::vector<double>& theta = model.parameters.excessTrustTheta;
    std::stable_sort(order.begin(), order.end(),
                     [&theta](size_t a, size_t b) { return theta[a] < theta[b]; });
    return order;
}

// How a grid is shaded. The shares of positive and of negative ties span
// decades: the pairs of the large classes hold a hundredth of a percent, a
// class of a few trusting vertices ninety percent. From 0 to the largest
// such a class would set the scale and wash the rest out to white, and a
// scale to a quantile weighted by the pairs would saturate every small
// class; on a log scale both read. So those two grids are shaded by
// log10 of the share over up to LOG_DECADES decades below the largest
// (lower shares white), the returned ties, shares of the ties that lie
// between a few percent and 100, from 0 to the largest.
const double LOG_DECADES = 4;

struct ColourScale {
    bool logarithmic = false;
    double low = 0.0;   // white (log: this share and below)
    double high = 0.0;  // full colour: the largest value

    // The share of the way from white to full colour of a value.
    double fraction(double value) const {
        if (!std::isfinite(value) || !(high > low)) return 0.0;
        if (!logarithmic) return std::min(std::max((value - low) / (high - low), 0.0), 1.0);
        if (value <= low) return 0.0;
        return std::min(
            (std::log10(value) - std::log10(low)) / (std::log10(high) - std::log10(low)), 1.0);
    }
};

ColourScale colourScale(const Grid& grid, const std::vector<std::vector<BlockShares>>& shares) {
    ColourScale scale;
    scale.logarithmic = grid.share != &BlockShares::reciprocated;
    double smallest = std::numeric_limits<double>::infinity();
    for (const auto& row : shares)
        for (const BlockShares& cell : row) {
            const double value = cell.*grid.share;
            if (!std::isfinite(value)) continue;
            scale.high = std::max(scale.high, value);
            if (value > 0.0) smallest = std::min(smallest, value);
        }
    if (scale.logarithmic && scale.high > 0.0) {
        scale.low = std::max(smallest, scale.high * std::pow(10.0, -LOG_DECADES));
        // At least one decade, so that equal shares still get a scale.
        scale.low = std::min(scale.low, scale.high / 10.0);
    }
    return scale;
}

// Every step-th class gets its number, so that the labels of many small
// cells do not overlap: labels down a column need 12 pixels each, labels
// along a row the width of the longest number.
size_t labelStep(double cell) {
    return static_cast<size_t>(std::ceil(12.0 / cell));
}
size_t columnLabelStep(double cell, size_t numOfClasses) {
    const double digits = static_cast<double>(std::to_string(numOfClasses - 1).size());
    return static_cast<size_t>(std::ceil((6.0 * digits + 6.0) / cell));
}

// A percentage on a colour bar: as in a cell, and below 0.01 % with one
// digit and its power of ten ("6e-5").
std::string barLabel(double share) {
    const double p = 100.0 * share;
    if (!(p > 0.0) || p >= 0.01) return percentLabel(share);
    if (p >= 0.0095) return "0.01";  // a decade that rounding put just below
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0e", p);
    std::string text = buffer;  // "6e-05"
    const size_t e = text.find('e');
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent = exponent.substr(exponent[0] == '-' || exponent[0] == '+' ? 1 : 0);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return text.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

// The colour scale under a grid: the gradient, and its values in % (0 and
// the largest, or the decades of a log scale).
std::string colourBar(const Grid& grid, const ColourScale& scale, double left, double top,
                      double width, size_t index) {
    const std::string gradient = "scale" + std::to_string(index);
    std::string svg = "<defs><linearGradient id=\"" + gradient +
                      "\"><stop offset=\"0\" stop-color=\"white\"/><stop offset=\"1\" "
                      "stop-color=\"" +
                      hex(grid.colour) + "\"/></linearGradient></defs>\n";
    svg += svg::rect(left, top, width, 10,
                     "class=\"colour-bar\" fill=\"url(#" + gradient +
                         ")\" stroke=\"#999\" stroke-width=\"0.5\"");
    const double labelY = top + 22;
    if (!scale.logarithmic || !(scale.high > scale.low)) {
        svg += svg::text(left, labelY, "0", "start", " font-size=\"10\"");
        svg +=
            svg::text(left + width, labelY, percentLabel(scale.high), "end", " font-size=\"10\"");
        return svg;
    }
    // Ticks at the decades between the ends, each end labelled; a decade's
    // label too close to another is left out.
    const auto xOf = [&](double value) { return left + width * scale.fraction(value); };
    svg += svg::text(left, labelY, barLabel(scale.low), "start", " font-size=\"10\"");
    const std::string highLabel = barLabel(scale.high);
    svg += svg::text(left + width, labelY, highLabel, "end", " font-size=\"10\"");
    double lastRight = left + 6.0 * static_cast<double>(barLabel(scale.low).size());
    const double highLeft = left + width - 6.0 * static_cast<double>(highLabel.size());
    for (double decade = std::pow(10.0, std::ceil(std::log10(scale.low) + 1e-9));
         decade < scale.high * (1 - 1e-9); decade *= 10) {
        const double x = xOf(decade);
        svg += svg::line(x, top + 10, x, top + 13, "stroke=\"#555\" stroke-width=\"1\"");
        const std::string label = barLabel(decade);
        const double half = 3.0 * static_cast<double>(label.size());
        if (x - half < lastRight + 4 || x + half > highLeft - 4) continue;
        svg += svg::text(x, labelY, label, "middle", " font-size=\"10\"");
        lastRight = x + half;
    }
    svg += svg::text(left + width / 2, labelY + 13, "log scale; lower shares white", "middle",
                     " class=\"log-scale\" font-size=\"9\" fill=\"#555\"");
    return svg;
}

// The font of the values in the cells: five characters across a cell, at
// most 11 pixels; below 7 the chart says to zoom in.
double valueFontSize(double cell) {
    return std::min(11.0, cell / 3.0);
}

std::string gridSvg(const Grid& grid, const std::vector<std::vector<BlockShares>>& shares,
                    const std::vector<size_t>& order, double left, double top, double cell,
                    size_t index) {
    const size_t k = shares.size();
    const double size = cell * static_cast<double>(k);
    const ColourScale scale = colourScale(grid, shares);

    std::string svg;
    svg += svg::text(left + size / 2, top - 38, std::string(grid.title) + " (%)", "middle",
                     " font-weight=\"bold\"");
    svg += svg::text(left + size / 2, top - 22, "class of b", "middle", " font-size=\"10\"");
    const size_t step = columnLabelStep(cell, k);
    for (size_t l = 0; l < k; l += step)
        svg += svg::text(left + cell * (static_cast<double>(l) + 0.5), top - 6,
                         std::to_string(order[l]), "middle", " font-size=\"10\"");
    const double fontSize = valueFontSize(cell);
    for (size_t row = 0; row < k; ++row)
        for (size_t column = 0; column < k; ++column) {
            const size_t from = order[row], to = order[column];
            const double value = shares[from][to].*grid.share;
            const double t = scale.fraction(value);
            const double x = left + cell * static_cast<double>(column);
            const double y = top + cell * static_cast<double>(row);
            svg += "<rect class=\"" + std::string(grid.cellClass) + "\" x=\"" + svg::number(x) +
                   "\" y=\"" + svg::number(y) + "\" width=\"" + svg::number(cell) + "\" height=\"" +
                   svg::number(cell) + "\" fill=\"" +
                   (std::isfinite(value) ? shade(grid.colour, t) : std::string("#bdbdbd")) +
                   "\" stroke=\"white\" stroke-width=\"" + (cell >= 8 ? "1" : "0") +
                   "\"><title>a in class " + std::to_string(from) + ", b in class " +
                   std::to_string(to) + ": " + shortValue(value) + "</title></rect>\n";
            svg += svg::text(x + cell / 2, y + cell / 2 + fontSize * 0.35, percentLabel(value),
                             "middle",
                             " class=\"cell-value\" font-size=\"" + svg::number(fontSize, 1) +
                                 "\" fill=\"" + (t > 0.55 ? "white" : "black") + "\"");
        }
    svg += colourBar(grid, scale, left, top + size + 12, size, index);
    return svg;
}

std::string classSizesSvg(const FittedModel& model, const std::vector<size_t>& order, double left,
                          double top, double cell) {
    const std::vector<double>& alpha = model.parameters.alpha;
    const size_t k = alpha.size();
    const double barLength = 120;
    std::string svg;
    svg += svg::text(left, top - 38, "class sizes \xce\xb1", "start", " font-weight=\"bold\"");
    svg += svg::line(left, top, left, top + cell * static_cast<double>(k),
                     "stroke=\"#333\" stroke-width=\"1\"");
    const size_t step = labelStep(cell);
    // Bars of at most 28 pixels, centred on their rows.
    const double thickness = std::min(std::max(cell * 0.7, 1.0), 28.0);
    for (size_t row = 0; row < k; ++row) {
        const size_t c = order[row];
        const double y = top + cell * (static_cast<double>(row) + 0.5);
        svg += svg::rect(left, y - thickness / 2, std::max(alpha[c] * barLength, 0.5), thickness,
                         "class=\"class-size\" fill=\"#737373\"");
        if (row % step == 0)
            svg += svg::text(left + alpha[c] * barLength + 6, y + 4,
                             shortValue(alpha[c]) +
                                 ", \xce\xb8 = " + shortValue(model.parameters.excessTrustTheta[c]),
                             "start", " font-size=\"10\"");
    }
    // A scale of the proportions under the bars.
    const double axisY = top + cell * static_cast<double>(k) + 6;
    svg += svg::line(left, axisY, left + barLength, axisY, "stroke=\"#333\" stroke-width=\"1\"");
    for (double tick : {0.0, 0.5, 1.0}) {
        svg += svg::line(left + tick * barLength, axisY, left + tick * barLength, axisY + 4,
                         "stroke=\"#333\" stroke-width=\"1\"");
        svg += svg::text(left + tick * barLength, axisY + 16, svg::tickLabel(tick), "middle",
                         " font-size=\"10\"");
    }
    return svg;
}

}  // namespace

std::string blocksChart(const FittedModel& model,
                        const std::vector<std::vector<BlockShares>>& shares,
                        const std::string& source, const std::string& name) {
    const size_t k = shares.size();
    const double kk = static_cast<double>(std::max<size_t>(k, 1));
    // Grids of about 420 pixels, cells of at most 56 (and wide enough for
    // the grid's title); the values in the cells get smaller with them.
    const double cell = std::max(std::min(420.0 / kk, 56.0), 130.0 / kk);
    const double size = cell * kk;
    const double gap = 40;
    const double left = 74;
    const double classLeft = left + 3 * size + 2 * gap + 24;
    const double width = classLeft + 240;
    const std::vector<size_t> order = orderByTheta(model);

    // The text above the grids, wrapped to the chart's width.
    std::string orderNote =
        "Classes in the order of their excess trust \xce\xb8, lowest first; the numbers on the "
        "axes are those of the file (and of the table).";
    if (valueFontSize(cell) < 7) orderNote += " Zoom in to read the values.";
    const std::vector<std::string> description = svg::wrappedLines(
        "Each cell: one ordered pair of vertices a \xe2\x86\x92 b, a in the row's class, b in "
        "the column's; the share in % of such pairs with a positive tie a \xe2\x86\x92 b, with "
        "a negative one, and of the ties a \xe2\x86\x92 b the share with a tie back (of either "
        "sign). Positive and negative ties are shaded on a log scale, so that a class of a few "
        "vertices with shares far above the rest does not wash them out; ties returned from 0 "
        "to the largest.",
        width - 40, 11);
    const std::vector<std::string> orderLines = svg::wrappedLines(orderNote, width - 40, 11);
    double y = 44;
    std::string head;
    for (const std::string& line : description) {
        head += svg::text(20, y, line, "start", " font-size=\"11\"");
        y += 14;
    }
    y += 6;
    head += svg::text(20, y,
                      "negDenTheta = " + shortValue(model.parameters.negDenTheta) +
                          ", negRecTheta = " + shortValue(model.parameters.negRecTheta) +
                          ", posRecTheta = " + shortValue(model.parameters.posRecTheta),
                      "start", " font-size=\"11\" fill=\"#555\"");
    for (const std::string& line : orderLines) {
        y += 16;
        head += svg::text(20, y, line, "start", " class=\"order-note\" font-size=\"11\"");
    }
    const double top = y + 62;
    const double height = top + size + 70;

    std::string svg = svg::header(width, height);
    svg += svg::title(
        20, 24,
        svg::namedTitle(name,
                        "Fitted model: " + std::to_string(k) + (k == 1 ? " class" : " classes") +
                            ", N = " + std::to_string(model.numOfVertices) + " (" + source + ")"),
        "start", width - 40);
    svg += head;
    svg += svg::verticalText(20, top + size / 2, "class of a", " font-size=\"10\"");
    const size_t step = labelStep(cell);
    for (size_t row = 0; row < k; row += step)
        svg += svg::text(left - 6, top + cell * (static_cast<double>(row) + 0.5) + 4,
                         std::to_string(order[row]), "end", " font-size=\"10\"");
    for (size_t g = 0; g < 3; ++g)
        svg += gridSvg(GRIDS[g], shares, order, left + static_cast<double>(g) * (size + gap), top,
                       cell, g);
    svg += classSizesSvg(model, order, classLeft, top, cell);
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane
