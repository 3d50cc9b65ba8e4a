#ifndef KORVANE_SUMMARY_HISTOGRAMCHART_H
#define KORVANE_SUMMARY_HISTOGRAMCHART_H

#include <string>
#include <vector>

#include "summary/SvgDrawing.h"

// Self-contained SVG charts (no scripts, fonts or external references) that
// any browser opens: a grid of histograms, the bootstrap's chart. The
// functions return the document text; writing it is the caller's business.

namespace korvane {

// How a marker is drawn over a histogram: a line across the plot, solid or
// dashed, or a pointer, a triangle above the plot on a dotted line, which
// stays visible when a line is drawn at the same value.
enum class MarkerStyle { Solid, Dashed, Pointer };

// A value marked over a histogram.
struct HistogramMarker {
    std::string label;
    double value = 0.0;
    std::string colour;
    MarkerStyle style = MarkerStyle::Solid;
};

struct HistogramPanel {
    std::string title;
    // Shown after the count in the panel's title, "(n = 200, detail)"; none
    // when empty.
    std::string detail;
    std::string xLabel;  // axis titles, under the axis and beside it
    std::string yLabel;
    std::vector<double> values;            // finite values
    std::vector<HistogramMarker> markers;  // an empty label: no legend entry
};

// One histogram per panel, three panels a row, with a legend of the markers
// of the first panel. Bins: Sturges' rule, ceil(log2 n) + 1 equal bins over
// the range of the values. Pointers are drawn first and solid lines last, so
// that a line at the same value lies over a pointer's dotted line while its
// triangle still shows, and the solid line stays whole.
std::string histogramsSvg(const std::string& title, const std::vector<HistogramPanel>& panels);

}  // namespace korvane

#endif
