#include "summary/BlocksChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    double BlockShares::*share;
};

const Grid GRIDS[3] = {
    {"positive tie a \xe2\x86\x92 b", "block-positive", {26, 152, 80}, &BlockShares::positive},
    {"negative tie a \xe2\x86\x92 b", "block-negative", {215, 48, 39}, &BlockShares::negative},
    {"tie a \xe2\x86\x92 b returned", "block-reciprocated", {69, 117, 180},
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
        return static_cast<int>(std::lround(255.0 + (full - 255.0) * std::min(std::max(t, 0.0), 1.0)));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", mix(colour.red), mix(colour.green),
                  mix(colour.blue));
    return buffer;
}

std::string hex(const Rgb& colour) { return shade(colour, 1.0); }

// Every step-th class gets its number, so that the labels of many small
// cells do not overlap: labels down a column need 12 pixels each, labels
// along a row the width of the longest number.
size_t labelStep(double cell) { return static_cast<size_t>(std::ceil(12.0 / cell)); }
size_t columnLabelStep(double cell, size_t numOfClasses) {
    const double digits = static_cast<double>(std::to_string(numOfClasses - 1).size());
    return static_cast<size_t>(std::ceil((6.0 * digits + 6.0) / cell));
}

std::string gridSvg(const Grid& grid, const std::vector<std::vector<BlockShares>>& shares,
                    double left, double top, double cell, size_t index) {
    const size_t k = shares.size();
    const double size = cell * static_cast<double>(k);
    double largest = 0.0;
    for (const auto& row : shares)
        for (const BlockShares& cellShares : row)
            if (std::isfinite(cellShares.*grid.share))
                largest = std::max(largest, cellShares.*grid.share);

    std::string svg;
    svg += svg::text(left + size / 2, top - 38, grid.title, "middle", " font-weight=\"bold\"");
    svg += svg::text(left + size / 2, top - 22, "class of b", "middle", " font-size=\"10\"");
    const size_t step = columnLabelStep(cell, k);
    for (size_t l = 0; l < k; l += step)
        svg += svg::text(left + cell * (static_cast<double>(l) + 0.5), top - 6, std::to_string(l),
                         "middle", " font-size=\"10\"");
    const bool numbered = cell >= 40;
    for (size_t from = 0; from < k; ++from)
        for (size_t to = 0; to < k; ++to) {
            const double value = shares[from][to].*grid.share;
            const double t = largest > 0.0 && std::isfinite(value) ? value / largest : 0.0;
            const double x = left + cell * static_cast<double>(to);
            const double y = top + cell * static_cast<double>(from);
            // The exact value on hovering, for cells too small for a label.
            svg += "<rect class=\"" + std::string(grid.cellClass) + "\" x=\"" + svg::number(x) +
                   "\" y=\"" + svg::number(y) + "\" width=\"" + svg::number(cell) +
                   "\" height=\"" + svg::number(cell) + "\" fill=\"" +
                   (std::isfinite(value) ? shade(grid.colour, t) : std::string("#bdbdbd")) +
                   "\" stroke=\"white\" stroke-width=\"" + (cell >= 8 ? "1" : "0") +
                   "\"><title>a in class " + std::to_string(from) + ", b in class " +
                   std::to_string(to) + ": " + shortValue(value) + "</title></rect>\n";
            if (numbered)
                svg += svg::text(x + cell / 2, y + cell / 2 + 4, shortValue(value), "middle",
                                 std::string(" font-size=\"") + (cell >= 56 ? "11" : "10") +
                                     "\" fill=\"" + (t > 0.55 ? "white" : "black") + "\"");
        }
    // The colour scale under the grid.
    const std::string gradient = "scale" + std::to_string(index);
    svg += "<defs><linearGradient id=\"" + gradient +
           "\"><stop offset=\"0\" stop-color=\"white\"/><stop offset=\"1\" stop-color=\"" +
           hex(grid.colour) + "\"/></linearGradient></defs>\n";
    svg += svg::rect(left, top + size + 12, size, 10,
                     "fill=\"url(#" + gradient + ")\" stroke=\"#999\" stroke-width=\"0.5\"");
    svg += svg::text(left, top + size + 34, "0", "start", " font-size=\"10\"");
    svg += svg::text(left + size, top + size + 34, shortValue(largest), "end", " font-size=\"10\"");
    return svg;
}

std::string classSizesSvg(const FittedModel& model, double left, double top, double cell) {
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
    for (size_t c = 0; c < k; ++c) {
        const double y = top + cell * (static_cast<double>(c) + 0.5);
        svg += svg::rect(left, y - thickness / 2, std::max(alpha[c] * barLength, 0.5), thickness,
                         "class=\"class-size\" fill=\"#737373\"");
        if (c % step == 0)
            svg += svg::text(left + alpha[c] * barLength + 6, y + 4,
                             shortValue(alpha[c]) + ", \xce\xb8 = " +
                                 shortValue(model.parameters.excessTrustTheta[c]),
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
    // Cells large enough for a number up to six classes, and grids wide
    // enough for their titles.
    const double cell = std::max(std::max(std::min(240.0 / kk, 64.0), 3.0), 130.0 / kk);
    const double size = cell * kk;
    const double gap = 40;
    const double left = 74;
    const double top = 140;
    const double classLeft = left + 3 * size + 2 * gap + 24;
    const double width = classLeft + 240;
    const double height = top + size + 70;

    std::string svg = svg::header(width, height);
    svg += svg::title(20, 24,
                      svg::namedTitle(name, "Fitted model: " + std::to_string(k) +
                                                (k == 1 ? " class" : " classes") + ", N = " +
                                                std::to_string(model.numOfVertices) + " (" +
                                                source + ")"),
                      "start", width - 40);
    svg += svg::text(20, 44,
                     "Each cell: one ordered pair of vertices a \xe2\x86\x92 b, a in the row's "
                     "class, b in the column's; the share of such pairs with a positive tie "
                     "a \xe2\x86\x92 b, with a negative one,",
                     "start", " font-size=\"11\"");
    svg += svg::text(20, 58,
                     "and of the ties a \xe2\x86\x92 b the share with a tie back (of either "
                     "sign). Shaded from 0 to the largest value of each grid.",
                     "start", " font-size=\"11\"");
    svg += svg::text(20, 78,
                     "negDenTheta = " + shortValue(model.parameters.negDenTheta) +
                         ", negRecTheta = " + shortValue(model.parameters.negRecTheta) +
                         ", posRecTheta = " + shortValue(model.parameters.posRecTheta),
                     "start", " font-size=\"11\" fill=\"#555\"");
    svg += svg::verticalText(20, top + size / 2, "class of a", " font-size=\"10\"");
    const size_t step = labelStep(cell);
    for (size_t c = 0; c < k; c += step)
        svg += svg::text(left - 6, top + cell * (static_cast<double>(c) + 0.5) + 4,
                         std::to_string(c), "end", " font-size=\"10\"");
    for (size_t g = 0; g < 3; ++g)
        svg += gridSvg(GRIDS[g], shares, left + static_cast<double>(g) * (size + gap), top, cell, g);
    svg += classSizesSvg(model, classLeft, top, cell);
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane
