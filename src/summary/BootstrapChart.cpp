#include "summary/BootstrapChart.h"

#include "summary/HistogramChart.h"
#include "summary/SvgDrawing.h"

#include <cstdio>

namespace korvane {

namespace {

// What a row's values are: the estimates of a parameter, or the refits' own
// bound and ICL.
std::string valueAxisTitle(const std::string& rowName) {
    if (rowName == "lowerBound") return "lower bound of the refit";
    if (rowName == "ICL") return "ICL of the refit";
    return "estimate";
}

std::string threeDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

}  // namespace

std::string bootstrapChart(const std::vector<ParameterSummary>& rows, size_t numOfSamples,
                           const std::string& name) {
    std::vector<HistogramPanel> panels;
    for (const ParameterSummary& row : rows) {
        HistogramPanel panel;
        panel.title = row.name;
        // The figure a reader takes from the panel, to three digits.
        panel.detail = "se = " + threeDigits(row.standardError);
        panel.xLabel = valueAxisTitle(row.name);
        panel.yLabel = "refits";
        panel.values = row.values;
        panel.markers.push_back({"mean", row.mean, "#08306b", MarkerStyle::Solid});
        panel.markers.push_back(
            {"2.5 % and 97.5 % percentiles", row.lowerPercentile, "#636363", MarkerStyle::Dashed});
        // No legend entry for the second percentile.
        panel.markers.push_back({"", row.upperPercentile, "#636363", MarkerStyle::Dashed});
        if (row.hasGeneratingValue)
            panel.markers.push_back(
                {"generating value", row.generatingValue, "#d62728", MarkerStyle::Pointer});
        panels.push_back(panel);
    }
    return histogramsSvg(svg::namedTitle(name, "Bootstrap distribution of the estimates (" +
                                                   std::to_string(numOfSamples) + " samples)"),
                         panels);
}

}  // namespace korvane
