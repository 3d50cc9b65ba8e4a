/*
 * Runs the icl command with --svg on copies of a small fixture and checks the chart by reading the
 * SVG as text. Marks are counted by their class attribute, and positions are taken from their
 * coordinates, so the tests depend on the class names, captions and attribute order that the chart
 * writer uses. One test changes the directory before charting and checks how many marks of each
 * kind appear; the other two chart the fixture as it is and check where the marks stand. In SVG y
 * grows downwards, so a smaller y is higher on the chart.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"
#include "summary/SvgInspection.h"

namespace {

using summarytest::countClass;
using summarytest::countOf;
using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

// The fixture's studies K = 1, 2, 3 hold 3, 4 and 2 runs; K = 3's best was
// reached by one run (more_starts), and K = 2 has the highest ICL.
struct IclChartCase {
    const char* name;
    // Makes the directory to chart from a copy of the fixture.
    std::function<void(const std::string& directory)> change;
    // moreStarts counts rows, since each such row has one ring. notDrawn counts the note in the
    // chart, which is 1 however many runs it speaks of.
    size_t runs, bestBars, iclPoints, moreStarts, notDrawn;
    bool warning;
    bool labelledGaps;               // the distance of every point written beside it (one series)
    std::vector<std::string> texts;  // must be in the chart
};

// All three files have to go, or the rest of the study would stay in the directory. A file that is
// already missing is no error for remove.
void removeStudy(const std::string& directory, const std::string& suffix) {
    for (const char* prefix : {"bestICL_", "bestModel_", "modelICL_"})
        std::filesystem::remove(directory + "/" + prefix + suffix + ".txt");
}

TEST(IclChartTest, DrawsEveryRunTheBestsAndTheRowsThatNeedMoreStarts) {
    // The fixture has 3 + 4 + 2 = 9 runs. Without K = 3, 7 are left, and K = 2 becomes the largest
    // K, which brings the warning. The ring for more starts goes as well, since only K = 3 had its
    // best from a single run.
    const std::vector<IclChartCase> cases = {
        {"fixture",
         [](const std::string&) {},
         9,
         3,
         3,
         1,
         0,
         false,
         true,
         {"highest ICL: K = 2", "30 iterations, 30 E-steps", "runs at best", "3/3", "2/4", "1/2",
          "ICL of the best fit", "Lower bound of every run, and the best"}},
        {"highest ICL at the largest K",
         [](const std::string& directory) { removeStudy(directory, "3_30_30"); },
         7,
         2,
         2,
         0,
         0,
         true,
         true,
         {"Warning: the highest ICL is at the largest K fitted (K = 2): fit K = 3 too before "
          "choosing K"}},
        {"bounds that cannot be results are counted, not drawn",
         [](const std::string& directory) {
             // K = 3 now has 4 runs, of which nan and 0.5 cannot be drawn, so 3 + 4 + 2 = 9 points
             // remain. The label 1/4 shows that the two still count as runs of the study.
             writeText(directory + "/modelICL_3_30_30.txt",
                       "1\t-14.5000000000\n2\t-14.0000000000\n3\tnan\n4\t0.5\n");
         },
         9,
         3,
         3,
         1,
         1,
         false,
         true,
         {"2 runs whose bounds cannot be results are not drawn (positive or not a number)", "1/4"}},
        {"two pairs of limits",
         [](const std::string& directory) {
             // The study of K = 2 is copied under another iteration limit, which adds 4 runs, one
             // bar and one ICL point. The chart then has two series, so the distances are no
             // longer written beside the points. The largest K is still 3, so there is no warning.
             for (const char* prefix : {"bestICL_", "bestModel_", "modelICL_"})
                 std::filesystem::copy_file(directory + "/" + prefix + "2_30_30.txt",
                                            directory + "/" + prefix + "2_100_30.txt");
         },
         13,
         4,
         4,
         1,
         0,
         false,
         false,
         {"30 iterations, 30 E-steps", "100 iterations, 30 E-steps"}},
    };
    for (const IclChartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string directory = scratch.path("fit");
        std::filesystem::copy(fixture("icl"), directory);
        // The change has to come before the chart is made, and it works on the copy, never on the
        // fixture.
        c.change(directory);
        const summarytest::SummaryRun run =
            runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), directory});
        ASSERT_EQ(0, run.status) << run.err;
        const std::string svg = readText(scratch.path("icl.svg"));
        EXPECT_EQ(c.runs, countClass(svg, "run")) << "run points";
        EXPECT_EQ(c.bestBars, countClass(svg, "best-bound")) << "best-bound bars";
        EXPECT_EQ(c.iclPoints, countClass(svg, "icl")) << "ICL points";
        EXPECT_EQ(c.moreStarts, countClass(svg, "more-starts")) << "more-starts rings";
        EXPECT_EQ(c.moreStarts, countClass(svg, "more-starts-count")) << "more-starts counts";
        EXPECT_EQ(c.notDrawn, countClass(svg, "not-drawn")) << "note of runs not drawn";
        EXPECT_EQ(c.warning ? 1u : 0u, countClass(svg, "warning")) << "warning box";
        // Exactly one ring is expected even in the last case, where the two studies of K = 2 have
        // the same files and so tie for the highest ICL.
        EXPECT_EQ(1u, countClass(svg, "highest-icl"));
        EXPECT_EQ(c.iclPoints, countClass(svg, "icl-gap")) << "points of the distance panel";
        // The labels are all there or all absent; a chart that labels some points fails.
        EXPECT_EQ(c.labelledGaps ? c.iclPoints : 0u, countClass(svg, "gap-label"));
        EXPECT_EQ(4u, countClass(svg, "axis-title"));
        // The > before and the closing tag after make the title match a whole text element.
        // Without them "ICL" would also be found inside "highest ICL − ICL" and the count would be
        // wrong.
        for (const char* title : {"number of classes K", "ICL", "highest ICL − ICL", "lower bound"})
            EXPECT_EQ(1u, countOf(svg, std::string(">") + title + "</text>")) << title;
        for (const std::string& text : c.texts)
            EXPECT_NE(std::string::npos, svg.find(text)) << "missing text: " << text;
    }
}

// The caption of the highest ICL stands above its ring and above every ICL
// point, where no line between the points can run.
TEST(IclChartTest, HighestIclCaptionIsAboveEveryPoint) {
    ScratchDirectory scratch;
    ASSERT_EQ(
        0, runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), fixture("icl")}).status);
    const std::string svg = readText(scratch.path("icl.svg"));
    const double captionY = summarytest::textY(svg, "highest ICL: K = 2");
    const double ringY = summarytest::attributeOfClass(svg, "highest-icl", "cy");
    const double ringR = summarytest::attributeOfClass(svg, "highest-icl", "r");
    // A value that is not equal to itself is NaN, so this stops the test with a clear message when
    // the caption or the ring has no position to compare.
    ASSERT_TRUE(captionY == captionY && ringY == ringY) << "caption or ring not found";
    // The top edge of the ring is its centre minus its radius, and the caption must have a smaller
    // y than that.
    EXPECT_LT(captionY, ringY - ringR) << "the caption's baseline must be above the ring";
    // The quote that closes class="icl" keeps the points of the distance panel, whose class is
    // icl-gap, out of the match. The pattern needs cy to come before class in the element.
    const std::regex point("<circle [^>]*cy=\"([-0-9.]+)\"[^>]*class=\"icl\"");
    size_t points = 0;
    for (std::sregex_iterator m(svg.begin(), svg.end(), point), end; m != end; ++m, ++points) {
        const double cy = std::stod((*m)[1].str());
        // The limit is 4 units above the centre of the point, so that the mark itself and not just
        // its centre stays below the caption.
        EXPECT_LT(captionY, cy - 4) << "an ICL point reaches the caption";
    }
    // If the pattern matched nothing, the loop would check nothing and pass, so the number of
    // points is checked too.
    EXPECT_EQ(3u, points);
}

// The distance panel: the highest ICL at the top, each K below it by
// log10(1 + distance), so that the K near the choice stand apart however far
// K = 1 lies. The fixture's distances are 3.411 (K = 1), 0 and 0.589 (K = 3).
TEST(IclChartTest, DistanceBelowTheHighestIclIsOnALogScale) {
    ScratchDirectory scratch;
    ASSERT_EQ(
        0, runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), fixture("icl")}).status);
    const std::string svg = readText(scratch.path("icl.svg"));
    const std::regex point("<circle cx=\"[-0-9.]+\" cy=\"([-0-9.]+)\"[^>]*class=\"icl-gap\"");
    // The points are expected in the order of K, so y[0], y[1] and y[2] belong to K = 1, 2 and 3.
    std::vector<double> y;
    for (std::sregex_iterator m(svg.begin(), svg.end(), point), end; m != end; ++m)
        y.push_back(std::stod((*m)[1].str()));
    // The lines below index three elements, so the test has to stop here if there are fewer.
    ASSERT_EQ(3u, y.size());
    EXPECT_LT(y[1], y[2]);
    EXPECT_LT(y[2], y[0]);
    // The expected ratio is log10(4.411) / log10(1.589), about 3.20. On a linear scale it would be
    // 3.411 / 0.589, about 5.79, so the two scales cannot be confused within the tolerance of
    // 0.02.
    const double expected = std::log10(1 + 3.41097309) / std::log10(1 + 0.58902692);
    // Dividing two distances measured from the point of K = 2 cancels the position and height of
    // the panel, so its layout can change without touching this check.
    EXPECT_NEAR(expected, (y[0] - y[1]) / (y[2] - y[1]), 0.02);
    // The labels give the distances rounded to one decimal, 3.411 as 3.4 and 0.589 as 0.6, and the
    // highest ICL itself as a plain 0.
    for (const char* label : {">3.4</text>", ">0</text>", ">0.6</text>"})
        EXPECT_NE(std::string::npos, svg.find(label)) << label;
}

}  // namespace
