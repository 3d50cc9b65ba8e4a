/*
 * Exercises the icl summary from two sides: through the command, where a test writes result files
 * to a scratch directory, runs the command and checks exit status, standard output and standard
 * error; and through the library calls that parse file names, read a directory and rank studies.
 * The tests share writeStudy, which lays down the three files of a well-formed study for a test to
 * read, spoil or add to. The directory cases start from one good K = 2 study and break one thing
 * in it, so a failure can be traced to that change. Each test that touches files creates its own
 * ScratchDirectory, so no order between tests matters.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/EstimationResults.h"
#include "summary/IclSummary.h"
#include "summary/TextFields.h"
#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::fixture;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

// The fixture holds K = 1, 2, 3 fitted to N = 4 vertices (3, 4 and 2 runs).
// ICL = bound - (K - 1)/2 ln 4 - (K + 3)/2 ln 6:
//   K = 1: -20 - 2 ln 6               = -23.58351894
//   K = 2: -15 - 0.5 ln 4 - 2.5 ln 6  = -20.17254585  (highest)
//   K = 3: -14 - ln 4 - 3 ln 6        = -20.76157277
// Runs at the best (within 1e-6 relative): K = 1 all three; K = 2 -15 and
// -15.00001 but not -15.00002 or -16; K = 3 only -14, so more starts.
const char* const FIXTURE_TABLE =
    "K\titerations\te_steps\tN\truns\tbest_bound\tICL\truns_at_best\thighest_ICL\tmore_starts\n"
    "1\t30\t30\t4\t3\t-20\t-23.58351894\t3\t0\t0\n"
    "2\t30\t30\t4\t4\t-15\t-20.17254585\t2\t1\t0\n"
    "3\t30\t30\t4\t2\t-14\t-20.76157277\t1\t0\t1\n";

// Compares whole streams, not fragments, so a change in column order, number formatting or row
// order fails here, as does a stray warning.
TEST(IclSummaryTest, FixtureTableIsTheHandComputedOne) {
    ScratchDirectory scratch;
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", fixture("icl")});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(FIXTURE_TABLE, run.out);
    EXPECT_EQ("", run.err);  // the log and the temporary file are not result files
}

struct FileNameCase {
    const char* name;
    bool matches;
    // Compared only when matches is true; the zeros in the refused cases are fillers and say
    // nothing about what the parser leaves in the suffix.
    unsigned k, iterations, eSteps;
};

TEST(IclSummaryTest, OnlyCompleteResultFileNamesCount) {
    // The refused names cover text after ".txt", too few and too many numbers, a non-digit and an
    // empty number. "bestICL_10_1000_1.txt" has numbers of unequal length, so reading by fixed
    // width or swapping fields would show.
    const FileNameCase cases[] = {
        {"bestICL_2_30_30.txt", true, 2, 30, 30},
        {"bestICL_10_1000_1.txt", true, 10, 1000, 1},
        {"bestICL_2_30_30.txt.tmp.4242", false, 0, 0, 0},
        {"bestICL_2_30.txt", false, 0, 0, 0},
        {"bestICL_2_30_30_1.txt", false, 0, 0, 0},
        {"bestICL_x_30_30.txt", false, 0, 0, 0},
        {"bestICL__30_30.txt", false, 0, 0, 0},
        {"modelICL_2_30_30.txt", false, 0, 0, 0},  // another prefix
    };
    for (const FileNameCase& c : cases) {
        // Declared inside the loop so that numbers parsed from an earlier name cannot satisfy the
        // checks of a later one.
        korvane::StudySuffix suffix;
        EXPECT_EQ(c.matches, korvane::parseResultFileName(c.name, "bestICL_", suffix)) << c.name;
        if (c.matches) {
            EXPECT_EQ(c.k, suffix.numOfClasses) << c.name;
            EXPECT_EQ(c.iterations, suffix.maxIterations) << c.name;
            EXPECT_EQ(c.eSteps, suffix.maxESteps) << c.name;
        }
    }
}

// A study of N vertices and K classes with tau rows of K values.
void writeStudy(const std::string& directory, unsigned k, unsigned n, const std::string& best,
                const std::string& runs, const std::string& suffix = "_30_30") {
    // For k = 2 these become "0.5\t0.5" and "1\t0": the tab goes before every value but the first,
    // and all vertices fall wholly in the first class. The alphas sum to 1 only for k = 2, so
    // don't rely on them as proportions for other k.
    std::string alpha, row;
    for (unsigned c = 0; c < k; ++c) {
        alpha += (c ? "\t" : "") + std::string("0.5");
        row += (c ? "\t" : "") + std::string(c == 0 ? "1" : "0");
    }
    // The text stops at "tau:" without a newline because each row below brings its own in front.
    // The file therefore ends without one, which ShortTauRow relies on when it appends "\n0.5" as
    // a new row.
    std::string model = "alpha:\n" + alpha + "\nexcessTrustTheta:\n" + alpha +
                        "\nnegDenTheta:\n-3\nposDenTheta:\nnegRecTheta:\n1\nposRecTheta:\n2\ntau:";
    for (unsigned i = 0; i < n; ++i) model += "\n" + row;
    const std::string stem = directory + "/";
    // k = 2 with the suffix "_100_30" gives "2_100_30.txt". The suffix must start with an
    // underscore, and all three files must share this name to belong to one study.
    const std::string name = std::to_string(k) + suffix + ".txt";
    writeText(stem + "bestModel_" + name, model);
    writeText(stem + "bestICL_" + name, best);
    writeText(stem + "modelICL_" + name, runs);
}

// Sorting the names as text would put "10_30_30" before the K = 2 studies and "2_100_30" before
// "2_30_30". The K = 10 study is also written first, so creation order would not pass either. Two
// studies with equal K but different iteration limits must both survive.
TEST(IclSummaryTest, StudiesAreSortedNumericallyAndAllLimitsKept) {
    ScratchDirectory scratch;
    writeStudy(scratch.path(), 10, 18, "-300", "1\t-300.0\n");
    writeStudy(scratch.path(), 2, 18, "-250.7799921", "1\t-250.7799921498\n2\t-251\n");
    writeStudy(scratch.path(), 2, 18, "-2.5e+02", "1\t-250.0000000000\n", "_100_30");
    const std::vector<korvane::StudyResults> studies =
        korvane::readEstimationDirectory(scratch.path());
    // Asserts rather than expects, since the indexing below would run past the end of a shorter
    // vector.
    ASSERT_EQ(3u, studies.size());
    EXPECT_EQ("2_30_30", studies[0].suffix.text());
    EXPECT_EQ("2_100_30", studies[1].suffix.text());
    EXPECT_EQ("10_30_30", studies[2].suffix.text());
    EXPECT_DOUBLE_EQ(-250.0, studies[1].bestBound);  // exponent notation reads back
    EXPECT_EQ(18u, studies[2].model.numOfVertices);
    EXPECT_EQ(10u, studies[2].model.numOfClasses);
}

// Builds the studies in memory, because what matters is the ranking and not the reading. They
// differ in their limits (10, 20, 30) and their bounds, so rows 1 and 2 get the same ICL and only
// their order can decide between them.
TEST(IclSummaryTest, HighestIclTieGoesToTheFirstRowAndNaNNeverWins) {
    std::vector<korvane::StudyResults> studies(3);
    for (unsigned i = 0; i < 3; ++i) {
        studies[i].suffix.numOfClasses = 1;
        studies[i].suffix.maxIterations = 10 * (i + 1);
        studies[i].model = {4, 1};
        studies[i].runs = {{1, -20.0}};
    }
    // The NaN stands in the first row on purpose: comparisons with NaN are false, so a search that
    // took the first row as its starting highest would never replace it.
    studies[0].bestBound = std::nan("");
    studies[1].bestBound = -20.0;
    studies[2].bestBound = -20.0;
    const std::vector<korvane::IclRow> rows = korvane::summarizeIcl(studies);
    EXPECT_FALSE(rows[0].highestIcl);
    EXPECT_TRUE(rows[1].highestIcl);
    EXPECT_FALSE(rows[2].highestIcl);
    EXPECT_TRUE(rows[0].needsMoreStarts);  // no run reached a NaN best
    // Column 5, counted from 0, is best_bound in the table header.
    EXPECT_EQ("NA", korvane::iclTable(rows).row(0)[5]);
}

struct BadDirectoryCase {
    // Also becomes the test's name through the generator at the end of the suite, so it must be
    // unique and hold only letters, digits or underscores.
    const char* name;
    // Changes a good K = 2 study in the directory; returns the file that the
    // message must name.
    std::string (*spoil)(const std::string& directory);
    // A fragment that must occur in standard error, so the rest of the wording can change without
    // touching the case.
    const char* messagePart;
};

class IclBadInputTest : public testing::TestWithParam<BadDirectoryCase> {};

TEST_P(IclBadInputTest, FailsNamingTheFileAndPrintsNoTable) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("out");
    std::filesystem::create_directory(directory);
    writeStudy(directory, 2, 4, "-15", "1\t-15.0\n");
    const std::string file = GetParam().spoil(directory);
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", directory});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find(file)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(GetParam().messagePart)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IclBadInputTest,
    testing::Values(
        BadDirectoryCase{"MissingBestModel",
                         [](const std::string& d) {
                             std::filesystem::remove(d + "/bestModel_2_30_30.txt");
                             return d + "/bestModel_2_30_30.txt";
                         },
                         "no such file"},
        BadDirectoryCase{"MissingPerRunFile",
                         [](const std::string& d) {
                             std::filesystem::remove(d + "/modelICL_2_30_30.txt");
                             return d + "/modelICL_2_30_30.txt";
                         },
                         "no such file"},
        BadDirectoryCase{"EmptyBestBound",
                         [](const std::string& d) {
                             // The file still exists but holds nothing, which must be reported
                             // differently from a missing one.
                             writeText(d + "/bestICL_2_30_30.txt", "");
                             return d + "/bestICL_2_30_30.txt";
                         },
                         "expected one number"},
        // A cut-short line is skipped (PerRunLinesTest); a line that no
        // writer of per-run lines makes is not.
        BadDirectoryCase{"NotAPerRunLine",
                         [](const std::string& d) {
                             writeText(d + "/modelICL_2_30_30.txt", "1\t-15.0\nalpha:\n");
                             return d + "/modelICL_2_30_30.txt line 2";
                         },
                         "not a per-run file"},
        BadDirectoryCase{"ShortTauRow",
                         [](const std::string& d) {
                             std::ofstream(d + "/bestModel_2_30_30.txt", std::ios::app) << "\n0.5";
                             return d + "/bestModel_2_30_30.txt line 17";
                         },
                         "expected 2"},
        BadDirectoryCase{"ClassCountDiffersFromName",
                         [](const std::string& d) {
                             // Writes a complete K = 3 study beside the good one, then moves its
                             // model over the K = 2 model. The contents now have three classes
                             // under a name that says two.
                             writeStudy(d, 3, 4, "-15", "1\t-15.0\n");
                             std::filesystem::rename(d + "/bestModel_3_30_30.txt",
                                                     d + "/bestModel_2_30_30.txt");
                             // Without this the two leftover files would make a second, incomplete
                             // study, and the error could be about that one instead.
                             for (const char* p : {"/bestICL_3_30_30.txt", "/modelICL_3_30_30.txt"})
                                 std::filesystem::remove(d + p);
                             return d + "/bestModel_2_30_30.txt";
                         },
                         "file name says K = 2"},
        BadDirectoryCase{"NotAModelFile",
                         [](const std::string& d) {
                             writeText(d + "/bestModel_2_30_30.txt", "18\n2\n0.5\t0.5\n");
                             return d + "/bestModel_2_30_30.txt";
                         },
                         "no line 'alpha:'"},
        // Every run of the study was refused, so it has no best files: with
        // no other study there is no ICL at all.
        BadDirectoryCase{
            "NoRunCouldBeABest",
            [](const std::string& d) {
                // Both best files go, unlike MissingBestModel, where the bound left behind makes
                // the absent model an error in itself.
                for (const char* p : {"/bestICL_2_30_30.txt", "/bestModel_2_30_30.txt"})
                    std::filesystem::remove(d + p);
                return d + "/modelICL_2_30_30.txt";
            },
            "no study has a best model; no run of "},
        BadDirectoryCase{"NoResultFiles",
                         [](const std::string& d) {
                             for (const char* p : {"/bestICL_2_30_30.txt", "/bestModel_2_30_30.txt",
                                                   "/modelICL_2_30_30.txt"})
                                 std::filesystem::remove(d + p);
                             // With no file left to blame, the message must name the directory.
                             return d;
                         },
                         "no result files"}),
    [](const testing::TestParamInfo<BadDirectoryCase>& param) {
        return std::string(param.param.name);
    });

// Run 2 reports -14 against a stored -15. The table must still be printed, with the stored bound
// and both runs counted.
TEST(IclSummaryTest, PerRunBoundAboveTheStoredBestIsAWarningOnly) {
    ScratchDirectory scratch;
    writeStudy(scratch.path(), 2, 4, "-15", "1\t-15.0\n2\t-14.0\n");
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", scratch.path()});
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.err.find("run 2 has bound -14, above the stored best -15"))
        << run.err;
    // The leading newline ties the match to the start of a row, and the closing tab keeps -15 from
    // matching a longer number such as -15.5.
    EXPECT_NE(std::string::npos, run.out.find("\n2\t30\t30\t4\t2\t-15\t"));
}

// A study whose runs were all refused (a bound that cannot be a result,
// parameters past 1000 in magnitude) has a per-run file and no best files:
// it is left out, and said so, and the other studies are tabled.
TEST(IclSummaryTest, StudyWithoutAnyBestIsLeftOutWithAWarning) {
    ScratchDirectory scratch;
    writeStudy(scratch.path(), 2, 4, "-15", "1\t-15.0\n");
    // Its bound of -2.5 is higher than the other study's -15, so the row would stand out if a
    // per-run file alone were enough to table a study.
    writeText(scratch.path("modelICL_3_30_30.txt"), "1\t-2.5\n");
    const summarytest::SummaryRun run = runSummary(scratch, {"icl", scratch.path()});
    EXPECT_EQ(0, run.status) << run.err;
    // Equality on the whole stream also proves that the complete K = 2 study causes no warning.
    EXPECT_EQ("korvane-summary: warning: " + scratch.path("modelICL_3_30_30.txt") +
                  " has no best files beside it: none of its runs could be a best (its jobs said "
                  "why on standard error), so its study has no ICL and is left out\n",
              run.err);
    // Position 0 means that the header opens the output and the warning has not leaked into it.
    EXPECT_EQ(0u, run.out.find("K\t")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("\n2\t30\t30\t4\t1\t-15\t")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("\n3\t")) << run.out;
}

}  // namespace
