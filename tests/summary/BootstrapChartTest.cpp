#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/HistogramChart.h"
#include "summary/SummaryTestSupport.h"
#include "summary/SvgInspection.h"

namespace {

using summarytest::countClass;
using summarytest::countOf;
using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;

struct AxisCase {
    const char* name;
    bool withFitted;
    size_t pointers;  // one per parameter row with a generating value
};

TEST(BootstrapChartTest, EveryPanelHasAxisTitlesAndParametersTheirGeneratingPointer) {
    for (const AxisCase& c :
         {AxisCase{"with the generating model", true, 7}, AxisCase{"without it", false, 0}}) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::vector<std::string> args = {"bootstrap", "--svg", scratch.path("boot.svg")};
        if (c.withFitted) args.insert(args.end(), {"--fitted", fixture("fitted.txt")});
        args.insert(args.end(), {fixture("boot-a"), fixture("boot-b")});
        const summarytest::SummaryRun run = runSummary(scratch, args);
        ASSERT_EQ(0, run.status) << run.err;
        const std::string svg = readText(scratch.path("boot.svg"));
        // Nine panels (two classes): an x and a y title each.
        EXPECT_EQ(18u, countClass(svg, "axis-title"));
        EXPECT_EQ(7u, countOf(svg, ">estimate</text>"));
        EXPECT_EQ(1u, countOf(svg, ">lower bound of the refit</text>"));
        EXPECT_EQ(1u, countOf(svg, ">ICL of the refit</text>"));
        EXPECT_EQ(9u + 1u, countOf(svg, ">refits</text>")) << "y titles and the legend entry";
        EXPECT_EQ(c.pointers, countClass(svg, "pointer"));
        EXPECT_EQ(c.withFitted ? 1u : 0u, countClass(svg, "legend-pointer"));
    }
}

// The number that the pattern's group catches at its last match in the text.
double lastNumberIn(const std::string& element, const std::string& pattern) {
    std::smatch match;
    std::string rest = element;
    double value = std::nan("");
    while (std::regex_search(rest, match, std::regex(pattern))) {
        value = std::stod(match[1].str());
        rest = match.suffix();
    }
    return value;
}

// At equal values the mean's line is drawn after the generating value's
// dotted line and the percentiles' dashes, and the generating value's
// triangle stands above the plot, where no line reaches.
TEST(BootstrapChartTest, GeneratingValueAtTheMeanHidesNeither) {
    korvane::HistogramPanel panel;
    panel.title = "negDenTheta";
    panel.values = {-3.5, -3.5, -3.5};
    panel.markers = {{"mean", -3.5, "#08306b", korvane::MarkerStyle::Solid},
                     {"percentiles", -3.5, "#636363", korvane::MarkerStyle::Dashed},
                     {"generating value", -3.5, "#d62728", korvane::MarkerStyle::Pointer}};
    const std::string svg = korvane::histogramsSvg("t", {panel});
    // The panel's own lines, after the legend's.
    const size_t panelStart = svg.find(">negDenTheta (n = 3)</text>");
    ASSERT_NE(std::string::npos, panelStart);
    const size_t meanLine =
        svg.rfind("<line", svg.find("stroke=\"#08306b\" stroke-width=\"1.5\"/>", panelStart));
    const size_t dashedLine =
        svg.find("stroke=\"#636363\" stroke-width=\"1.5\" stroke-dasharray", panelStart);
    const size_t generatingLine = svg.find("stroke=\"#d62728\" stroke-width=\"1\"", panelStart);
    const size_t triangle = svg.find("<path class=\"pointer\"", panelStart);
    ASSERT_NE(std::string::npos, meanLine);
    ASSERT_NE(std::string::npos, dashedLine);
    ASSERT_NE(std::string::npos, generatingLine);
    ASSERT_NE(std::string::npos, triangle);
    EXPECT_LT(generatingLine, meanLine);
    EXPECT_LT(dashedLine, meanLine);
    const std::string meanElement = svg.substr(meanLine, svg.find('>', meanLine) - meanLine);
    const double lineTop = lastNumberIn(meanElement, " y1=\"([-0-9.]+)\"");
    const std::string path = svg.substr(triangle, svg.find('>', triangle) - triangle);
    // The tip is the lowest point of the triangle: its last coordinate.
    const double tipY = lastNumberIn(path, " ([-0-9.]+)(?= Z)");
    EXPECT_LT(tipY, lineTop) << path << " against the line from y = " << lineTop;
}

}  // namespace
