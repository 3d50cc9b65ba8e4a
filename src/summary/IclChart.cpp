/*
 * Draws an SVG page that compares fits by number of classes, in three panels on one K scale: the
 * ICL, its distance below the highest, and the bounds of the runs. iclChart groups the rows into
 * series by their iteration limits and scans rows and runs for the axis ranges. It then lays the
 * page out from the top down, with y as the running position, while helpers return the SVG text of
 * their parts. rows and studies are parallel: studies[r] holds the runs behind rows[r], so both
 * need the same order and length.
 */
#include "summary/IclChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "summary/RunTables.h"
#include "summary/SvgDrawing.h"

namespace korvane {

namespace {

const double WIDTH = 720;
const double LEFT = 90, RIGHT = WIDTH - 30;
const double PANEL_HEIGHT = 220;
// Room above the highest ICL for its caption, so that the caption stands
// clear of every line.
const double CAPTION_ROOM = 32;
const char* const AXIS_STYLE = "stroke=\"#333\" stroke-width=\"1\"";
const char* const GRID_STYLE = "stroke=\"#ddd\" stroke-width=\"1\"";
const char* const MORE_STARTS_COLOUR = "#e66101";
const char* const WARNING_STROKE = "#b35806";

// The rows of one pair of iteration limits, drawn in one colour, and what
// their runs were, from the run tables.
struct Series {
    std::string label;
    std::vector<size_t> rows;  // indices into the rows, in K order
};

// The median of values (sorted in place); the mean of the middle two for an
// even count.
double median(std::vector<unsigned long>& values) {
    // Needs at least one value, as n / 2 - 1 would wrap around for none. seriesLabel also relies
    // on the sort, since it reads the lowest and highest count from the ends afterwards. For 10,
    // 20, 40, 50 the result is (20 + 40) / 2 = 30.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1
               ? static_cast<double>(values[n / 2])
               : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) /
                     2.0;
}

std::string iterationCount(double value) {
    return value == std::floor(value) ? svg::number(value, 0) : svg::number(value, 1);
}

// The limits a series was run with, and how its runs ended where the run
// tables say it: a limit that the runs went past (mode 3 runs to
// convergence whatever the limits) was not applied, so the limits alone can
// say the wrong thing.
std::string seriesLabel(const std::vector<IclRow>& rows, const std::vector<StudyResults>& studies,
                        const std::vector<size_t>& members) {
    // The members were grouped by equal limits, so the first one's suffix speaks for the whole
    // series. seriesOf adds a row to each series it creates, so members is not empty.
    const StudySuffix& suffix = rows[members.front()].suffix;
    const std::string limits = "limits " + std::to_string(suffix.maxIterations) + " iterations, " +
                               std::to_string(suffix.maxESteps) + " E-steps";
    std::vector<unsigned long> iterations;
    size_t converged = 0, tabled = 0;
    for (size_t r : members) {
        if (!studies[r].hasRunTable) continue;
        ++tabled;
        for (const run_table::Row& run : oneRowPerNumber(studies[r].tableRows)) {
            iterations.push_back(run.iterations);
            if (run.ended == run_table::Ending::Converged) ++converged;
        }
    }
    if (tabled == 0) return limits + " (no run tables: how the runs ended is not known)";
    if (iterations.empty()) return limits + " (run tables without runs)";
    const size_t runs = iterations.size();
    // Has to come before front() and back() are read: the sort inside median makes them the lowest
    // and highest count. Runs of 48, 12 and 30 iterations, two of them converged, become "3 runs:
    // 12–48 EM iterations (median 30), 2 converged".
    const double middle = median(iterations);
    std::string label = std::to_string(runs) + (tabled < members.size() ? " tabled" : "") +
                        " runs: " + std::to_string(iterations.front());
    if (iterations.back() != iterations.front()) label += "–" + std::to_string(iterations.back());
    label += " EM iterations (median " + iterationCount(middle) + "), " +
             std::to_string(converged) + " converged";
    // One run past the limit is enough to show that it was not in force. A run that stopped
    // exactly at the limit does not count as past it.
    if (iterations.back() > suffix.maxIterations)
        label += "; " + limits + " not applied";
    else
        label += "; " + limits;
    return label;
}

// Numbers the series in the order in which their pairs of limits first appear: rows with limits
// (500, 10), (500, 10) and (100, 5) get series 0, 0 and 1. seriesOfRow leads back from a row to
// its series, and that number later picks both the colour and the place beside the K.
std::vector<Series> seriesOf(const std::vector<IclRow>& rows,
                             const std::vector<StudyResults>& studies,
                             std::vector<size_t>& seriesOfRow) {
    std::vector<Series> series;
    std::map<std::pair<unsigned, unsigned>, size_t> index;
    seriesOfRow.assign(rows.size(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto key = std::make_pair(rows[r].suffix.maxIterations, rows[r].suffix.maxESteps);
        if (index.count(key) == 0) {
            index[key] = series.size();
            series.push_back({"", {}});
        }
        seriesOfRow[r] = index[key];
        // Rows keep their incoming order and the polylines join points in it, so the lines run
        // from left to right only if rows come in rising K.
        series[index[key]].rows.push_back(r);
    }
    for (Series& one : series) one.label = seriesLabel(rows, studies, one.rows);
    return series;
}

// The vertical extent of a panel: its plot area and the values mapped onto it.
struct Panel {
    double top, bottom;  // plot area
    svg::Scale y;
};

Panel makePanel(double top, double low, double high, double roomAbove) {
    // A single value, or none at all, arrives here as low == high, so the range is opened up
    // before a scale is made of it.
    svg::widen(low, high);
    const double bottom = top + PANEL_HEIGHT;
    return {top, bottom, svg::Scale{low, high, bottom - 10, top + roomAbove}};
}

// Gridlines, y ticks, the axis lines, the K ticks with their labels, and the
// panel's titles.
std::string axes(const Panel& panel, const svg::Scale& sx, const std::set<unsigned>& ks,
                 const std::string& title, const std::string& yTitle) {
    std::string svg;
    svg += svg::text(LEFT, panel.top - 8, title, "start", " font-size=\"13\" font-weight=\"bold\"");
    const double low = std::min(panel.y.low, panel.y.high),
                 high = std::max(panel.y.low, panel.y.high);
    // Ticks over the whole plot height, the caption room included.
    const double span = (high - low) / (panel.y.from - panel.y.to);
    // span is in data units per pixel and turns the pixel margins into values. With low = 1000 and
    // high = 1178 over the 178 pixels between the margins of the ICL panel it is 1, so ticks are
    // sought from 990 to 1210.
    for (double tick : niceTicks(low - span * (panel.bottom - panel.y.from),
                                 high + span * (panel.y.to - panel.top), 5)) {
        svg += svg::line(LEFT, panel.y(tick), RIGHT, panel.y(tick), GRID_STYLE);
        svg += svg::line(LEFT - 5, panel.y(tick), LEFT, panel.y(tick), AXIS_STYLE);
        svg += svg::text(LEFT - 8, panel.y(tick) + 4, svg::tickLabel(tick), "end");
    }
    svg += svg::line(LEFT, panel.bottom, RIGHT, panel.bottom, AXIS_STYLE);
    svg += svg::line(LEFT, panel.top, LEFT, panel.bottom, AXIS_STYLE);
    for (unsigned k : ks) {
        svg += svg::line(sx(k), panel.bottom, sx(k), panel.bottom + 5, AXIS_STYLE);
        svg += svg::text(sx(k), panel.bottom + 18, std::to_string(k));
    }
    svg += svg::verticalText(24, (panel.top + panel.bottom) / 2, yTitle, " class=\"axis-title\"");
    return svg;
}

// Collects the circles of a series apart from its points, so that they can follow the polyline and
// lie over it. The ring and caption of the highest ICL come in a second loop, after the series, so
// that no later line or dot covers them.
std::string iclPanel(const std::vector<IclRow>& rows, const std::vector<Series>& series,
                     const Panel& panel, const svg::Scale& sx) {
    std::string svg;
    for (size_t s = 0; s < series.size(); ++s) {
        const std::string colour = svg::seriesColour(s);
        std::string points;
        std::string dots;
        for (size_t r : series[s].rows) {
            // A row without a finite ICL gets no point, and the line runs straight between its
            // neighbours in the series.
            if (!std::isfinite(rows[r].icl)) continue;
            const double x = sx(rows[r].suffix.numOfClasses), y = panel.y(rows[r].icl);
            points += svg::number(x) + "," + svg::number(y) + " ";
            if (rows[r].needsMoreStarts) {
                dots += svg::circle(x, y, 7,
                                    "class=\"more-starts\" fill=\"none\" stroke=\"" +
                                        std::string(MORE_STARTS_COLOUR) + "\" stroke-width=\"2\"");
                dots += svg::circle(
                    x, y, 3.5,
                    "class=\"icl\" fill=\"white\" stroke=\"" + colour + "\" stroke-width=\"2\"");
            } else {
                dots += svg::circle(x, y, 4, "class=\"icl\" fill=\"" + colour + "\"");
            }
        }
        svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\" points=\"" +
               points + "\"/>\n" + dots;
    }
    for (const IclRow& row : rows) {
        if (!row.highestIcl || !std::isfinite(row.icl)) continue;
        const double x = sx(row.suffix.numOfClasses), y = panel.y(row.icl);
        svg += svg::circle(
            x, y, 10, "class=\"highest-icl\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"");
        // Above the ring: every ICL is at most this one, so no line runs there.
        const double captionX = std::min(std::max(x, LEFT + 70), RIGHT - 70);
        // captionX is held between 160 and 620 to leave 70 pixels for each half of the centred
        // text. With K from 1 to 10 the first K is at x = 125, and its caption moves to 160. The
        // baseline lies 16 above the point, clear of the ring's radius of 10.
        svg += svg::text(captionX, y - 16,
                         "highest ICL: K = " + std::to_string(row.suffix.numOfClasses), "middle",
                         " font-weight=\"bold\"");
    }
    return svg;
}

// The panel of each row's distance below the highest ICL, on an axis of
// log10(1 + distance): the highest at the top at 0, the K near it (tens to
// hundreds of units below on real networks) spread out, and K = 1 (often
// tens of thousands below) still on the chart.
struct GapPanel {
    double top, bottom;
    double highest;  // the highest ICL
    svg::Scale y;    // of log10(1 + distance)
    // Needs icl to be at most highest. iclChart passes the maximum of the finite ICLs, and
    // gapPanel skips the rest, so the logarithm's argument is at least 1. An ICL 99 below the
    // highest gives log10(100) = 2.
    double operator()(double icl) const { return y(std::log10(1.0 + (highest - icl))); }
};

GapPanel makeGapPanel(double top, double highest, double largestGap) {
    const double bottom = top + PANEL_HEIGHT;
    // The axis ends at a round distance, 1, 2 or 5 times a power of ten, at
    // least 10.
    double end = 10;
    // Tries 20, 50, 100, 200, 500 and so on until one reaches the largest gap: 730 gives 1000, 30
    // gives 50, and 8 keeps the initial 10. The break leaves the inner loop, and the outer
    // condition then ends the search.
    for (double power = 10; end < largestGap; power *= 10)
        for (double factor : {2.0, 5.0, 10.0}) {
            end = factor * power;
            if (end >= largestGap) break;
        }
    // Unlike the scale of a Panel, this one runs downwards: distance 0 lies under the caption room
    // at the top, and the round end 10 pixels above the bottom.
    return {top, bottom, highest,
            svg::Scale{0.0, std::log10(1.0 + end), top + CAPTION_ROOM, bottom - 10}};
}

// "0", "1", "10", ..., "100000", then "1e+06".
std::string powerLabel(double value) {
    if (value < 1e6) return svg::number(value, 0);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.0e", value);
    return buffer;
}

// A distance as a point's label: one decimal below 100, else whole.
std::string gapLabel(double gap) {
    if (gap == 0.0) return "0";
    return gap < 100.0 ? svg::number(gap, 1) : svg::number(gap, 0);
}

std::string gapPanel(const std::vector<IclRow>& rows, const std::vector<Series>& series,
                     const GapPanel& panel, const svg::Scale& sx, const std::set<unsigned>& ks) {
    std::string svg;
    svg += svg::text(LEFT, panel.top - 8,
                     "Distance below the highest ICL (log scale): where K is chosen", "start",
                     " font-size=\"13\" font-weight=\"bold\"");
    // Gridlines at 0 and every power of ten, short ticks at 2 to 9 times it.
    const double highest = std::pow(10.0, panel.y.high) - 1.0;  // the round end of the axis
    const auto yOf = [&panel](double gap) { return panel.y(std::log10(1.0 + gap)); };
    svg += svg::line(LEFT, yOf(0), RIGHT, yOf(0), GRID_STYLE);
    svg += svg::line(LEFT - 5, yOf(0), LEFT, yOf(0), AXIS_STYLE);
    svg += svg::text(LEFT - 8, yOf(0) + 4, "0", "end");
    // The y of the last label written, for the spacing test below. On an axis ending at 1e6, 178
    // pixels cover about six decades: 1 falls 9 pixels under 0 and gets no label, while 10 falls
    // 31 under it and does.
    double lastLabel = yOf(0);
    for (double power = 1; power <= highest * (1 + 1e-9); power *= 10) {
        svg += svg::line(LEFT, yOf(power), RIGHT, yOf(power), GRID_STYLE);
        svg += svg::line(LEFT - 5, yOf(power), LEFT, yOf(power), AXIS_STYLE);
        // A label too close to the one above (1 under 0 on a tall axis) is
        // left out; its gridline stays.
        if (yOf(power) - lastLabel >= 14) {
            svg += svg::text(LEFT - 8, yOf(power) + 4, powerLabel(power), "end");
            lastLabel = yOf(power);
        }
        for (int m = 2; m <= 9 && m * power <= highest * (1 + 1e-9); ++m)
            svg += svg::line(LEFT - 3, yOf(m * power), LEFT, yOf(m * power), AXIS_STYLE);
    }
    svg += svg::line(LEFT, panel.bottom, RIGHT, panel.bottom, AXIS_STYLE);
    svg += svg::line(LEFT, panel.top, LEFT, panel.bottom, AXIS_STYLE);
    for (unsigned k : ks) {
        svg += svg::line(sx(k), panel.bottom, sx(k), panel.bottom + 5, AXIS_STYLE);
        svg += svg::text(sx(k), panel.bottom + 18, std::to_string(k));
    }
    svg += svg::verticalText(24, (panel.top + panel.bottom) / 2, "highest ICL − ICL",
                             " class=\"axis-title\"");
    // Each point is labelled with its distance where one line is drawn and
    // the K are far enough apart for the labels.
    const double pixelsPerK = ks.size() > 1 ? (sx(*ks.rbegin()) - sx(*ks.begin())) /
                                                  static_cast<double>(*ks.rbegin() - *ks.begin())
                                            : RIGHT - LEFT;
    // The limit of 26 pixels keeps the labels for K from 1 to 22 (600 / 22.2 = 27.0) and drops
    // them for K from 1 to 23 (600 / 23.2 = 25.9).
    const bool labelled = series.size() == 1 && pixelsPerK >= 26;
    for (size_t s = 0; s < series.size(); ++s) {
        const std::string colour = svg::seriesColour(s);
        std::string points, dots;
        for (size_t r : series[s].rows) {
            if (!std::isfinite(rows[r].icl)) continue;
            const double gap = panel.highest - rows[r].icl;
            const double x = sx(rows[r].suffix.numOfClasses), y = panel(rows[r].icl);
            points += svg::number(x) + "," + svg::number(y) + " ";
            if (rows[r].needsMoreStarts) {
                dots += svg::circle(x, y, 7,
                                    "fill=\"none\" stroke=\"" + std::string(MORE_STARTS_COLOUR) +
                                        "\" stroke-width=\"2\"");
                dots += svg::circle(x, y, 3.5,
                                    "class=\"icl-gap\" fill=\"white\" stroke=\"" + colour +
                                        "\" stroke-width=\"2\"");
            } else {
                dots += svg::circle(x, y, 4, "class=\"icl-gap\" fill=\"" + colour + "\"");
            }
            if (rows[r].highestIcl)
                dots += svg::circle(x, y, 10, "fill=\"none\" stroke=\"black\" stroke-width=\"2\"");
            // The label moves up from 9 to 14 pixels over the highest ICL, whose ring has a radius
            // of 10.
            if (labelled)
                dots += svg::text(x, y - (rows[r].highestIcl ? 14 : 9), gapLabel(gap), "middle",
                                  " class=\"gap-label\" font-size=\"10\" fill=\"#333\"");
        }
        svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" +
               points + "\"/>\n" + dots;
    }
    return svg;
}

// The horizontal band of a row's runs: its centre and width in pixels.
struct Band {
    double centre, width;
};

// The runs of one K take 0.6 of the step to the next K, at most 90 pixels, so neighbouring K stay
// apart, and the series share this evenly. With 100 pixels per K and two series the total is 60
// and each band is 30 wide, centred 15 left and 15 right of the K. numOfSeries is a divisor and
// must not be zero; having a row implies at least one series.
Band bandOf(const IclRow& row, size_t seriesIndex, size_t numOfSeries, double pixelsPerK,
            const svg::Scale& sx) {
    const double total = std::min(0.6 * pixelsPerK, 90.0);
    const double width = total / static_cast<double>(numOfSeries);
    return {
        sx(row.suffix.numOfClasses) - total / 2 + width * (static_cast<double>(seriesIndex) + 0.5),
        width};
}

// A fixed spread of the runs over their band (the fractional parts of
// multiples of the golden ratio), so that equal bounds show as a row of
// points and the chart stays the same from one call to the next.
double spread(size_t index) {
    // Results lie from -0.5 up to, but not including, 0.5: index 0 gives -0.5, index 1 gives 0.118
    // and index 2 gives 0.236 - 0.5 = -0.264, so runs that follow one another land well apart.
    const double golden = 0.6180339887498949;
    const double position = static_cast<double>(index) * golden;
    return position - std::floor(position) - 0.5;
}

// The best bound comes first, as a bar over 0.9 of the band, and the runs follow as hollow circles
// within 0.8 of it, so runs that reached the best bound show on top of the bar.
std::string boundPanel(const std::vector<IclRow>& rows, const std::vector<StudyResults>& studies,
                       const std::vector<size_t>& seriesOfRow, size_t numOfSeries,
                       const Panel& panel, const svg::Scale& sx, double pixelsPerK) {
    std::string svg;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string colour = svg::seriesColour(seriesOfRow[r]);
        const Band band = bandOf(rows[r], seriesOfRow[r], numOfSeries, pixelsPerK, sx);
        if (std::isfinite(rows[r].bestBound))
            svg += svg::line(band.centre - band.width * 0.45, panel.y(rows[r].bestBound),
                             band.centre + band.width * 0.45, panel.y(rows[r].bestBound),
                             "class=\"best-bound\" stroke=\"black\" stroke-width=\"2.5\"");
        const std::vector<RunBound>& runs = studies[r].runs;
        for (size_t i = 0; i < runs.size(); ++i) {
            // The same test as in iclChart's scan, which kept these bounds out of the axis range
            // and counted them for the note. i still counts skipped runs, so a run's place across
            // the band depends on its position in the list alone.
            if (!isPossibleBound(runs[i].bound)) continue;
            svg +=
                svg::circle(band.centre + spread(i) * band.width * 0.8, panel.y(runs[i].bound), 2.5,
                            "class=\"run\" fill=\"none\" stroke=\"" + colour +
                                "\" stroke-width=\"1\" stroke-opacity=\"0.75\"");
        }
    }
    return svg;
}

// Under the lower panel's K labels: runs at the best of runs, per row.
std::string runsAtBestRow(const std::vector<IclRow>& rows, const std::vector<size_t>& seriesOfRow,
                          size_t numOfSeries, const svg::Scale& sx, double pixelsPerK, double y) {
    std::string svg = svg::text(LEFT - 8, y, "runs at best", "end", " font-size=\"10\"");
    for (size_t r = 0; r < rows.size(); ++r) {
        const Band band = bandOf(rows[r], seriesOfRow[r], numOfSeries, pixelsPerK, sx);
        const std::string count =
            std::to_string(rows[r].runsAtBest) + "/" + std::to_string(rows[r].numOfRuns);
        // Several series get a line each, 12 pixels apart, so that their counts stay apart: series
        // 2 is written at y + 24. iclChart sets this height aside as rowsOfSeries.
        const double rowY = y + 12 * static_cast<double>(numOfSeries > 1 ? seriesOfRow[r] : 0);
        svg += svg::text(band.centre, rowY, count, "middle",
                         rows[r].needsMoreStarts
                             ? std::string(" class=\"more-starts-count\" font-size=\"10\" "
                                           "font-weight=\"bold\" fill=\"") +
                                   MORE_STARTS_COLOUR + "\""
                             : std::string(" font-size=\"10\" fill=\"") +
                                   svg::seriesColour(seriesOfRow[r]) + "\"");
    }
    return svg;
}

// Under "runs at best", where the rows have run tables: the runs that
// converged of those in the table, per row, bold orange where most stopped
// at the iteration limit.
std::string convergedRow(const std::vector<IclRow>& rows, const std::vector<size_t>& seriesOfRow,
                         size_t numOfSeries, const svg::Scale& sx, double pixelsPerK, double y) {
    std::string svg = svg::text(LEFT - 8, y, "converged", "end", " font-size=\"10\"");
    for (size_t r = 0; r < rows.size(); ++r) {
        // A row without a run table leaves its place blank, so that missing data does not read as
        // a count of 0/0.
        if (!rows[r].hasRunTable) continue;
        const Band band = bandOf(rows[r], seriesOfRow[r], numOfSeries, pixelsPerK, sx);
        const double rowY = y + 12 * static_cast<double>(numOfSeries > 1 ? seriesOfRow[r] : 0);
        svg += svg::text(
            band.centre, rowY,
            std::to_string(rows[r].runsConverged) + "/" + std::to_string(rows[r].tableRuns),
            "middle",
            mostRunsAtLimit(rows[r])
                ? std::string(" class=\"converged-count\" font-size=\"10\" "
                              "font-weight=\"bold\" fill=\"") +
                      MORE_STARTS_COLOUR + "\""
                : std::string(" class=\"converged-count\" font-size=\"10\" fill=\"") +
                      svg::seriesColour(seriesOfRow[r]) + "\"");
    }
    return svg;
}

// The legend: one entry per series, a line each, then the symbols.
std::string legend(const std::vector<Series>& series, double top, double& bottom) {
    std::string svg;
    for (size_t s = 0; s < series.size(); ++s) {
        const double y = top + 16 * static_cast<double>(s);
        svg += svg::line(LEFT, y, LEFT + 20, y,
                         "stroke=\"" + std::string(svg::seriesColour(s)) + "\" stroke-width=\"2\"");
        svg += svg::text(LEFT + 25, y + 4, series[s].label, "start", " class=\"series-label\"");
    }
    const double y = top + 16 * static_cast<double>(series.size());
    svg += svg::circle(
        LEFT + 10, y, 7,
        "fill=\"none\" stroke=\"" + std::string(MORE_STARTS_COLOUR) + "\" stroke-width=\"2\"");
    svg += svg::circle(LEFT + 10, y, 3.5, "fill=\"white\" stroke=\"#555\" stroke-width=\"2\"");
    svg += svg::text(LEFT + 25, y + 4, "best bound reached by one run only: more starts needed",
                     "start");
    svg += svg::circle(LEFT + 10, y + 18, 2.5, "fill=\"none\" stroke=\"#555\" stroke-width=\"1\"");
    svg += svg::text(LEFT + 25, y + 22, "bound of one run", "start");
    svg +=
        svg::line(LEFT + 150, y + 18, LEFT + 168, y + 18, "stroke=\"black\" stroke-width=\"2.5\"");
    svg += svg::text(LEFT + 175, y + 22, "best bound (the ICL's)", "start");
    bottom = y + 30;
    return svg;
}

std::string largestKWarning(const std::vector<IclRow>& rows, double top) {
    // k stays 0 when no row is marked as the highest, so iclChart asks highestIclAtLargestK before
    // it calls this.
    unsigned k = 0;
    for (const IclRow& row : rows)
        if (row.highestIcl) k = row.suffix.numOfClasses;
    std::string svg;
    svg += svg::rect(LEFT, top, RIGHT - LEFT, 24,
                     "class=\"warning\" fill=\"#fee0b6\" stroke=\"" + std::string(WARNING_STROKE) +
                         "\" stroke-width=\"1\" rx=\"3\"");
    svg +=
        svg::text(LEFT + 10, top + 16,
                  "Warning: the highest ICL is at the largest K fitted (K = " + std::to_string(k) +
                      "): fit K = " + std::to_string(k + 1) + " too before choosing K",
                  "start", " font-weight=\"bold\" fill=\"#7f3b08\"");
    return svg;
}

}  // namespace

std::string iclChart(const std::vector<IclRow>& rows, const std::vector<StudyResults>& studies,
                     const std::string& name) {
    std::vector<size_t> seriesOfRow;
    const std::vector<Series> series = seriesOf(rows, studies, seriesOfRow);

    std::set<unsigned> ks;
    // The reversed infinities stand for a range without values; the first finite value replaces
    // both ends.
    double iclLow = std::numeric_limits<double>::infinity(), iclHigh = -iclLow;
    double boundLow = iclLow, boundHigh = -iclLow;
    size_t notDrawn = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        // A K counts even when its ICL is not finite, so that its runs and counts still have a
        // column and a tick.
        ks.insert(rows[r].suffix.numOfClasses);
        if (std::isfinite(rows[r].icl)) {
            iclLow = std::min(iclLow, rows[r].icl);
            iclHigh = std::max(iclHigh, rows[r].icl);
        }
        if (std::isfinite(rows[r].bestBound)) {
            boundLow = std::min(boundLow, rows[r].bestBound);
            boundHigh = std::max(boundHigh, rows[r].bestBound);
        }
        for (const RunBound& run : studies[r].runs) {
            if (!isPossibleBound(run.bound)) {
                ++notDrawn;
                continue;
            }
            boundLow = std::min(boundLow, run.bound);
            boundHigh = std::max(boundHigh, run.bound);
        }
    }
    // True when no finite ICL was found, with low still above high. Both become 0, so that
    // makePanel and makeGapPanel get finite numbers.
    if (!(iclLow <= iclHigh)) iclLow = iclHigh = 0;
    if (!(boundLow <= boundHigh)) boundLow = boundHigh = 0;
    // The ends of the set are dereferenced next, which needs an element; without rows the axis
    // shows K = 1.
    if (ks.empty()) ks.insert(1);
    // The 0.6 on either side leaves room for the outermost bands, which reach at most 0.3 of a
    // step from their K. K from 1 to 5 give an axis from 0.4 to 5.6 and 600 / 5.2 = 115 pixels per
    // K.
    const svg::Scale sx{*ks.begin() - 0.6, *ks.rbegin() + 0.6, LEFT, RIGHT};
    const double pixelsPerK = (RIGHT - LEFT) / (sx.high - sx.low);

    std::string body;
    double y = 48;
    body += legend(series, y, y);
    if (highestIclAtLargestK(rows)) {
        body += largestKWarning(rows, y);
        y += 34;
    }
    // A panel's title stands 8 pixels above its top, which the 24 makes room for. The 58 between
    // panels also has to hold the K labels, 18 below the axis.
    const Panel top = makePanel(y + 24, iclLow, iclHigh, CAPTION_ROOM);
    body += axes(top, sx, ks, "ICL of the best fit", "ICL");
    body += iclPanel(rows, series, top, sx);

    const GapPanel gap = makeGapPanel(top.bottom + 58, iclHigh, iclHigh - iclLow);
    body += gapPanel(rows, series, gap, sx, ks);

    const Panel bottom = makePanel(gap.bottom + 58, boundLow, boundHigh, 10);
    body += axes(bottom, sx, ks, "Lower bound of every run, and the best", "lower bound");
    body += boundPanel(rows, studies, seriesOfRow, series.size(), bottom, sx, pixelsPerK);
    y = bottom.bottom + 34;
    // The height of the count lines beyond the first: 0 for one series, 24 for three. It is added
    // after each block of counts, so that what follows clears the whole block.
    const double rowsOfSeries = 12 * static_cast<double>(series.size() > 1 ? series.size() - 1 : 0);
    body += runsAtBestRow(rows, seriesOfRow, series.size(), sx, pixelsPerK, y);
    y += rowsOfSeries;
    bool anyTable = false;
    for (const IclRow& row : rows) anyTable = anyTable || row.hasRunTable;
    if (anyTable) {
        y += 14;
        body += convergedRow(rows, seriesOfRow, series.size(), sx, pixelsPerK, y);
        y += rowsOfSeries;
    }
    body += svg::text((LEFT + RIGHT) / 2, y + 22, "number of classes K", "middle",
                      " class=\"axis-title\"");
    y += 40;
    // This formula is text only: the ICLs come ready in the rows, so a change in how they are
    // computed has to be repeated here.
    std::string note =
        "ICL = best bound − (K − 1)/2 · ln N − (K + 3)/2 · ln(N(N − 1)/2); each panel has its "
        "own axis";
    body += svg::text(LEFT, y, note, "start", " font-size=\"10\" fill=\"#555\"");
    if (notDrawn > 0) {
        y += 14;
        body += svg::text(LEFT, y,
                          std::to_string(notDrawn) +
                              (notDrawn == 1 ? " run whose bound cannot be a result is"
                                             : " runs whose bounds cannot be results are") +
                              " not drawn (positive or not a number)",
                          "start", " class=\"not-drawn\" font-size=\"10\" fill=\"#555\"");
    }
    const double height = y + 14;

    // The header needs the height, which depends on the number of series, the warning and the
    // notes, so the body is laid out first and appended here.
    std::string svg = svg::header(WIDTH, height);
    svg += svg::title(WIDTH / 2, 25, svg::namedTitle(name, "ICL by number of classes"), "middle",
                      WIDTH - 40);
    svg += body;
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane
