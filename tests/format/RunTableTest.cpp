// The run-table format that the engine writes and korvane-summary reads:
// names, header, the words of the ended column and the syntax of the marks.

#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/ResultFileNames.h"
#include "format/RunTable.h"

namespace {

namespace rt = korvane::run_table;

TEST(RunTableTest, NamesAndHeaders) {
    EXPECT_EQ("runs_2_30_30.tsv", rt::runsFileName(korvane::studySuffix(2, 30, 30)));
    EXPECT_EQ(std::string("refits.tsv"), rt::kRefitsFileName);
    // The two headers differ only in the first column, which the caller chooses: run for the runs
    // table, sample for the refits.
    EXPECT_EQ(
        "run\tbound\titerations\tended\tlargest_change\trelative_bound_change\tcpu_seconds\t"
        "marks",
        rt::headerLine(rt::kRunColumn));
    EXPECT_EQ(
        "sample\tbound\titerations\tended\tlargest_change\trelative_bound_change\t"
        "cpu_seconds\tmarks",
        rt::headerLine(rt::kSampleColumn));
}

TEST(RunTableTest, EndingWordsReadBack) {
    // The words must stand in the order of kEndings. If kEndingCount grows without a new word
    // here, the last entry is a null pointer and the loop below fails on it.
    const char* const words[rt::kEndingCount] = {"converged",       "limit",    "newton-no-step",
                                                 "newton-singular", "diverged", "lowered"};
    for (int i = 0; i < rt::kEndingCount; ++i) {
        EXPECT_EQ(std::string(words[i]), rt::endingWord(rt::kEndings[i]));
        // Reset on each pass, so a word other than limit can only match its ending if
        // parseEnding() stored it.
        rt::Ending ending = rt::Ending::Limit;
        EXPECT_TRUE(rt::parseEnding(words[i], ending)) << words[i];
        EXPECT_EQ(rt::kEndings[i], ending) << words[i];
    }
    rt::Ending ending = rt::Ending::Limit;
    // The match is exact: case, a mere prefix, a trailing blank and the dash used by other columns
    // are all refused.
    for (const char* word : {"", "Converged", "newton", "limit ", "-"})
        EXPECT_FALSE(rt::parseEnding(word, ending)) << "'" << word << "'";
}

// One marks field with its expected contents. A newtonCuts of 0 means that the field has no such
// mark, and duplicates has a default so that rows without duplicate classes can leave it out.
struct MarksCase {
    const char* name;
    const char* field;
    bool valid;
    std::vector<std::string> extreme;
    unsigned long newtonCuts;
    std::vector<std::vector<unsigned long>> duplicates = {};
};

// Gives GoogleTest the case name to print; it is found through the namespace of MarksCase.
void PrintTo(const MarksCase& c, std::ostream* os) {
    *os << c.name;
}

class MarksFieldTest : public testing::TestWithParam<MarksCase> {};

TEST_P(MarksFieldTest, ReadsWholeMarksOnly) {
    const MarksCase& c = GetParam();
    rt::Marks marks;
    // Stops the test on a wrong verdict, as the comparisons below would then only add noise.
    ASSERT_EQ(c.valid, rt::parseMarksField(c.field, marks)) << c.field;
    if (!c.valid) return;
    EXPECT_EQ(c.extreme, marks.extremeParameters);
    EXPECT_EQ(c.newtonCuts, marks.newtonCuts);
    EXPECT_EQ(c.duplicates, marks.duplicateClasses);
    // What is read writes back as it was (extreme marks, then duplicate
    // marks, then the newton-cut mark: the order the writer uses).
    EXPECT_EQ(std::string(c.field), rt::marksField(marks));
}

// A duplicate mark joins two or more classes by equals signs in strictly increasing order, so
// 1=3=4 is one group of three and 2=1 is refused: a group has a single spelling. A count of 0 is
// refused because no cuts means no mark, and the dash is valid only as the whole field.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarksFieldTest,
    testing::Values(
        MarksCase{"None", "-", true, {}, 0},
        MarksCase{"OneExtreme", "extreme:negDenTheta", true, {"negDenTheta"}, 0},
        MarksCase{"IndexedName", "extreme:excessTrustTheta[2]", true, {"excessTrustTheta[2]"}, 0},
        MarksCase{"NewtonCut", "newton-cut:3", true, {}, 3},
        MarksCase{"All",
                  "extreme:negRecTheta,extreme:excessTrustTheta[0],newton-cut:12",
                  true,
                  {"negRecTheta", "excessTrustTheta[0]"},
                  12},
        MarksCase{"Duplicates", "duplicate:0=2,duplicate:1=3=4", true, {}, 0, {{0, 2}, {1, 3, 4}}},
        MarksCase{"EveryKind",
                  "extreme:negDenTheta,duplicate:1=2,newton-cut:3",
                  true,
                  {"negDenTheta"},
                  3,
                  {{1, 2}}},
        MarksCase{"OneClassIsNoDuplicate", "duplicate:1", false, {}, 0},
        MarksCase{"ClassesNotIncreasing", "duplicate:2=1", false, {}, 0},
        MarksCase{"ClassTwice", "duplicate:1=1", false, {}, 0},
        MarksCase{"NoClasses", "duplicate:", false, {}, 0},
        MarksCase{"EmptyClass", "duplicate:1==2", false, {}, 0},
        MarksCase{"ClassNotANumber", "duplicate:a=b", false, {}, 0},
        // What a cut or a foreign file leaves.
        MarksCase{"Empty", "", false, {}, 0},
        MarksCase{"TrailingComma", "extreme:negDenTheta,", false, {}, 0},
        MarksCase{"NoName", "extreme:", false, {}, 0},
        MarksCase{"OpenIndex", "extreme:excessTrustTheta[", false, {}, 0},
        MarksCase{"EmptyIndex", "extreme:excessTrustTheta[]", false, {}, 0},
        MarksCase{"NameWithBlank", "extreme:neg Den", false, {}, 0},
        MarksCase{"NoCount", "newton-cut:", false, {}, 0},
        MarksCase{"ZeroCount", "newton-cut:0", false, {}, 0},
        MarksCase{"SignedCount", "newton-cut:-1", false, {}, 0},
        MarksCase{"TwoCounts", "newton-cut:1,newton-cut:2", false, {}, 0},
        MarksCase{"UnknownMark", "cut:1", false, {}, 0},
        MarksCase{"DashInAList", "-,newton-cut:1", false, {}, 0}),
    [](const testing::TestParamInfo<MarksCase>& param) { return std::string(param.param.name); });

TEST(RunTableTest, RowLineHasTheFormatsOfTheColumns) {
    rt::Row row;
    row.number = 7;
    row.bound = -250.77999214981234;
    row.iterations = 30;
    row.ended = rt::Ending::Limit;
    row.largestChange = 0.000123456789;
    row.cpuSeconds = 1.23456;
    // The bound is rounded to the 10 decimals asked for, the largest change to six significant
    // digits (0.000123456789 gives 0.000123457) and the seconds to three decimals (1.23456 gives
    // 1.235). The relative change stays NA until its flag is set.
    EXPECT_EQ("7\t-250.7799921498\t30\tlimit\t0.000123457\tNA\t1.235\t-\n", rt::rowLine(row, 10));

    // The same row is changed further, so the columns not touched here must come out with the same
    // text as before.
    row.ended = rt::Ending::NewtonSingular;
    row.hasRelativeBoundChange = true;
    row.relativeBoundChange = 3.25e-9;
    row.marks.extremeParameters = {"negDenTheta", "excessTrustTheta[1]"};
    row.marks.newtonCuts = 2;
    EXPECT_EQ(
        "7\t-250.7799921498\t30\tnewton-singular\t0.000123457\t3.25e-09\t1.235\t"
        "extreme:negDenTheta,extreme:excessTrustTheta[1],newton-cut:2\n",
        rt::rowLine(row, 10));
}

// The per-run file writes a bound through a stream in fixed notation with the
// output precision; the table's text of the same bound must be the same, or a
// reader cannot find a run's row from its per-run line.
TEST(RunTableTest, BoundTextIsThePerRunFilesText) {
    // The values aim at places where two formatters could differ: trailing zeros for -15, a sign
    // kept on -1e-12 although all ten decimals are zero, a large magnitude, and the text for minus
    // infinity.
    for (double bound : {-15.0, -15.00001, -0.5, -1e-12, -7112378.123456789,
                         -std::numeric_limits<double>::infinity()}) {
        rt::Row row;
        row.bound = bound;
        const std::string line = rt::rowLine(row, 10);
        std::ostringstream perRun;
        // The leading 0 stands for the run number, which is also the default number of the row, so
        // both texts start alike.
        perRun << std::fixed << std::setprecision(10) << 0u << "\t" << bound << "\n";
        // The stream's text loses its line end. The row is cut at the first tab from position 2
        // on, past the one-digit number and its tab, which is the end of the bound column; a
        // longer run number would move that cut.
        EXPECT_EQ(perRun.str().substr(0, perRun.str().size() - 1),
                  line.substr(0, line.find('\t', 2)))
            << bound;
    }
}

}  // namespace
