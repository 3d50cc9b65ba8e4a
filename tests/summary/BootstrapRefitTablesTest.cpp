// The bootstrap table with refit tables (estimates/refits.tsv): the shares of
// refits converged and marked, and the table of directories without them
// left as it was.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

const std::string REFIT_HEADER =
    "sample\tbound\titerations\tended\tlargest_change\trelative_bound_change\tcpu_seconds\t"
    "marks\n";

// boot-tables holds samples 1, 2 and 3 of boot-a and boot-b (the statistics
// of BootstrapSummaryTest's table) and a refits.tsv with: sample 1 at the
// limit; sample 3 at the limit and marked extreme:negRecTheta,newton-cut:4;
// sample 2 converged; another refit of sample 3 (bound -125.5, not the
// parameters file's -120: not this refit's row); a last line cut short. So
// of three refits one converged and one is marked, with negRecTheta extreme.
const char* const FIXTURE_TABLE =
    "parameter\tn\tmean\tse\tp2.5\tp97.5\tgenerating\tbias\tconverged\tmarked\textreme\n"
    "alpha[0]\t3\t0.5\t0.1\t0.405\t0.595\t0.45\t0.05\t0.3333333333\t0.3333333333\t0\n"
    "alpha[1]\t3\t0.5\t0.1\t0.405\t0.595\t0.55\t-0.05\t0.3333333333\t0.3333333333\t0\n"
    "excessTrustTheta[0]\t3\t-2\t1\t-2.95\t-1.05\t-1.5\t-0.5\t0.3333333333\t0.3333333333\t0\n"
    "excessTrustTheta[1]\t3\t2\t1.732050808\t1\t3.85\t2.5\t-0.5\t0.3333333333\t0.3333333333\t0\n"
    "negDenTheta\t3\t-3.5\t0\t-3.5\t-3.5\t-3.5\t0\t0.3333333333\t0.3333333333\t0\n"
    "negRecTheta\t3\t3\t2.645751311\t1.05\t5.8\t1.5\t1.5\t0.3333333333\t0.3333333333\t"
    "0.3333333333\n"
    "posRecTheta\t3\t2\t0\t2\t2\t2\t0\t0.3333333333\t0.3333333333\t0\n"
    "lowerBound\t3\t-110\t10\t-119.5\t-100.5\tNA\tNA\t0.3333333333\t0.3333333333\tNA\n"
    "ICL\t3\t-120\t10\t-129.5\t-110.5\tNA\tNA\t0.3333333333\t0.3333333333\tNA\n";

TEST(BootstrapRefitTablesTest, FixtureTable) {
    ScratchDirectory scratch;
    const std::string directory = fixture("boot-tables");
    const summarytest::SummaryRun run =
        runSummary(scratch, {"bootstrap", "--fitted", fixture("fitted.txt"), directory});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(FIXTURE_TABLE, run.out);
    EXPECT_EQ("korvane-summary: warning: " + directory +
                  "/refits.tsv line 6: skipped '2\\t-110.00': the last line has no line end (cut "
                  "short, as by a kill)\n",
              run.err);
}

// Without its refits.tsv the directory gives the table of older builds, and
// the charts are the same with it and without.
TEST(BootstrapRefitTablesTest, WithoutRefitTablesTableAndChartAreAsBefore) {
    ScratchDirectory scratch;
    const std::string copy = scratch.path("copy");
    std::filesystem::copy(fixture("boot-tables"), copy);
    std::filesystem::remove(copy + "/refits.tsv");
    const summarytest::SummaryRun without = runSummary(
        scratch,
        {"bootstrap", "--fitted", fixture("fitted.txt"), "--svg", scratch.path("old.svg"), copy});
    EXPECT_EQ(0, without.status) << without.err;
    EXPECT_EQ("", without.err);
    // The first eight columns of the fixture table.
    std::string expected;
    const std::string table = FIXTURE_TABLE;
    for (size_t start = 0; start < table.size();) {
        const size_t end = table.find('\n', start);
        std::string line = table.substr(start, end - start);
        for (int i = 0; i < 3; ++i) line.erase(line.rfind('\t'));
        expected += line + "\n";
        start = end + 1;
    }
    EXPECT_EQ(expected, without.out);

    const summarytest::SummaryRun with =
        runSummary(scratch, {"bootstrap", "--fitted", fixture("fitted.txt"), "--svg",
                             scratch.path("new.svg"), fixture("boot-tables")});
    EXPECT_EQ(0, with.status) << with.err;
    EXPECT_EQ(readText(scratch.path("old.svg")), readText(scratch.path("new.svg")));
}

struct RefitCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, content
    std::vector<std::string> directories;                    // relative to the scratch directory
    const char* row;                                         // the expected line of one row
    const char* err;  // part of standard error, or "" for none expected
};

void PrintTo(const RefitCase& c, std::ostream* os) {
    *os << c.name;
}

class BootstrapRefitCaseTest : public testing::TestWithParam<RefitCase> {};

TEST_P(BootstrapRefitCaseTest, Shares) {
    const RefitCase& c = GetParam();
    ScratchDirectory scratch;
    for (const auto& file : c.files) {
        std::filesystem::create_directories(
            std::filesystem::path(scratch.path(file.first)).parent_path());
        writeText(scratch.path(file.first), file.second);
    }
    std::vector<std::string> args = {"bootstrap"};
    for (const std::string& directory : c.directories) args.push_back(scratch.path(directory));
    const summarytest::SummaryRun run = runSummary(scratch, args);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find(std::string("\n") + c.row + "\n")) << run.out;
    if (*c.err) {
        EXPECT_NE(std::string::npos, run.err.find(c.err)) << run.err;
    } else {
        EXPECT_EQ("", run.err);
    }
}

// A K = 1 estimate with the given bound and negative-density parameter.
std::string estimate(const char* bound, const char* negDen) {
    return std::string(bound) + "\t-2\n1\n0.5\n" + negDen + "\n1\n2\n";
}

std::string refitRow(const char* sample, const char* bound, const char* ended, const char* marks) {
    return std::string(sample) + "\t" + bound + "\t1000\t" + ended + "\t0.001\t2e-11\t0.100\t" +
           marks + "\n";
}

// The same for a refit of fixed iterations, which forms no bound change.
std::string fixedIterationsRow(const char* sample, const char* bound, const char* marks) {
    return std::string(sample) + "\t" + bound + "\t1000\tlimit\t0.001\tNA\t0.100\t" + marks + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootstrapRefitCaseTest,
    testing::Values(
        // Sample 2 was refitted before the table existed: the shares are of
        // samples 1 and 3, and standard error says so.
        RefitCase{"RefitWithoutARow",
                  {{"est/parameters1.txt", estimate("-100", "-3")},
                   {"est/parameters2.txt", estimate("-101", "-3")},
                   {"est/parameters3.txt", estimate("-102", "-3")},
                   {"est/refits.tsv",
                    REFIT_HEADER + refitRow("1", "-100.0000000000", "converged", "-") +
                        refitRow("3", "-102.0000000000", "limit", "extreme:negDenTheta")}},
                  {"est"},
                  "negDenTheta\t3\t-3\t0\t-3\t-3\t0.5\t0.5\t0.5",
                  "korvane-summary: 1 of 3 refits have no row in a refits.tsv (refitted by an "
                  "older build, or the row was lost); the converged, marked and extreme shares "
                  "are of the other 2\n"},
        // The parameters file holds ten significant digits, the table ten
        // decimals: the same bound.
        RefitCase{
            "BoundsOfTheTwoPrecisions",
            {{"est/parameters1.txt", estimate("-279.0417025", "-3")},
             {"est/refits.tsv", REFIT_HEADER + refitRow("1", "-279.0417024853", "converged", "-")}},
            {"est"},
            "negDenTheta\t1\t-3\tNA\t-3\t-3\t1\t0\t0",
            ""},
        // A value left out of a row (not finite) leaves its refit out of
        // that row's shares too: the shares qualify the row's statistics.
        RefitCase{"LeftOutValueLeavesItsRefitOut",
                  {{"est/parameters1.txt", estimate("-100", "-3")},
                   {"est/parameters2.txt", estimate("-101", "-inf")},
                   {"est/refits.tsv",
                    REFIT_HEADER + refitRow("1", "-100.0000000000", "converged", "-") +
                        refitRow("2", "-101.0000000000", "limit", "extreme:negDenTheta")}},
                  {"est"},
                  "negDenTheta\t1\t-3\tNA\t-3\t-3\t1\t0\t0",
                  "negDenTheta: 1 refits with a value that is not a finite number"},
        RefitCase{"TheOtherRowsCountBoth",
                  {{"est/parameters1.txt", estimate("-100", "-3")},
                   {"est/parameters2.txt", estimate("-101", "-inf")},
                   {"est/refits.tsv",
                    REFIT_HEADER + refitRow("1", "-100.0000000000", "converged", "-") +
                        refitRow("2", "-101.0000000000", "limit", "extreme:negDenTheta")}},
                  {"est"},
                  "negRecTheta\t2\t1\t0\t1\t1\t0.5\t0.5\t0",
                  "negDenTheta: 1 refits"},
        // Sample 1 is in both directories; the first directory's refit is
        // used, with its own directory's row.
        RefitCase{
            "DuplicateSampleTakesItsDirectorysRow",
            {{"a/parameters1.txt", estimate("-100", "-3")},
             {"a/refits.tsv", REFIT_HEADER + refitRow("1", "-100.0000000000", "converged", "-")},
             {"b/parameters1.txt", estimate("-200", "-3")},
             {"b/refits.tsv",
              REFIT_HEADER + refitRow("1", "-200.0000000000", "limit", "newton-cut:1")}},
            {"a", "b"},
            "posRecTheta\t1\t2\tNA\t2\t2\t1\t0\t0",
            "(different values)"},
        // A directory without a table beside one with: its refits have no row.
        RefitCase{"OneDirectoryWithoutATable",
                  {{"a/parameters1.txt", estimate("-100", "-3")},
                   {"a/refits.tsv",
                    REFIT_HEADER + refitRow("1", "-100.0000000000", "limit", "newton-cut:2")},
                   {"b/parameters2.txt", estimate("-200", "-3")}},
                  {"a", "b"},
                  "lowerBound\t2\t-150\t70.71067812\t-197.5\t-102.5\t0\t1\tNA",
                  "1 of 2 refits have no row"},
        // Refits of fixed iterations have no test to converge by: no share of
        // converged, but their marks count.
        RefitCase{"FixedIterationsHaveNoConvergedShare",
                  {{"est/parameters1.txt", estimate("-100", "-3")},
                   {"est/parameters2.txt", estimate("-110", "-3")},
                   {"est/refits.tsv",
                    REFIT_HEADER + fixedIterationsRow("1", "-100.0000000000", "-") +
                        fixedIterationsRow("2", "-110.0000000000", "extreme:negDenTheta")}},
                  {"est"},
                  "negDenTheta\t2\t-3\t0\t-3\t-3\tNA\t0.5\t0.5",
                  ""},
        RefitCase{
            "TableWithoutRows",
            {{"est/parameters1.txt", estimate("-100", "-3")}, {"est/refits.tsv", REFIT_HEADER}},
            {"est"},
            "alpha[0]\t1\t1\tNA\t1\t1\tNA\tNA\tNA",
            "1 of 1 refits have no row"}),
    [](const testing::TestParamInfo<RefitCase>& param) { return std::string(param.param.name); });

}  // namespace
