// The class matchings of refits.tsv (its classes and agreement columns) in
// the bootstrap summary: the share of refits reordered and the warning on
// weak matchings, nothing new for tables of older builds, and the table of
// statistics the same with the columns and without.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

const std::string OLD_HEADER =
    "sample\tbound\titerations\tended\tlargest_change\trelative_bound_change\tcpu_seconds\t"
    "marks\n";
const std::string HEADER = OLD_HEADER.substr(0, OLD_HEADER.size() - 1) + "\tclasses\tagreement\n";

// A K = 3 estimate with the given bound.
std::string estimate(int bound) {
    return std::to_string(bound) + "\t-2\n0.2\t0.3\t0.5\n-1\t0\t1\n-3\n1\n2\n";
}

// The row of sample s, whose parameters file holds the bound -100 - s; with
// classes and agreement unless both are null.
std::string row(int sample, const char* classes = nullptr, const char* agreement = nullptr) {
    std::string line = std::to_string(sample) + "\t-" + std::to_string(100 + sample) +
                       ".0000000000\t40\tconverged\t1e-07\t2e-11\t0.100\t-";
    if (classes != nullptr) line += std::string("\t") + classes + "\t" + agreement;
    return line + "\n";
}

struct MatchingCase {
    const char* name;
    std::string table;
    std::string err;  // the whole of standard error
};

void PrintTo(const MatchingCase& c, std::ostream* os) {
    *os << c.name;
}

class BootstrapClassMatchingTest : public testing::TestWithParam<MatchingCase> {};

// The estimates of samples 1-4 with the case's refits.tsv; the statistics
// must be those of the same refits with a table of an older build.
TEST_P(BootstrapClassMatchingTest, ReportsReorderedAndWeakMatchings) {
    const MatchingCase& c = GetParam();
    ScratchDirectory scratch;
    for (const char* directory : {"new", "old"}) {
        std::filesystem::create_directories(scratch.path(directory));
        for (int s = 1; s <= 4; ++s)
            writeText(
                scratch.path(std::string(directory) + "/parameters" + std::to_string(s) + ".txt"),
                estimate(-100 - s));
    }
    writeText(scratch.path("new/refits.tsv"), c.table);
    writeText(scratch.path("old/refits.tsv"), OLD_HEADER + row(1) + row(2) + row(3) + row(4));
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", scratch.path("new")});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(c.err, run.err);
    const summarytest::SummaryRun old = runSummary(scratch, {"bootstrap", scratch.path("old")});
    ASSERT_EQ(0, old.status) << old.err;
    EXPECT_EQ("", old.err);
    EXPECT_EQ(old.out, run.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootstrapClassMatchingTest,
    testing::Values(
        MatchingCase{"OldTableReportsNothingNew", OLD_HEADER + row(1) + row(2) + row(3) + row(4),
                     ""},
        // Refits of a build that writes the columns but matched nothing.
        MatchingCase{
            "NoMatchingDone",
            HEADER + row(1, "-", "NA") + row(2, "-", "NA") + row(3, "-", "NA") + row(4, "-", "NA"),
            ""},
        MatchingCase{
            "AllKept",
            HEADER + row(1, "kept", "1.000000") + row(2, "kept", "0.990000") +
                row(3, "kept", "0.950000") + row(4, "kept", "0.900000"),
            "korvane-summary: 0 of 4 refits with a class matching (a share of 0) had their "
            "classes reordered to the generating ones\n"},
        MatchingCase{
            "SomeReordered",
            HEADER + row(1, "reordered:2,0,1", "0.980000") + row(2, "kept", "0.990000") +
                row(3, "reordered:0,2,1", "0.950000") + row(4, "kept", "1.000000"),
            "korvane-summary: 2 of 4 refits with a class matching (a share of 0.5) had their "
            "classes reordered to the generating ones\n"},
        // 0.899999 is below the threshold, 0.900000 is not.
        MatchingCase{
            "SomeWeak",
            HEADER + row(1, "reordered:1,0,2", "0.899999") + row(2, "kept", "0.900000") +
                row(3, "kept", "0.412000") + row(4, "kept", "0.990000"),
            "korvane-summary: 1 of 4 refits with a class matching (a share of 0.25) had their "
            "classes reordered to the generating ones\n"
            "korvane-summary: warning: 2 of 4 refits with a class matching (a share of 0.5) match "
            "the generating classes weakly, with an agreement below 0.9 (samples 1, 3): "
            "their classes do not correspond clearly to the generating ones, so the "
            "per-class standard errors mix classes\n"},
        // Builds of both kinds appended to one table: an old header with new
        // rows, and an old row among them. The shares are of the matched.
        MatchingCase{
            "MixedBuildsInOneTable",
            OLD_HEADER + row(1, "kept", "0.500000") + row(2) +
                row(3, "reordered:1,2,0", "0.970000") + row(4, "-", "NA"),
            "korvane-summary: 1 of 2 refits with a class matching (a share of 0.5) had their "
            "classes reordered to the generating ones\n"
            "korvane-summary: warning: 1 of 2 refits with a class matching (a share of 0.5) match "
            "the generating classes weakly, with an agreement below 0.9 (sample 1): "
            "their classes do not correspond clearly to the generating ones, so the "
            "per-class standard errors mix classes\n"}),
    [](const testing::TestParamInfo<MatchingCase>& param) {
        return std::string(param.param.name);
    });

// Fields that a cut or a foreign writer left are skipped with the line, as
// other bad fields are; a reordering of another number of classes than the
// estimates have is an error.
TEST(BootstrapClassMatchingFileTest, BadFieldsSkipTheLineAndAnotherKIsAnError) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("est");
    std::filesystem::create_directories(directory);
    writeText(directory + "/parameters1.txt", estimate(-101));
    writeText(directory + "/parameters2.txt", estimate(-102));
    writeText(directory + "/refits.tsv",
              HEADER + row(1, "reordered:1,0,2", "0.95") + row(2, "kept", "0.990000"));
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", directory});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find(directory + "/refits.tsv line 2: skipped '1\\t-101.0000000000"))
        << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("the classes and agreement fields 'reordered:1,0,2' and '0.95' are not"))
        << run.err;
    EXPECT_NE(std::string::npos, run.err.find("1 of 2 refits have no row in a refits.tsv"))
        << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find(
                  "korvane-summary: 0 of 1 refits with a class matching (a share of 0) had their "
                  "classes reordered"))
        << run.err;

    writeText(directory + "/refits.tsv", HEADER + row(1, "reordered:1,0", "0.950000"));
    const summarytest::SummaryRun wrongK = runSummary(scratch, {"bootstrap", directory});
    EXPECT_EQ(1, wrongK.status);
    EXPECT_EQ("korvane-summary: " + directory +
                  "/refits.tsv: the row of sample 1 reorders 2 "
                  "classes, but " +
                  directory + "/parameters1.txt has 3\n",
              wrongK.err);
}

}  // namespace
