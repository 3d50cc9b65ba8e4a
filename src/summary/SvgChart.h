#ifndef KORVANE_SUMMARY_SVGCHART_H
#define KORVANE_SUMMARY_SVGCHART_H

#include <string>
#include <vector>

// Self-contained SVG charts (no scripts, fonts or external references) that
// any browser opens: a line chart of one or more series and a grid of
// histograms. The functions return the document text; writing it is the
// caller's business.

namespace korvane {

struct ChartSeries {
    std::string label;
    std::vector<double> x;
    std::vector<double> y;  // same length as x; non-finite points are skipped
};

// A point drawn as a ring, with a caption, on top of the series.
struct ChartHighlight {
    double x = 0.0;
    double y = 0.0;
    std::string caption;
};

// Series as polylines with dots; the x axis gets a tick at every x value of
// the series (class counts), the y axis round ticks.
std::string lineChartSvg(const std::string& title, const std::string& xLabel,
                         const std::string& yLabel, const std::vector<ChartSeries>& series,
                         const ChartHighlight* highlight);

// A vertical line at a value, drawn over a histogram.
struct HistogramMarker {
    std::string label;
    double value = 0.0;
    std::string colour;
    bool dashed = false;
};

struct HistogramPanel {
    std::string title;
    std::vector<double> values;  // finite values
    std::vector<HistogramMarker> markers;  // an empty label: no legend entry
};

// One histogram per panel, three panels a row, with a legend of the markers
// of the first panel. Bins: Sturges' rule, ceil(log2 n) + 1 equal bins over
// the range of the values.
std::string histogramsSvg(const std::string& title, const std::vector<HistogramPanel>& panels);

// Round tick values covering [low, high]: steps of 1, 2 or 5 times a power of
// ten, about count of them.
std::vector<double> niceTicks(double low, double high, int count);

// Text with &, <, > and quotes escaped for SVG text and attributes.
std::string escapeXml(const std::string& text);

}  // namespace korvane

#endif
