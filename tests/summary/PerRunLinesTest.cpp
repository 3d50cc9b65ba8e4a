// Per-run files that jobs left damaged or repeated: a line cut short by a full
// disk (alone, or with a later line appended onto it by an older build), and
// run numbers written again by a job retried over the same run range.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/EstimationResults.h"
#include "summary/TextFields.h"
#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

struct PerRunCase {
    const char* name;
    const char* text;
    std::vector<korvane::RunBound> runs;
    std::vector<size_t> skippedLines;
    // Run numbers met again with another bound: run, line that counts, line dropped.
    std::vector<std::vector<size_t>> repeats;
};

void PrintTo(const PerRunCase& c, std::ostream* os) {
    *os << c.name;
}

class PerRunLinesTest : public testing::TestWithParam<PerRunCase> {};

TEST_P(PerRunLinesTest, CountsEachRunOnceAndSkipsFragments) {
    const PerRunCase& c = GetParam();
    ScratchDirectory scratch;
    const std::string path = scratch.path("modelICL_2_30_30.txt");
    writeText(path, c.text);
    const korvane::RunBoundsFile file = korvane::readRunBounds(path);

    ASSERT_EQ(c.runs.size(), file.runs.size());
    for (size_t i = 0; i < c.runs.size(); ++i) {
        EXPECT_EQ(c.runs[i].run, file.runs[i].run) << "entry " << i;
        EXPECT_EQ(c.runs[i].bound, file.runs[i].bound) << "entry " << i;
    }
    std::vector<size_t> skipped;
    for (const korvane::SkippedRunLine& line : file.skipped) skipped.push_back(line.lineNumber);
    EXPECT_EQ(c.skippedLines, skipped);
    std::vector<std::vector<size_t>> repeats;
    for (const korvane::RepeatedRun& repeat : file.repeatedWithOtherBound)
        repeats.push_back({repeat.run, repeat.keptLine, repeat.droppedLine});
    EXPECT_EQ(c.repeats, repeats);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PerRunLinesTest,
    testing::Values(
        PerRunCase{
            "SoundFile", "1\t-15.0000000000\n2\t-16.0000000000\n\n", {{1, -15}, {2, -16}}, {}, {}},
        PerRunCase{"EmptyFile", "", {}, {}, {}},
        // A last line without its line end may have lost digits, so even
        // one that reads as a number is not counted.
        PerRunCase{"LastLineCutShort", "1\t-250.6431\n2\t-250.6", {{1, -250.6431}}, {2}, {}},
        PerRunCase{"OnlyLineCutShort", "2\t-25", {}, {1}, {}},
        // The next append of an older build went on from the cut: three fields.
        PerRunCase{"LineAppendedOntoACut",
                   "1\t-250.6431\n2\t-250.64\t-250.4845441722\n4\t-251\n",
                   {{1, -250.6431}, {4, -251}},
                   {2},
                   {}},
        // A newer build starts a new line after a cut: what is left of the cut
        // holds a run number alone, or a bound that is no number.
        PerRunCase{"CutsOnLinesOfTheirOwn",
                   "1\t-250\n2\n3\t-\n4\t-2.5e\n5\t-250.1\n",
                   {{1, -250}, {5, -250.1}},
                   {2, 3, 4},
                   {}},
        PerRunCase{"BoundWithTrailingText", "1\t-15.0\n2\t-15.0 junk\n", {{1, -15}}, {2}, {}},
        // More digits than a run number can have: two run numbers run together.
        PerRunCase{"RunNumbersRunTogether", "1\t-15\n44294967296\t-15\n", {{1, -15}}, {2}, {}},
        // A retried job wrote runs 1 and 2 again, with the same bounds.
        PerRunCase{"RepeatedRangeCountsOnce",
                   "1\t-15.0000000000\n2\t-16.0000000000\n1\t-15.0000000000\n2\t-16\n3\t-17\n",
                   {{1, -15}, {2, -16}, {3, -17}},
                   {},
                   {}},
        PerRunCase{"RepeatedRunWithAnotherBoundKeepsTheHigher",
                   "1\t-16.0000000000\n2\t-18\n1\t-15.0000000000\n2\t-19\n",
                   {{1, -15}, {2, -18}},
                   {},
                   {{1, 3, 1}, {2, 2, 4}}},
        // A cut that a newer build ended with a line end reads as a higher
        // bound; the whole one, which it begins, counts.
        PerRunCase{"RepeatedRunKeepsTheWholeOverItsCut",
                   "1\t-250.6\n1\t-250.6431000000\n",
                   {{1, -250.6431}},
                   {},
                   {{1, 2, 1}}},
        PerRunCase{"RepeatedRunKeepsANumberOverNaN",
                   "1\tnan\n1\t-15\n1\tnan\n",
                   {{1, -15}},
                   {},
                   {{1, 2, 1}, {1, 2, 3}}}),
    [](const testing::TestParamInfo<PerRunCase>& param) { return std::string(param.param.name); });

struct ForeignFileCase {
    const char* name;
    const char* text;
    const char* message;
};

// Every line the writer leaves, whole or cut, begins with a run number; a
// file with a line that does not is no per-run file and is refused.
TEST(PerRunLinesTest, FileWithALineThatIsNoRunLineIsRefused) {
    const ForeignFileCase cases[] = {
        {"best-model file", "alpha:\n0.5\t0.5\n",
         "line 1: expected a run number, a tab and a lower bound, found 'alpha:' (not a per-run "
         "file)"},
        {"best-bound file", "-15.0000000000\n", "line 1: expected a run number"},
        {"header line", "1\t-15\nrun\tbound\n",
         "line 2: expected a run number, a tab and a lower bound, found 'run\\tbound'"},
        {"signed run number", "-1\t-15\n", "line 1: expected a run number"},
    };
    ScratchDirectory scratch;
    const std::string path = scratch.path("modelICL_2_30_30.txt");
    for (const ForeignFileCase& c : cases) {
        writeText(path, c.text);
        try {
            korvane::readRunBounds(path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const korvane::InputError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(path + " " + c.message))
                << c.name << ": " << error.what();
        }
    }
}

// A K = 2 study on N = 4 vertices with the given best bound and per-run file.
void writeStudy(const std::string& directory, const std::string& best, const std::string& runs) {
    writeText(directory + "/bestModel_2_30_30.txt",
              "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\t-1.5\nnegDenTheta:\n-3\nposDenTheta:\n"
              "negRecTheta:\n1.5\nposRecTheta:\n2\ntau:\n1\t0\n0\t1\n1\t0\n0\t1\n");
    writeText(directory + "/bestICL_2_30_30.txt", best);
    writeText(directory + "/modelICL_2_30_30.txt", runs);
}

// Eight runs, the best (run 2) found once.
const char* const EIGHT_RUNS =
    "1\t-15.5000000000\n2\t-15.0000000000\n3\t-16.0000000000\n4\t-15.2500000000\n"
    "5\t-17.0000000000\n6\t-15.5000000000\n7\t-16.5000000000\n8\t-15.7500000000\n";

// Found with a job killed after runs 1-3 and run again over 1-8: the table
// said runs = 11, runs_at_best = 2, more_starts = 0.
TEST(PerRunLinesTest, RetriedRunRangeGivesTheTableOfOneCleanJob) {
    ScratchDirectory scratch;
    writeStudy(scratch.path(), "-15", EIGHT_RUNS);
    const summarytest::SummaryRun clean = runSummary(scratch, {"icl", scratch.path()});
    ASSERT_EQ(0, clean.status) << clean.err;
    EXPECT_NE(std::string::npos, clean.out.find("\n2\t30\t30\t4\t8\t-15\t")) << clean.out;
    EXPECT_EQ("1\t1\t1\n", clean.out.substr(clean.out.size() - 6)) << clean.out;

    writeStudy(
        scratch.path(), "-15",
        std::string("1\t-15.5000000000\n2\t-15.0000000000\n3\t-16.0000000000\n") + EIGHT_RUNS);
    const summarytest::SummaryRun retried = runSummary(scratch, {"icl", scratch.path()});
    EXPECT_EQ(0, retried.status) << retried.err;
    EXPECT_EQ(clean.out, retried.out);
    EXPECT_EQ("", retried.err);  // equal lines are one run, nothing to report
}

TEST(PerRunLinesTest, FragmentsAndDifferingRepeatsAreReportedAndTheTableStillPrinted) {
    ScratchDirectory scratch;
    writeStudy(scratch.path(), "-15",
               "1\t-15.5000000000\n2\t-15.64\t-15.0000000000\n3\t-16.0000000000\n"
               "3\t-16.2500000000\n2\t-15.0000000000\n4\t-15.2");
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", scratch.path()});
    EXPECT_EQ(0, run.status) << run.err;
    const std::string file = scratch.path("modelICL_2_30_30.txt");
    const std::vector<std::string> expected = {
        "korvane-summary: warning: " + file +
            " line 2: skipped '2\\t-15.64\\t-15.0000000000': expected a run number, a tab and a "
            "lower bound (a line cut short, as by a full disk, perhaps with a later line "
            "appended onto it)\n",
        "korvane-summary: warning: " + file +
            " line 6: skipped '4\\t-15.2': the last line has no line end (cut short, as by a full "
            "disk)\n",
        "korvane-summary: warning: " + file +
            ": run 3 has bound -16.0000000000 on line 3 and -16.2500000000 on line 4; counted "
            "once, with -16.0000000000\n"};
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t found = run.err.find(line, from);
        EXPECT_NE(std::string::npos, found) << "missing, or out of order: " << line << run.err;
        if (found != std::string::npos) from = found + line.size();
    }
    // Runs 1, 2 and 3, run 2 at the best.
    EXPECT_NE(std::string::npos, run.out.find("\n2\t30\t30\t4\t3\t-15\t")) << run.out;
    EXPECT_EQ("1\t1\t1\n", run.out.substr(run.out.size() - 6)) << run.out;
}

}  // namespace
