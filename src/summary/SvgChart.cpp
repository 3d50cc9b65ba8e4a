/*
 * Draws line charts and grids of histograms as SVG text, built up in one string and returned to
 * the caller. Each chart first finds the limits of its data, then sets up a pair of Scale objects
 * that map data values to pixels, and then appends elements. SVG paints in document order, so the
 * order of the appends decides what lies on top. Pixel y grows downwards, which is why the
 * vertical scales run from the bottom edge to the top edge. Points and markers that are not finite
 * are left out of both the limits and the drawing.
 */
#include "summary/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace korvane {

namespace {

// Taken in order and reused from the start, so a ninth series has the colour of the first.
const char* const SERIES_COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                      "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

// Coordinates with the given number of decimals.
std::string number(double value, int decimals = 2) {
    // snprintf cuts off what does not fit and still terminates the string. The decimal point
    // follows the C locale, and SVG needs a point, so the numeric locale must be one that uses it.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string tickLabel(double value) {
    if (std::fabs(value) < 1e-12) value = 0.0;  // no "-0" or "1e-17" at the origin
    char buffer[40];
    // Four significant digits without trailing zeros: 0.25 stays "0.25", 123456 becomes
    // "1.235e+05".
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

std::string header(double width, double height) {
    // The viewBox has the same size as the image, so one unit in the drawing is one pixel. The
    // white rectangle comes first to lie under everything else. The svg element is left open, and
    // the caller has to append the closing tag.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width, 0) +
           "\" height=\"" + number(height, 0) + "\" viewBox=\"0 0 " + number(width, 0) +
           " " + number(height, 0) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

std::string text(double x, double y, const std::string& content, const char* anchor = "middle",
                 const std::string& extra = "") {
    // Only the content is escaped. The anchor and extra go in as they are, so extra must be
    // ready-made attributes starting with a space.
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + anchor +
           "\"" + extra + ">" + escapeXml(content) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
    // The style is inserted unescaped and must be complete attributes.
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\" " + style + "/>\n";
}

// A linear map of [low, high] onto [from, to]; a degenerate range maps to the
// middle.
struct Scale {
    // from may be greater than to, which flips the axis: with low 0, high 10, from 356 and to 78,
    // the value 5 maps to 217. Values outside [low, high] are extrapolated, not clamped.
    double low, high, from, to;
    double operator()(double value) const {
        if (high == low) return (from + to) / 2.0;
        return from + (value - low) / (high - low) * (to - from);
    }
};

// Widens an empty range so that a single value still gets an axis.
void widen(double& low, double& high) {
    if (low < high) return;
    // Five percent of the value on each side, but at least 0.5, so that zero gets a range too: 100
    // becomes 95 to 105, and 0 becomes -0.5 to 0.5.
    const double half = std::max(std::fabs(low) * 0.05, 0.5);
    low -= half;
    high += half;
}

}  // namespace

std::string escapeXml(const std::string& content) {
    // One pass over the input, so the ampersands of the inserted entities are not escaped again.
    // Both kinds of quote are covered, which makes the result fit for attribute values as well as
    // text. Other bytes pass unchanged.
    std::string escaped;
    for (char c : content) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::vector<double> niceTicks(double low, double high, int count) {
    std::vector<double> ticks;
    // Written as !(high > low) so that a NaN limit is refused too; the caller then simply draws no
    // ticks.
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || count < 1) return ticks;
    const double rough = (high - low) / count;
    // The largest power of ten not above the rough step, so one of the factors 1, 2, 5 and 10
    // brings it up to a round step. For 0 to 100 with count 6, rough is 16.7, power is 10 and step
    // becomes 20, giving 0, 20 and so on to 100.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // Starts at the first multiple of step not below low. The small allowance keeps a last tick
    // that repeated addition has pushed just past high.
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(tick);
    return ticks;
}

std::string lineChartSvg(const std::string& title, const std::string& xLabel,
                         const std::string& yLabel, const std::vector<ChartSeries>& series,
                         const ChartHighlight* highlight) {
    const double width = 640;
    // Two legend entries share a row, so five series need three rows. The height and the top
    // margin grow by the same 16 pixels per row, which keeps the plot area at 278 pixels.
    const double height = 400 + 16 * static_cast<double>((series.size() + 1) / 2);
    const double left = 90, right = 30, bottom = 60;
    const double top = 62 + 16 * static_cast<double>((series.size() + 1) / 2);
    std::set<double> xValues;
    // Starting from infinity and minus infinity, the first finite point sets both limits.
    double yLow = std::numeric_limits<double>::infinity();
    double yHigh = -yLow;
    for (const ChartSeries& s : series)
        for (size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
            // The drawing loop below skips the same points, so the axes cover exactly what is
            // drawn.
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            xValues.insert(s.x[i]);
            yLow = std::min(yLow, s.y[i]);
            yHigh = std::max(yHigh, s.y[i]);
        }
    // Without a finite point the limits would still be infinite; a placeholder range gives empty
    // axes instead.
    if (xValues.empty()) {
        yLow = 0;
        yHigh = 1;
        xValues.insert(0);
    }
    // Has to precede the margin, which is a share of the range and would be zero for a flat
    // series.
    widen(yLow, yHigh);
    const double margin = (yHigh - yLow) * 0.08;
    yLow -= margin;
    yHigh += margin;
    double xLow = *xValues.begin(), xHigh = *xValues.rbegin();
    widen(xLow, xHigh);
    const double xMargin = (xHigh - xLow) * 0.05;
    const Scale sx{xLow - xMargin, xHigh + xMargin, left, width - right};
    // Low values map to the bottom edge, which has the larger pixel coordinate.
    const Scale sy{yLow, yHigh, height - bottom, top};

    std::string svg = header(width, height);
    svg += text(width / 2, 25, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
    const std::string axisStyle = "stroke=\"#333\" stroke-width=\"1\"";
    svg += line(left, height - bottom, width - right, height - bottom, axisStyle);
    svg += line(left, top, left, height - bottom, axisStyle);
    // The x axis has a tick at each distinct x value in the data and not at round steps; the set
    // has already removed repeats.
    for (double x : xValues) {
        svg += line(sx(x), height - bottom, sx(x), height - bottom + 5, axisStyle);
        svg += text(sx(x), height - bottom + 18, tickLabel(x));
    }
    for (double y : niceTicks(yLow, yHigh, 6)) {
        svg += line(left - 5, sy(y), left, sy(y), axisStyle);
        // Drawn before the series so that the grid lies beneath the curves.
        svg += line(left, sy(y), width - right, sy(y), "stroke=\"#ddd\" stroke-width=\"1\"");
        svg += text(left - 8, sy(y) + 4, tickLabel(y), "end");
    }
    svg += text((left + width - right) / 2, height - 18, xLabel);
    // The label is rotated about its own anchor point, so the coordinates in the transform must
    // match those of the text.
    svg += text(22, (top + height - bottom) / 2, yLabel, "middle",
                " transform=\"rotate(-90 22 " + number((top + height - bottom) / 2) + ")\"");

    for (size_t s = 0; s < series.size(); ++s) {
        const std::string colour = SERIES_COLOURS[s % (sizeof SERIES_COLOURS / sizeof *SERIES_COLOURS)];
        std::string points;
        // Collected apart from the line so that all dots can follow the polyline and cover it.
        std::string dots;
        for (size_t i = 0; i < series[s].x.size() && i < series[s].y.size(); ++i) {
            const double x = series[s].x[i], y = series[s].y[i];
            // The line is not broken at a skipped point: its neighbours are joined directly.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            points += number(sx(x)) + "," + number(sy(y)) + " ";
            dots += "<circle cx=\"" + number(sx(x)) + "\" cy=\"" + number(sy(y)) +
                    "\" r=\"3.5\" fill=\"" + colour + "\"/>\n";
        }
        svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\" points=\"" +
               points + "\"/>\n" + dots;
        // Legend entries in rows of two under the title.
        const double legendX = left + 260 * static_cast<double>(s % 2);
        // The fourth series, s = 3, lands at x = 350 and y = 64. The last row stays 30 pixels
        // above the plot, since top grows with the number of rows.
        const double legendY = 48 + 16 * static_cast<double>(s / 2);
        svg += line(legendX, legendY, legendX + 20, legendY,
                    "stroke=\"" + colour + "\" stroke-width=\"2\"");
        svg += text(legendX + 25, legendY + 4, series[s].label, "start");
    }
    // The highlight has no part in the axis limits, so it should be one of the plotted points; one
    // far from them would fall outside the plot.
    if (highlight != nullptr && std::isfinite(highlight->x) && std::isfinite(highlight->y)) {
        svg += "<circle cx=\"" + number(sx(highlight->x)) + "\" cy=\"" + number(sy(highlight->y)) +
               "\" r=\"8\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>\n";
        // Caption beside the ring, on the side with room for it.
        const bool onLeft = sx(highlight->x) > (left + width - right) / 2;
        // The 14 pixels clear the ring of radius 8. Right of the middle the caption ends there,
        // otherwise it starts there, so it runs towards the wider side.
        svg += text(sx(highlight->x) + (onLeft ? -14 : 14), sy(highlight->y) + 4,
                    highlight->caption, onLeft ? "end" : "start");
    }
    svg += "</svg>\n";
    return svg;
}

std::string histogramsSvg(const std::string& title, const std::vector<HistogramPanel>& panels) {
    const int columns = 3;
    const double panelWidth = 300, panelHeight = 210, top = 70;
    // Rounds up: seven panels take three rows.
    const int panelRows = static_cast<int>((panels.size() + columns - 1) / columns);
    const double width = panelWidth * columns;
    const double height = top + panelHeight * std::max(panelRows, 1) + 10;

    std::string svg = header(width, height);
    svg += text(width / 2, 25, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
    // The legend is taken from the first panel alone, so the markers must mean the same in all
    // panels.
    if (!panels.empty()) {
        double legendX = 20;
        svg += "<rect x=\"" + number(legendX) + "\" y=\"40\" width=\"14\" height=\"10\" fill=\"#9ecae1\" stroke=\"#3182bd\"/>\n";
        svg += text(legendX + 20, 49, "refits", "start");
        legendX += 80;
        for (const HistogramMarker& marker : panels.front().markers) {
            if (marker.label.empty()) continue;  // a second line of a pair
            svg += line(legendX, 45, legendX + 20, 45,
                        "stroke=\"" + marker.colour + "\" stroke-width=\"2\"" +
                            (marker.dashed ? " stroke-dasharray=\"4 3\"" : ""));
            svg += text(legendX + 25, 49, marker.label, "start");
            // The text width is not measured but estimated at 7 pixels per byte of the label; a
            // label of 10 bytes moves the next entry by 105.
            legendX += 35 + 7.0 * static_cast<double>(marker.label.size());
        }
    }

    for (size_t p = 0; p < panels.size(); ++p) {
        const HistogramPanel& panel = panels[p];
        // Panels fill the grid row by row: p = 4 is in the second column of the second row, at x0
        // = 300 and y0 = 280.
        const double x0 = panelWidth * static_cast<double>(p % columns);
        const double y0 = top + panelHeight * static_cast<double>(p / columns);
        const double left = x0 + 45, right = x0 + panelWidth - 15;
        const double plotTop = y0 + 25, plotBottom = y0 + panelHeight - 35;
        svg += text(x0 + panelWidth / 2, y0 + 15, panel.title + " (n = " +
                    std::to_string(panel.values.size()) + ")", "middle", " font-weight=\"bold\"");

        // Without values there is no minimum to take, so only the title and a note are drawn. The
        // values themselves must be finite, as they are not tested below the way the markers are.
        if (panel.values.empty()) {
            svg += text(x0 + panelWidth / 2, (plotTop + plotBottom) / 2, "no finite values");
            continue;
        }
        double binLow = *std::min_element(panel.values.begin(), panel.values.end());
        double binHigh = *std::max_element(panel.values.begin(), panel.values.end());
        // Keeps binWidth above zero when all values are equal.
        widen(binLow, binHigh);
        // The axis also reaches the markers, so that a generating value far
        // from the refits stays visible.
        double low = binLow, high = binHigh;
        for (const HistogramMarker& marker : panel.markers)
            if (std::isfinite(marker.value)) {
                low = std::min(low, marker.value);
                high = std::max(high, marker.value);
            }
        const size_t n = panel.values.size();
        // Sturges' rule: 100 values give 7 + 1 = 8 bins, a single value gives 1.
        const size_t bins = static_cast<size_t>(std::ceil(std::log2(static_cast<double>(n)))) + 1;
        std::vector<size_t> counts(bins, 0);
        const double binWidth = (binHigh - binLow) / static_cast<double>(bins);
        for (double v : panel.values) {
            // The largest value falls on the upper edge and would get index bins, so it is put
            // into the last bin. With 4 bins over 0 to 8, the value 8 gives 4 and is counted in
            // bin 3.
            size_t b = static_cast<size_t>((v - binLow) / binWidth);
            counts[std::min(b, bins - 1)]++;
        }
        const size_t highest = *std::max_element(counts.begin(), counts.end());
        const double span = high - low;
        // The scale covers the markers as well, while the bins cover only the values, so a distant
        // marker narrows the bars without changing the counts.
        const Scale sx{low - span * 0.03, high + span * 0.03, left, right};
        // Headroom above the highest bar.
        const Scale sy{0.0, 1.08 * static_cast<double>(std::max<size_t>(highest, 1)), plotBottom, plotTop};

        for (size_t b = 0; b < bins; ++b) {
            // A bar of height zero would still show its outline on the axis.
            if (counts[b] == 0) continue;
            const double a = sx(binLow + binWidth * static_cast<double>(b));
            const double e = sx(binLow + binWidth * static_cast<double>(b + 1));
            const double t = sy(static_cast<double>(counts[b]));
            // At least half a pixel wide, so that bars stay visible when a distant marker
            // stretches the axis.
            svg += "<rect x=\"" + number(a) + "\" y=\"" + number(t) + "\" width=\"" +
                   number(std::max(e - a, 0.5)) + "\" height=\"" + number(plotBottom - t) +
                   "\" fill=\"#9ecae1\" stroke=\"#3182bd\" stroke-width=\"0.5\"/>\n";
        }
        const std::string axisStyle = "stroke=\"#333\" stroke-width=\"1\"";
        svg += line(left, plotBottom, right, plotBottom, axisStyle);
        svg += line(left, plotTop, left, plotBottom, axisStyle);
        for (double tick : niceTicks(sx.low, sx.high, 6)) {
            svg += line(sx(tick), plotBottom, sx(tick), plotBottom + 4, axisStyle);
            svg += text(sx(tick), plotBottom + 16, tickLabel(tick), "middle", " font-size=\"10\"");
        }
        for (double tick : niceTicks(0.0, static_cast<double>(std::max<size_t>(highest, 1)), 4)) {
            // Small counts give fractional steps: with a highest bar of 1 the ticks are 0, 0.5 and
            // 1, and 0.5 is dropped.
            if (tick != std::floor(tick)) continue;  // counts are whole numbers
            svg += line(left - 4, sy(tick), left, sy(tick), axisStyle);
            svg += text(left - 6, sy(tick) + 3, tickLabel(tick), "end", " font-size=\"10\"");
        }
        // Drawn last so that the markers lie over the bars, across the full height of the plot.
        for (const HistogramMarker& marker : panel.markers) {
            if (!std::isfinite(marker.value)) continue;
            svg += line(sx(marker.value), plotTop, sx(marker.value), plotBottom,
                        "stroke=\"" + marker.colour + "\" stroke-width=\"1.5\"" +
                            (marker.dashed ? " stroke-dasharray=\"4 3\"" : ""));
        }
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane
