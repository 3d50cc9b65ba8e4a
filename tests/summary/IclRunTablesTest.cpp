// The ICL table with run tables: the columns they add, the warnings they
// give, and the table of a directory without them left as it was.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"
#include "summary/SvgInspection.h"

namespace {

using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

const std::string RUN_HEADER =
    "run\tbound\titerations\tended\tlargest_change\trelative_bound_change\tcpu_seconds\tmarks\n";

// icl-tables is the icl fixture (FIXTURE_TABLE of IclSummaryTest) with run
// tables for K = 2 and K = 3:
//   K = 1: no table: "-" in the five new columns.
//   K = 2: runs 2, 1, 4, 3, then run 2 again (a rerun, the same fit) and a
//          last line cut short (a third line of run 3). Four runs, run 1 (the
//          best, -15) converged, the other three at the limit: a warning.
//          Spread -15 - (-16) = 1.
//   K = 3: runs 1 and 2, both converged; the best, run 2 (-14), is marked
//          extreme:negRecTheta,newton-cut:2: a warning. Spread 0.5.
const char* const FIXTURE_TABLE =
    "K\titerations\te_steps\tN\truns\tbest_bound\tICL\truns_at_best\thighest_ICL\tmore_starts\t"
    "table_runs\truns_converged\tbest_converged\tbound_spread\tbest_marked\tsuffix\n"
    "1\t30\t30\t4\t3\t-20\t-23.58351894\t3\t0\t0\tNA\tNA\tNA\tNA\tNA\t1_30_30\n"
    "2\t30\t30\t4\t4\t-15\t-20.17254585\t2\t1\t0\t4\t1\t1\t1\t0\t2_30_30\n"
    "3\t30\t30\t4\t2\t-14\t-20.76157277\t1\t0\t1\t2\t2\t1\t0.5\t1\t3_30_30\n";

// The table of the icl fixture, which has no run tables.
const char* const TABLE_WITHOUT_RUN_TABLES =
    "K\titerations\te_steps\tN\truns\tbest_bound\tICL\truns_at_best\thighest_ICL\tmore_starts\n"
    "1\t30\t30\t4\t3\t-20\t-23.58351894\t3\t0\t0\n"
    "2\t30\t30\t4\t4\t-15\t-20.17254585\t2\t1\t0\n"
    "3\t30\t30\t4\t2\t-14\t-20.76157277\t1\t0\t1\n";

TEST(IclRunTablesTest, FixtureTableAndWarnings) {
    ScratchDirectory scratch;
    const std::string directory = fixture("icl-tables");
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", directory});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(FIXTURE_TABLE, run.out);
    EXPECT_EQ(
        "korvane-summary: warning: " + directory +
            "/runs_2_30_30.tsv line 7: skipped '3\\t-15.0000200000\\t30\\tli': the last line has "
            "no line end (cut short, as by a kill)\n"
            "korvane-summary: warning: study 2_30_30 (" +
            directory +
            "/runs_2_30_30.tsv): 3 of 4 runs stopped at the limit of 30 EM iterations without "
            "converging (1 converged); raise Max_Num_Of_EM_Iterations, or use mode 1, which "
            "converges in fewer iterations\n"
            "korvane-summary: warning: study 3_30_30 (" +
            directory +
            "/runs_3_30_30.tsv): the best run, run 2 (bound -14), is marked "
            "extreme:negRecTheta,newton-cut:2: negRecTheta is beyond the magnitude at which the "
            "probabilities are 0 or 1 to double precision (an estimate running to infinity); 2 "
            "M-steps had the Newton iteration cut short; the row's ICL and best model come from "
            "this run\n",
        run.err);
}

// The same directory without its run tables gives the table of older builds,
// byte for byte; with them every line begins as before.
TEST(IclRunTablesTest, WithoutRunTablesTheTableIsAsBefore) {
    ScratchDirectory scratch;
    const std::string copy = scratch.path("copy");
    std::filesystem::copy(fixture("icl-tables"), copy);
    for (const char* table : {"/runs_2_30_30.tsv", "/runs_3_30_30.tsv"})
        std::filesystem::remove(copy + table);
    const summarytest::SummaryRun without = runSummary(scratch, {"icl", copy});
    EXPECT_EQ(0, without.status) << without.err;
    EXPECT_EQ(TABLE_WITHOUT_RUN_TABLES, without.out);
    EXPECT_EQ("", without.err);

    const summarytest::SummaryRun with = runSummary(scratch, {"icl", fixture("icl-tables")});
    std::string prefixes;
    size_t start = 0;
    while (start < with.out.size()) {
        const size_t end = with.out.find('\n', start);
        std::string line = with.out.substr(start, end - start);
        size_t tab = 0;
        for (int field = 0; field < 10; ++field) tab = line.find('\t', tab + (field ? 1 : 0));
        prefixes += line.substr(0, tab) + "\n";
        start = end + 1;
    }
    EXPECT_EQ(TABLE_WITHOUT_RUN_TABLES, prefixes);
}

// A best run whose classes are copies of each other: the warning names the
// groups and how many distinct classes the fit has at most (K = 3 with
// classes 0 and 2 alike: 2; with all three alike: 1).
TEST(IclRunTablesTest, BestRunWithDuplicatedClassesIsWarnedOf) {
    const struct {
        const char* mark;
        const char* said;
    } cases[] = {
        {"duplicate:0=2",
         "classes 0 and 2 have excess-trust parameters within 1e-3 of each other "
         "(copies of one class): the fit has at most 2 distinct classes"},
        {"duplicate:0=1=2",
         "classes 0, 1 and 2 have excess-trust parameters within 1e-3 of each "
         "other (copies of one class): the fit has at most 1 distinct class"},
    };
    for (const auto& c : cases) {
        ScratchDirectory scratch;
        const std::string copy = scratch.path("copy");
        std::filesystem::copy(fixture("icl-tables"), copy);
        std::string table = readText(copy + "/runs_3_30_30.tsv");
        const std::string old = "extreme:negRecTheta,newton-cut:2";
        table.replace(table.find(old), old.size(), c.mark);
        std::ofstream(copy + "/runs_3_30_30.tsv", std::ios::trunc) << table;
        const summarytest::SummaryRun run = runSummary(scratch, {"icl", copy});
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_NE(std::string::npos,
                  run.err.find("the best run, run 2 (bound -14), is marked " + std::string(c.mark) +
                               ": " + c.said +
                               ", so a smaller K fits as well unless more starts find the "
                               "copies apart; the row's ICL and best model come from this run\n"))
            << run.err;
        // The row counts its best as marked.
        EXPECT_NE(std::string::npos, run.out.find("\t2\t2\t1\t0.5\t1\t3_30_30\n")) << run.out;
    }
}

// A K-class study on N = 4 vertices: best bound, per-run lines, and a run
// table of the given rows after its header (none when table is null).
struct Study {
    unsigned k;
    const char* best;
    const char* runs;
    const char* table;
};

void writeStudy(const std::string& directory, const Study& study) {
    std::string alpha, row;
    for (unsigned c = 0; c < study.k; ++c) {
        alpha += (c ? "\t" : "") + std::string("0.5");
        row += (c ? "\t" : "") + std::string(c == 0 ? "1" : "0");
    }
    std::string model = "alpha:\n" + alpha + "\nexcessTrustTheta:\n" + alpha +
                        "\nnegDenTheta:\n-3\nposDenTheta:\nnegRecTheta:\n1\nposRecTheta:\n2\ntau:";
    for (unsigned i = 0; i < 4; ++i) model += "\n" + row;
    const std::string name = std::to_string(study.k) + "_30_30";
    writeText(directory + "/bestModel_" + name + ".txt", model);
    writeText(directory + "/bestICL_" + name + ".txt", study.best);
    writeText(directory + "/modelICL_" + name + ".txt", study.runs);
    if (study.table != nullptr)
        writeText(directory + "/runs_" + name + ".tsv", RUN_HEADER + study.table);
}

struct WarningCase {
    const char* name;
    std::vector<Study> studies;
    unsigned rowK;         // the row whose run-table columns are checked
    const char* columns;   // its last five cells
    const char* warning;   // part of standard error, or "" for none expected
    const char* notInErr;  // what standard error must not hold, or ""
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class IclRunTableCaseTest : public testing::TestWithParam<WarningCase> {};

TEST_P(IclRunTableCaseTest, ColumnsAndWarnings) {
    const WarningCase& c = GetParam();
    ScratchDirectory scratch;
    const std::string directory = scratch.path("out");
    std::filesystem::create_directory(directory);
    for (const Study& study : c.studies) writeStudy(directory, study);
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", directory});
    ASSERT_EQ(0, run.status) << run.err;
    const std::string start = "\n" + std::to_string(c.rowK) + "\t30\t30\t";
    const size_t line = run.out.find(start);
    ASSERT_NE(std::string::npos, line) << run.out;
    const std::string row = run.out.substr(line + 1, run.out.find('\n', line + 1) - line - 1);
    // The five columns of the run table, before the suffix.
    const size_t suffix = row.rfind('\t');
    EXPECT_EQ(std::to_string(c.rowK) + "_30_30", row.substr(suffix + 1)) << row;
    size_t tail = suffix;
    for (int i = 0; i < 5; ++i) tail = row.rfind('\t', tail - 1);
    EXPECT_EQ(c.columns, row.substr(tail + 1, suffix - tail - 1)) << row;
    if (*c.warning) {
        EXPECT_NE(std::string::npos, run.err.find(c.warning)) << run.err;
    } else {
        EXPECT_EQ("", run.err);
    }
    if (*c.notInErr) {
        EXPECT_EQ(std::string::npos, run.err.find(c.notInErr)) << run.err;
    }
}

// A study with an ICL below the others, so that the highest ICL does not
// sit at the largest K.
const Study WORSE_LARGER_K = {5, "-100", "1\t-100.0000000000\n", nullptr};

const char* const THREE_RUNS = "1\t-15.0000000000\n2\t-15.5000000000\n3\t-16.0000000000\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, IclRunTableCaseTest,
    testing::Values(
        WarningCase{"MostRunsAtTheLimit",
                    {WORSE_LARGER_K,
                     {2, "-15", THREE_RUNS,
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "2\t-15.5000000000\t30\tlimit\t0.01\tNA\t0.020\t-\n"
                      "3\t-16.0000000000\t30\tlimit\t0.02\tNA\t0.020\t-\n"}},
                    2,
                    "3\t1\t1\t1\t0",
                    "study 2_30_30 (",
                    ""},
        WarningCase{"TheWarningNamesTheCounts",
                    {WORSE_LARGER_K,
                     {2, "-15", THREE_RUNS,
                      "1\t-15.0000000000\t30\tlimit\t1e-03\tNA\t0.010\t-\n"
                      "2\t-15.5000000000\t30\tlimit\t0.01\tNA\t0.020\t-\n"
                      "3\t-16.0000000000\t7\tnewton-no-step\t0.02\tNA\t0.020\t-\n"}},
                    2,
                    "3\t0\t0\t1\t0",
                    "runs_2_30_30.tsv): 2 of 3 runs stopped at the limit of 30 EM iterations "
                    "without converging (0 converged, 1 ended by a Newton iteration); raise "
                    "Max_Num_Of_EM_Iterations, or use mode 1",
                    ""},
        // Half is not most.
        WarningCase{"HalfAtTheLimitIsNoWarning",
                    {WORSE_LARGER_K,
                     {2, "-15", "1\t-15.0000000000\n2\t-15.5000000000\n",
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "2\t-15.5000000000\t30\tlimit\t0.01\tNA\t0.020\t-\n"}},
                    2,
                    "2\t1\t1\t0.5\t0",
                    "",
                    ""},
        // A rerun of the range wrote every run again: each counts once.
        WarningCase{"RepeatedRunsCountOnce",
                    {WORSE_LARGER_K,
                     {2, "-15", "1\t-15.0000000000\n2\t-15.5000000000\n",
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "2\t-15.5000000000\t30\tlimit\t0.01\tNA\t0.020\t-\n"
                      "2\t-15.5000000000\t30\tlimit\t0.01\tNA\t0.021\t-\n"
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.009\t-\n"}},
                    2,
                    "2\t1\t1\t0.5\t0",
                    "",
                    ""},
        WarningCase{"BestRunMarked",
                    {WORSE_LARGER_K,
                     {2, "-15", THREE_RUNS,
                      "3\t-16.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t"
                      "extreme:negDenTheta,extreme:excessTrustTheta[1]\n"
                      "2\t-15.5000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"}},
                    2,
                    "3\t3\t1\t1\t1",
                    "study 2_30_30 (",
                    "newton"},
        WarningCase{"TheMarkedWarningNamesRunAndParameters",
                    {WORSE_LARGER_K,
                     {2, "-15", THREE_RUNS,
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t"
                      "extreme:negDenTheta,extreme:excessTrustTheta[1]\n"}},
                    2,
                    "1\t1\t1\t0\t1",
                    "the best run, run 1 (bound -15), is marked "
                    "extreme:negDenTheta,extreme:excessTrustTheta[1]: negDenTheta and "
                    "excessTrustTheta[1] are beyond the magnitude",
                    ""},
        // Another run's mark does not qualify the row's fit.
        WarningCase{"OtherRunMarkedIsNoWarning",
                    {WORSE_LARGER_K,
                     {2, "-15", THREE_RUNS,
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "2\t-15.5000000000\t12\tconverged\t1e-07\tNA\t0.010\tnewton-cut:1\n"
                      "3\t-16.0000000000\t12\tconverged\t1e-07\tNA\t0.010\textreme:negDenTheta\n"}},
                    2,
                    "3\t3\t1\t1\t0",
                    "",
                    ""},
        // Run 1, the best, ran before the table existed.
        WarningCase{"BestRunNotInTheTable",
                    {WORSE_LARGER_K,
                     {2, "-15", THREE_RUNS,
                      "2\t-15.5000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "3\t-16.0000000000\t12\tconverged\t1e-07\tNA\t0.010\textreme:negDenTheta\n"}},
                    2,
                    "2\t2\tNA\t0.5\tNA",
                    "",
                    ""},
        // Run 1 of another range is another fit: its row is not the best run's,
        // whose bound it does not have; the one with the bound is.
        WarningCase{"BestRunFoundByItsBound",
                    {WORSE_LARGER_K,
                     {2, "-15", "1\t-15.0000000000\n1\t-17.0000000000\n",
                      "1\t-17.0000000000\t30\tlimit\t0.01\tNA\t0.010\textreme:negDenTheta\n"
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"}},
                    2,
                    "1\t1\t1\t0\t0",
                    "counted once, with -15.0000000000",
                    ""},
        WarningCase{"OnlyOtherFitsOfTheBestRunNumber",
                    {WORSE_LARGER_K,
                     {2, "-15", "1\t-15.0000000000\n",
                      "1\t-17.0000000000\t30\tlimit\t0.01\tNA\t0.010\t-\n"}},
                    2,
                    "1\t0\tNA\t0\tNA",
                    "1 of 1 runs stopped at the limit",
                    ""},
        // The spread is of bounds that can be results.
        WarningCase{"SpreadLeavesOutImpossibleBounds",
                    {WORSE_LARGER_K,
                     {2, "-15", "1\t-15.0000000000\n2\t1513.8000000000\n3\tnan\n",
                      "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                      "2\t1513.8000000000\t30\tconverged\t3e+16\tNA\t0.010\textreme:negDenTheta\n"
                      "3\tnan\t12\tconverged\tnan\tNA\t0.010\t-\n"}},
                    2,
                    "3\t3\t1\t0\t0",
                    "run 2 has bound 1513.8, above the stored best -15",
                    ""},
        WarningCase{"NoPossibleBoundNoSpread",
                    {WORSE_LARGER_K,
                     {2, "-15", "1\t-15.0000000000\n", "2\tnan\t30\tlimit\tnan\tNA\t0.010\t-\n"}},
                    2,
                    "1\t0\tNA\tNA\tNA",
                    "1 of 1 runs stopped",
                    ""},
        WarningCase{"TableWithoutRows",
                    {WORSE_LARGER_K, {2, "-15", "1\t-15.0000000000\n", ""}},
                    2,
                    "0\t0\tNA\tNA\tNA",
                    "",
                    ""},
        WarningCase{
            "HighestIclAtTheLargestK",
            {{1, "-20", "1\t-20.0000000000\n", nullptr},
             {2, "-10", "1\t-10.0000000000\n2\t-10.0000000000\n", nullptr},
             {3, "-30", "1\t-30.0000000000\n", "1\t-30.0000000000\t30\tlimit\t0.1\tNA\t1.0\t-\n"},
             {4, "-2", "1\t-2.0000000000\n2\t-2.0000000000\n", nullptr}},
            4,
            "NA\tNA\tNA\tNA\tNA",
            "warning: the highest ICL is at K = 4, the largest K in ",
            ""},
        WarningCase{"HighestIclBelowTheLargestK",
                    {{1, "-20", "1\t-20.0000000000\n", nullptr},
                     {2, "-10", "1\t-10.0000000000\n2\t-10.0000000000\n", nullptr},
                     {3, "-30", "1\t-30.0000000000\n",
                      "1\t-30.0000000000\t30\tconverged\t0.1\tNA\t1.0\t-\n"}},
                    3,
                    "1\t1\t1\t0\t0",
                    "",
                    ""},
        // One K is no choice of K.
        WarningCase{"OneKIsNoWarning",
                    {{2, "-10", "1\t-10.0000000000\n2\t-10.0000000000\n",
                      "1\t-10.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"}},
                    2,
                    "1\t1\t1\t0\t0",
                    "",
                    ""}),
    [](const testing::TestParamInfo<WarningCase>& param) { return std::string(param.param.name); });

// The run tables say what the runs were, which the limits in the suffix
// alone do not: the legend gives the runs' iterations and how many
// converged, and says so when the runs went past the iteration limit (as
// mode 3 runs do); under the axis each row's converged runs, bold where
// most stopped at the limit.
TEST(IclRunTablesTest, TheChartSaysWhatTheRunsWere) {
    ScratchDirectory scratch;
    ASSERT_EQ(0,
              runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), fixture("icl-tables")})
                  .status);
    std::string svg = readText(scratch.path("icl.svg"));
    // K = 2: runs of 17, 30, 30, 30 iterations (one converged); K = 3: 12
    // and 9 (both); K = 1 has no table.
    EXPECT_NE(std::string::npos,
              svg.find(">6 tabled runs: 9–30 EM iterations (median 23.5), 3 converged; limits "
                       "30 iterations, 30 E-steps</text>"))
        << svg;
    EXPECT_EQ(2u, summarytest::countClass(svg, "converged-count"));
    EXPECT_NE(std::string::npos, svg.find("font-weight=\"bold\" fill=\"#e66101\">1/4</text>"));
    EXPECT_NE(std::string::npos, svg.find("fill=\"#1f77b4\">2/2</text>"));

    const std::string directory = scratch.path("out");
    std::filesystem::create_directory(directory);
    writeStudy(directory, {1, "-20", "1\t-20.0000000000\n",
                           "1\t-20.0000000000\t1\tconverged\t0\tNA\t0.001\t-\n"});
    writeStudy(directory, {2, "-15", "1\t-15.0000000000\n2\t-15.5000000000\n",
                           "1\t-15.0000000000\t45\tconverged\t1e-07\tNA\t0.010\t-\n"
                           "2\t-15.5000000000\t212\tdiverged\t0.01\tNA\t0.020\t-\n"});
    ASSERT_EQ(0, runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), directory}).status);
    svg = readText(scratch.path("icl.svg"));
    EXPECT_NE(std::string::npos,
              svg.find(">3 runs: 1–212 EM iterations (median 45), 2 converged; limits 30 "
                       "iterations, 30 E-steps not applied</text>"))
        << svg;

    // Without run tables the legend gives the limits and says no more.
    ASSERT_EQ(
        0, runSummary(scratch, {"icl", "--svg", scratch.path("icl.svg"), fixture("icl")}).status);
    svg = readText(scratch.path("icl.svg"));
    EXPECT_NE(std::string::npos,
              svg.find(">limits 30 iterations, 30 E-steps (no run tables: how the runs ended is "
                       "not known)</text>"));
    EXPECT_EQ(0u, summarytest::countClass(svg, "converged-count"));
}

}  // namespace
