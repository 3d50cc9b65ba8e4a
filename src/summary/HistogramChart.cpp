/*
 * Builds one SVG page of histograms as a string: a title, a legend and a grid of panels.
 * histogramsSvg sets the page size from the number of panels, then gives each panel its top-left
 * corner and appends what panelSvg returns. Within a panel the bins come from the values alone,
 * while the axis also takes in the markers; the scales made from that range turn data into pixels
 * for bars, ticks and marker lines. SVG paints in document order, so the order of the appends
 * decides what covers what.
 */
#include "summary/HistogramChart.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const char* const AXIS_STYLE = "stroke=\"#333\" stroke-width=\"1\"";
const char* const BAR_FILL = "#9ecae1";
const char* const BAR_STROKE = "#3182bd";

// Gives the stroke attributes both for a marker's line in the plot and for its sample in the
// legend, so the two agree. A style without a case of its own would reach the last return: the
// colour alone, with no width or dashes.
std::string markerLineStyle(const HistogramMarker& marker) {
    std::string style = "stroke=\"" + marker.colour + "\"";
    switch (marker.style) {
        case MarkerStyle::Solid:
            return style + " stroke-width=\"1.5\"";
        case MarkerStyle::Dashed:
            return style + " stroke-width=\"1.5\" stroke-dasharray=\"4 3\"";
        case MarkerStyle::Pointer:
            return style + " stroke-width=\"1\" stroke-dasharray=\"1.5 2\"";
    }
    return style;
}

// A triangle whose tip is at (x, tipY), pointing down.
std::string pointer(double x, double tipY, const std::string& colour, const std::string& cls) {
    return "<path class=\"" + cls + "\" d=\"M" + svg::number(x - 5) + " " + svg::number(tipY - 9) +
           " L" + svg::number(x + 5) + " " + svg::number(tipY - 9) + " L" + svg::number(x) + " " +
           svg::number(tipY) + " Z\" fill=\"" + colour + "\"/>\n";
}

// The legend under the title: the bars, then every labelled marker of the
// first panel.
std::string legend(const std::vector<HistogramMarker>& markers) {
    std::string svg;
    double x = 20;
    svg += svg::rect(x, 40, 14, 10,
                     "fill=\"" + std::string(BAR_FILL) + "\" stroke=\"" + BAR_STROKE + "\"");
    svg += svg::text(x + 20, 49, "refits", "start");
    x += 80;
    for (const HistogramMarker& marker : markers) {
        if (marker.label.empty()) continue;  // a second line of a pair
        svg += svg::line(x, 45, x + 20, 45, markerLineStyle(marker));
        if (marker.style == MarkerStyle::Pointer)
            svg += pointer(x + 10, 45, marker.colour, "legend-pointer");
        svg += svg::text(x + 25, 49, marker.label, "start");
        // The width of the text is estimated at 7 pixels a byte: the label "mean" moves x on by 35
        // + 28 = 63. A label with non-ASCII letters has more bytes than letters and gets more
        // room.
        x += 35 + 7.0 * static_cast<double>(marker.label.size());
    }
    return svg;
}

std::string panelSvg(const HistogramPanel& panel, double x0, double y0, double panelWidth,
                     double panelHeight) {
    const double left = x0 + 55, right = x0 + panelWidth - 15;
    const double plotTop = y0 + 36, plotBottom = y0 + panelHeight - 46;
    std::string svg;
    svg += svg::text((left + right) / 2, y0 + 15,
                     panel.title + " (n = " + std::to_string(panel.values.size()) +
                         (panel.detail.empty() ? "" : ", " + panel.detail) + ")",
                     "middle", " font-weight=\"bold\"");
    // The results of min_element and max_element are dereferenced below, which needs at least one
    // value, so an empty panel ends here with its title and a message.
    if (panel.values.empty()) {
        svg += svg::text(x0 + panelWidth / 2, (plotTop + plotBottom) / 2, "no finite values");
        return svg;
    }
    double binLow = *std::min_element(panel.values.begin(), panel.values.end());
    double binHigh = *std::max_element(panel.values.begin(), panel.values.end());
    // Equal values span a range of zero, and binWidth is a divisor below, so the range is opened
    // up before the bins are cut. Markers later move low and high but leave the bins alone.
    svg::widen(binLow, binHigh);
    // The axis also reaches the markers, so that a generating value far from
    // the refits stays visible.
    double low = binLow, high = binHigh;
    for (const HistogramMarker& marker : panel.markers)
        if (std::isfinite(marker.value)) {
            low = std::min(low, marker.value);
            high = std::max(high, marker.value);
        }
    const size_t n = panel.values.size();
    // 200 values give ceil(7.64) + 1 = 9 bins, and a single value gives 0 + 1 = 1.
    const size_t bins = static_cast<size_t>(std::ceil(std::log2(static_cast<double>(n)))) + 1;
    std::vector<size_t> counts(bins, 0);
    const double binWidth = (binHigh - binLow) / static_cast<double>(bins);
    for (double v : panel.values) {
        // A value equal to binHigh divides to bins, one past the last index, and the min below
        // puts it in the last bin. The values must be finite: converting a NaN to size_t is
        // undefined.
        size_t b = static_cast<size_t>((v - binLow) / binWidth);
        counts[std::min(b, bins - 1)]++;
    }
    const size_t highest = *std::max_element(counts.begin(), counts.end());
    const double span = high - low;
    const svg::Scale sx{low - span * 0.03, high + span * 0.03, left, right};
    // Headroom above the highest bar.
    const svg::Scale sy{0.0, 1.08 * static_cast<double>(std::max<size_t>(highest, 1)), plotBottom,
                        plotTop};

    for (size_t b = 0; b < bins; ++b) {
        if (counts[b] == 0) continue;
        const double a = sx(binLow + binWidth * static_cast<double>(b));
        const double e = sx(binLow + binWidth * static_cast<double>(b + 1));
        const double t = sy(static_cast<double>(counts[b]));
        // A marker far from the values squeezes the bins together; the minimum of half a pixel
        // keeps such bars visible.
        svg += svg::rect(a, t, std::max(e - a, 0.5), plotBottom - t,
                         "fill=\"" + std::string(BAR_FILL) + "\" stroke=\"" + BAR_STROKE +
                             "\" stroke-width=\"0.5\"");
    }
    svg += svg::line(left, plotBottom, right, plotBottom, AXIS_STYLE);
    svg += svg::line(left, plotTop, left, plotBottom, AXIS_STYLE);
    for (double tick : niceTicks(sx.low, sx.high, 6)) {
        svg += svg::line(sx(tick), plotBottom, sx(tick), plotBottom + 4, AXIS_STYLE);
        svg += svg::text(sx(tick), plotBottom + 16, svg::tickLabel(tick), "middle",
                         " font-size=\"10\"");
    }
    for (double tick : niceTicks(0.0, static_cast<double>(std::max<size_t>(highest, 1)), 4)) {
        if (tick != std::floor(tick)) continue;  // counts are whole numbers
        svg += svg::line(left - 4, sy(tick), left, sy(tick), AXIS_STYLE);
        svg += svg::text(left - 6, sy(tick) + 3, svg::tickLabel(tick), "end", " font-size=\"10\"");
    }
    svg += svg::text((left + right) / 2, plotBottom + 32, panel.xLabel, "middle",
                     " class=\"axis-title\" font-size=\"11\"");
    svg += svg::verticalText(x0 + 16, (plotTop + plotBottom) / 2, panel.yLabel,
                             " class=\"axis-title\" font-size=\"11\"");
    // Pointers first, solid lines last: a line at the same value covers only
    // a pointer's dotted line, not its triangle above the plot, and no dashed
    // line cuts through the solid one (the mean).
    for (MarkerStyle style : {MarkerStyle::Pointer, MarkerStyle::Dashed, MarkerStyle::Solid})
        for (const HistogramMarker& marker : panel.markers) {
            if (!std::isfinite(marker.value) || marker.style != style) continue;
            svg += svg::line(sx(marker.value), plotTop, sx(marker.value), plotBottom,
                             markerLineStyle(marker));
            if (style == MarkerStyle::Pointer)
                svg += pointer(sx(marker.value), plotTop - 1, marker.colour, "pointer");
        }
    return svg;
}

}  // namespace

std::string histogramsSvg(const std::string& title, const std::vector<HistogramPanel>& panels) {
    const int columns = 3;
    const double panelWidth = 300, panelHeight = 236, top = 70;
    // Rounds up in integers: 4 panels give (4 + 2) / 3 = 2 rows. No panels give 0, which the max
    // below raises to the height of one row.
    const int panelRows = static_cast<int>((panels.size() + columns - 1) / columns);
    const double width = panelWidth * columns;
    const double height = top + panelHeight * std::max(panelRows, 1) + 10;

    std::string svg = svg::header(width, height);
    svg += svg::title(width / 2, 25, title, "middle", width - 40);
    if (!panels.empty()) svg += legend(panels.front().markers);
    for (size_t p = 0; p < panels.size(); ++p)
        svg +=
            panelSvg(panels[p], panelWidth * static_cast<double>(p % columns),
                     top + panelHeight * static_cast<double>(p / columns), panelWidth, panelHeight);
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane
