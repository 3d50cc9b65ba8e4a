/*
 * Draws the goodness-of-fit rows as one SVG text. gofChart groups the rows into panels, places
 * these in a grid and passes each to scalarPanel or distributionPanel. Both call yAxis first,
 * which draws the frame and returns the scale that turns values into pixels, and then append their
 * shapes to a string. Later shapes cover earlier ones, so the observed values are added after the
 * simulations.
 */
#include "summary/GofChart.h"

#include <algorithm>
#include <cmath>

#include "summary/Statistics.h"
#include "summary/SvgDrawing.h"
#include "summary/TsvTable.h"

namespace korvane {

namespace {

const char* const AXIS_STYLE = "stroke=\"#333\" stroke-width=\"1\"";
const char* const GRID_STYLE = "stroke=\"#e5e5e5\" stroke-width=\"1\"";
const char* const OBSERVED = "#d62728";
const char* const BAND_FILL = "#c6dbef";
const char* const SIM_STROKE = "#3182bd";
constexpr int kColumns = 4;
constexpr double kPanelWidth = 300, kPanelHeight = 230, kTop = 70;

// The pointers refer to the rows passed to gofChart, which must stay in place while the panels are
// in use. gofChart adds a row right after it creates a panel, so rows.front() exists for every
// panel that is drawn.
struct Panel {
    std::string statistic;
    std::vector<const GofRow*> rows;  // one for a number, one per bin
};

// Rounds to three decimals: 0.01996 goes to the label as 0.02.
std::string pLabel(double p) {
    return std::isnan(p) ? "p = NA" : "p = " + svg::tickLabel(std::round(p * 1000) / 1000);
}

// The lowest p-value of a panel's rows.
double lowestP(const Panel& panel) {
    // Starts as NaN: a comparison with NaN is false, so the first p-value that is a number is
    // taken, and a panel without one returns NaN.
    double lowest = std::nan("");
    for (const GofRow* row : panel.rows)
        if (!std::isnan(row->pValue) && !(row->pValue >= lowest)) lowest = row->pValue;
    return lowest;
}

std::string axisText(const std::string& statistic) {
    std::string text = statistic;
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// The y axis with its ticks and its title; returns the scale.
svg::Scale yAxis(std::string& out, double low, double high, double left, double right, double top,
                 double bottom, const std::string& title) {
    svg::widen(low, high);
    const std::vector<double> ticks = niceTicks(low, high, 4);
    // The range is stretched to the outermost ticks, so that no grid line or label falls outside
    // the frame.
    low = std::min(low, ticks.front());
    high = std::max(high, ticks.back());
    // The low value maps to bottom and the high one to top, because y grows downwards in SVG.
    const svg::Scale y{low, high, bottom, top};
    size_t widest = 0;
    for (double tick : ticks) {
        out += svg::line(left, y(tick), right, y(tick), GRID_STYLE);
        const std::string label = svg::tickLabel(tick);
        widest = std::max(widest, label.size());
        out += svg::text(left - 4, y(tick) + 4, label, "end", " font-size=\"10\"");
    }
    out += svg::line(left, top, left, bottom, AXIS_STYLE);
    out += svg::line(left, bottom, right, bottom, AXIS_STYLE);
    // Left of the widest tick label (about 6 px a digit at this size), but
    // inside the panel's margin.
    const double titleX = std::max(left - 54, left - 12 - 6.0 * static_cast<double>(widest));
    // With labels of three characters the estimate is left - 30, too close, and the title goes to
    // left - 42. Six characters give left - 48, and eight would give left - 60, which is held at
    // left - 54.
    out += svg::verticalText(std::min(left - 42, titleX), (top + bottom) / 2, title,
                             " font-size=\"11\"");
    return y;
}

std::string scalarPanel(const GofRow& row, double left, double right, double top, double bottom) {
    std::string out;
    const std::vector<double>& sims = row.simulated;
    // The range starts at the observed value, so the red line has its place on the axis even when
    // it lies far from all simulations.
    double low = row.observed, high = row.observed;
    for (double v : sims) low = std::min(low, v), high = std::max(high, v);
    if (std::isnan(low)) low = high = 0;
    const svg::Scale y = yAxis(out, low, high, left, right, top, bottom,
                               row.statistic == "balance_ratio" ? "share" : "count");
    const double centre = (left + right) / 2, half = 30;
    // Without simulations there are no quartiles to draw, and the panel shows only its axes, the
    // observed value if it is a number, and the caption.
    if (!sims.empty()) {
        const double q1 = percentile(sims, 0.25), q3 = percentile(sims, 0.75);
        const double median = percentile(sims, 0.5);
        const std::string stroke =
            "stroke=\"" + std::string(SIM_STROKE) + "\" stroke-width=\"1.2\"";
        // The whiskers end at the edges of the box and do not run through it.
        out += svg::line(centre, y(row.low), centre, y(q1), stroke);
        out += svg::line(centre, y(q3), centre, y(row.high), stroke);
        out += svg::line(centre - half / 2, y(row.low), centre + half / 2, y(row.low), stroke);
        out += svg::line(centre - half / 2, y(row.high), centre + half / 2, y(row.high), stroke);
        // The rectangle starts at q3 because the higher value has the smaller y. Its height is at
        // least 0.5, so that a box whose quartiles are equal can still be seen.
        out += svg::rect(centre - half, y(q3), 2 * half, std::max(0.5, y(q1) - y(q3)),
                         "fill=\"" + std::string(BAND_FILL) + "\" " + stroke);
        out += svg::line(centre - half, y(median), centre + half, y(median), stroke);
    }
    if (!std::isnan(row.observed)) {
        // Reaches 14 pixels beyond the box on both sides, so that it stands out even when it falls
        // on the median or an edge.
        out += svg::line(centre - half - 14, y(row.observed), centre + half + 14, y(row.observed),
                         "stroke=\"" + std::string(OBSERVED) + "\" stroke-width=\"2\"");
        out += svg::circle(centre, y(row.observed), 3.5, "fill=\"" + std::string(OBSERVED) + "\"");
    }
    out += svg::text(centre, bottom + 16, "simulations (box), observed (red)", "middle",
                     " font-size=\"10\"");
    return out;
}

std::string distributionPanel(const Panel& panel, double left, double right, double top,
                              double bottom) {
    std::string out;
    double high = 0;
    for (const GofRow* row : panel.rows) high = std::max({high, row->observed, row->high});
    const svg::Scale y = yAxis(out, 0, high, left, right, top, bottom, panel.rows.front()->unit);
    const std::size_t n = panel.rows.size();
    // Bins are spaced by their index, not by their value, so 15, 16..31 and 32..63 lie equally far
    // apart. A single bin gets the range 0 to 1, since 0 to 0 would leave the scale without a
    // width.
    const svg::Scale x{0, static_cast<double>(n > 1 ? n - 1 : 1), left + 6, right - 6};
    // The band: up along the 97.5 % quantiles, back along the 2.5 % ones.
    std::string band = "<polygon class=\"band\" fill=\"" + std::string(BAND_FILL) + "\" points=\"";
    for (std::size_t i = 0; i < n; ++i)
        band += svg::number(x(static_cast<double>(i))) + "," + svg::number(y(panel.rows[i]->high)) +
                " ";
    // The test comes before the decrement, so the unsigned index runs from n - 1 down to 0 without
    // wrapping round. The backward order keeps the outline from crossing itself.
    for (std::size_t i = n; i-- > 0;)
        band +=
            svg::number(x(static_cast<double>(i))) + "," + svg::number(y(panel.rows[i]->low)) + " ";
    band += "\"/>\n";
    out += band;
    // The value argument picks the member of a row to draw, so the mean and the observed line
    // share the same scales and order of bins.
    auto polyline = [&](auto value, const std::string& style, const char* cls) {
        std::string line =
            "<polyline class=\"" + std::string(cls) + "\" fill=\"none\" " + style + " points=\"";
        for (std::size_t i = 0; i < n; ++i)
            line += svg::number(x(static_cast<double>(i))) + "," +
                    svg::number(y(value(*panel.rows[i]))) + " ";
        return line + "\"/>\n";
    };
    out += polyline([](const GofRow& r) { return r.mean; },
                    "stroke=\"" + std::string(SIM_STROKE) + "\" stroke-width=\"1.2\"", "mean");
    out += polyline([](const GofRow& r) { return r.observed; },
                    "stroke=\"" + std::string(OBSERVED) + "\" stroke-width=\"1.5\"", "observed");
    // The points also show a distribution with a single bin, for which a polyline has no segment
    // to draw.
    for (std::size_t i = 0; i < n; ++i)
        out += svg::circle(x(static_cast<double>(i)), y(panel.rows[i]->observed), 2.2,
                           "fill=\"" + std::string(OBSERVED) + "\"");
    // At most about six bin labels, the first and the last among them.
    const std::size_t step = std::max<std::size_t>(1, (n + 5) / 6);
    for (std::size_t i = 0; i < n; ++i)
        if (i % step == 0 || i + 1 == n) {
            // The last bin loses its label when it is too near the one before. With 14 bins, bin
            // 13 is 1 past bin 12, less than 3 / 2 + 1 = 2, and is skipped; with 18 bins, bin 17
            // is 2 past bin 15 and is labelled.
            if (i + 1 == n && i % step != 0 && i % step < step / 2 + 1 && n > 1) continue;
            out += svg::line(x(static_cast<double>(i)), bottom, x(static_cast<double>(i)),
                             bottom + 3, AXIS_STYLE);
            out += svg::text(x(static_cast<double>(i)), bottom + 14, panel.rows[i]->value, "middle",
                             " font-size=\"10\"");
        }
    out += svg::text((left + right) / 2, bottom + 30, axisText(panel.statistic), "middle",
                     " font-size=\"11\"");
    return out;
}

}  // namespace

std::string gofChart(const std::vector<GofRow>& rows, const std::string& networkName,
                     std::size_t numOfSamples) {
    std::vector<Panel> panels;
    for (const GofRow& row : rows) {
        // A number always opens a panel of its own. A distribution's row joins the panel before it
        // only if the statistic has the same name, so the rows of one distribution must be
        // adjacent and in the order of their bins.
        if (panels.empty() || panels.back().statistic != row.statistic || !row.distribution)
            panels.push_back({row.statistic, {}});
        panels.back().rows.push_back(&row);
    }
    // Rounded up: 9 panels need (9 + 3) / 4 = 3 rows, which makes the drawing 70 + 3 * 230 + 10 =
    // 770 high.
    const std::size_t numRows = (panels.size() + kColumns - 1) / kColumns;
    const double width = kColumns * kPanelWidth + 20;
    const double height = kTop + static_cast<double>(numRows) * kPanelHeight + 10;
    std::string out = svg::header(width, height);
    out += svg::title(width / 2, 24,
                      svg::namedTitle(networkName, "goodness of fit, observed against " +
                                                       std::to_string(numOfSamples) +
                                                       " networks simulated from the fit"),
                      "middle", width - 40);
    // Legend.
    out += svg::rect(20, 40, 14, 10,
                     "fill=\"" + std::string(BAND_FILL) + "\" stroke=\"" + SIM_STROKE + "\"");
    out += svg::text(40, 49, "simulations: quartile box, or 2.5 %-97.5 % band and mean line",
                     "start", " font-size=\"11\"");
    out +=
        svg::line(400, 45, 420, 45, "stroke=\"" + std::string(OBSERVED) + "\" stroke-width=\"2\"");
    out += svg::text(426, 49, "observed network", "start", " font-size=\"11\"");
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Panels fill the grid row by row: panel 5 is in column 1 of row 1, at x0 = 310 and y0 =
        // 300.
        const double x0 = 10 + static_cast<double>(i % kColumns) * kPanelWidth;
        const double y0 = kTop + static_cast<double>(i / kColumns) * kPanelHeight;
        // The margins hold the title, tick labels and axis titles, and leave a plot area of 228 by
        // 160 pixels.
        const double left = x0 + 58, right = x0 + kPanelWidth - 14;
        const double top = y0 + 26, bottom = y0 + kPanelHeight - 44;
        const Panel& panel = panels[i];
        out += "<g class=\"panel\" data-statistic=\"" + escapeXml(panel.statistic) + "\">\n";
        const double p = lowestP(panel);
        // The colour is chosen from the unrounded p-value, so 0.0499 is red although its label
        // rounds to 0.05.
        out += svg::text(
            (left + right) / 2, y0 + 14,
            panel.statistic + "  (" + (panel.rows.front()->distribution ? "lowest " : "") +
                pLabel(p) + ")",
            "middle",
            std::string(" font-weight=\"bold\" font-size=\"12\"") +
                (!std::isnan(p) && p < 0.05 ? " fill=\"" + std::string(OBSERVED) + "\"" : ""));
        out += panel.rows.front()->distribution
                   ? distributionPanel(panel, left, right, top, bottom)
                   : scalarPanel(*panel.rows.front(), left, right, top, bottom);
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace korvane
