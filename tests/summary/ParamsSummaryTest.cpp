// korvane-summary params: the parameters of every best model of a directory
// as one long table, named as the rows of the bootstrap table.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::SummaryRun;
using summarytest::writeText;

// The icl fixture: K = 1, 2, 3, sorted by K; values as the files write them.
const char* const ICL_FIXTURE_TABLE =
    "suffix\tK\tparameter\tvalue\n"
    "1_30_30\t1\talpha[0]\t1.0000000000\n"
    "1_30_30\t1\texcessTrustTheta[0]\t-1.0000000000\n"
    "1_30_30\t1\tnegDenTheta\t-3.0000000000\n"
    "1_30_30\t1\tnegRecTheta\t1.5000000000\n"
    "1_30_30\t1\tposRecTheta\t2.0000000000\n"
    "1_30_30\t1\tlowerBound\t-20\n"
    "2_30_30\t2\talpha[0]\t0.5000000000\n"
    "2_30_30\t2\talpha[1]\t0.5000000000\n"
    "2_30_30\t2\texcessTrustTheta[0]\t-1.0000000000\n"
    "2_30_30\t2\texcessTrustTheta[1]\t-1.5000000000\n"
    "2_30_30\t2\tnegDenTheta\t-3.0000000000\n"
    "2_30_30\t2\tnegRecTheta\t1.5000000000\n"
    "2_30_30\t2\tposRecTheta\t2.0000000000\n"
    "2_30_30\t2\tlowerBound\t-15\n"
    "3_30_30\t3\talpha[0]\t0.3333333333\n"
    "3_30_30\t3\talpha[1]\t0.3333333333\n"
    "3_30_30\t3\talpha[2]\t0.3333333333\n"
    "3_30_30\t3\texcessTrustTheta[0]\t-1.0000000000\n"
    "3_30_30\t3\texcessTrustTheta[1]\t-1.5000000000\n"
    "3_30_30\t3\texcessTrustTheta[2]\t-2.0000000000\n"
    "3_30_30\t3\tnegDenTheta\t-3.0000000000\n"
    "3_30_30\t3\tnegRecTheta\t1.5000000000\n"
    "3_30_30\t3\tposRecTheta\t2.0000000000\n"
    "3_30_30\t3\tlowerBound\t-14\n";

TEST(ParamsSummaryTest, EveryStudyOfTheDirectory) {
    ScratchDirectory scratch;
    // Without --suffix the rows of the three studies are printed together. The note about the
    // default study goes to standard error and leaves the status at 0, so the table itself can be
    // piped on unchanged.
    const SummaryRun run = runSummary(scratch, {"params", fixture("icl")});
    EXPECT_EQ(0, run.status) << run.err;
    // The default is not the study with the highest lowerBound: K = 3 has -14 against -15 for K =
    // 2, but the ICL also charges for the number of classes, and K = 2 comes out ahead.
    EXPECT_EQ(ICL_FIXTURE_TABLE, run.out);
    // The study that members and blocks take is named, not kept alone.
    EXPECT_EQ("korvane-summary: the rows of all 3 studies of " + fixture("icl") +
                  "; the default study, which members and blocks take, is 2_30_30: the highest "
                  "ICL of the 3 studies in " +
                  fixture("icl") + " (--suffix 2_30_30 prints its rows alone)\n",
              run.err);
}

// --suffix keeps one study's rows, the rows the whole table gives it; a
// suffix the directory has no best model of is an input error naming the
// studies there.
TEST(ParamsSummaryTest, SuffixPicksOneStudy) {
    ScratchDirectory scratch;
    const SummaryRun run = runSummary(scratch, {"params", "--suffix", "2_30_30", fixture("icl")});
    EXPECT_EQ(0, run.status) << run.err;
    // The header is added by hand because the filter below drops it: it begins with the word
    // suffix, not with 2_30_30.
    std::string expected = "suffix\tK\tparameter\tvalue\n";
    std::istringstream all(ICL_FIXTURE_TABLE);
    // A match at position 0 keeps only lines that begin with the suffix, and the tab makes it the
    // whole first field, so 2_30_300 would not pass. getline removes the line end, which is put
    // back. Eight rows remain: two alpha, two excessTrustTheta and four single values.
    for (std::string line; std::getline(all, line);)
        if (line.rfind("2_30_30\t", 0) == 0) expected += line + "\n";
    EXPECT_EQ(expected, run.out);

    // A well-formed suffix that matches no study is an input error, status 1, with no header
    // printed. Only part of the message is looked for, from the missing file name to the list of
    // suffixes.
    const SummaryRun missing =
        runSummary(scratch, {"params", "--suffix", "4_30_30", fixture("icl")});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("", missing.out);
    EXPECT_NE(std::string::npos,
              missing.err.find(": no bestModel_4_30_30.txt; the suffixes there are 1_30_30, "
                               "2_30_30 and 3_30_30"))
        << missing.err;
    // An empty suffix is refused as a usage error, status 2, unlike a suffix that is merely absent
    // from the directory.
    const SummaryRun empty = runSummary(scratch, {"params", "--suffix", "", fixture("icl")});
    EXPECT_EQ(2, empty.status);
}

// With K = 3 the study has ten rows: three alpha, three excessTrustTheta, then negDenTheta,
// negRecTheta, posRecTheta and lowerBound. Only the per-class parameters carry an index in
// brackets.
TEST(ParamsSummaryTest, OneStudy) {
    ScratchDirectory scratch;
    const SummaryRun run = runSummary(scratch, {"params", fixture("members")});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        "suffix\tK\tparameter\tvalue\n"
        "3_30_30\t3\talpha[0]\t0.4000000000\n"
        "3_30_30\t3\talpha[1]\t0.4000000000\n"
        "3_30_30\t3\talpha[2]\t0.2000000000\n"
        "3_30_30\t3\texcessTrustTheta[0]\t-1.2500000000\n"
        "3_30_30\t3\texcessTrustTheta[1]\t0.5000000000\n"
        "3_30_30\t3\texcessTrustTheta[2]\t-2.0000000000\n"
        "3_30_30\t3\tnegDenTheta\t-3.0000000000\n"
        "3_30_30\t3\tnegRecTheta\t1.5000000000\n"
        "3_30_30\t3\tposRecTheta\t2.0000000000\n"
        "3_30_30\t3\tlowerBound\t-20.5000000000\n",
        run.out);
}

// A copy of the members fixture's model in a scratch directory, with the
// best-bound file given.
void writeStudy(const ScratchDirectory& scratch, const char* bound) {
    // The copy keeps the 3 in its name because the model has three class proportions, and params
    // refuses a model whose K differs from that of its file name.
    writeText(scratch.path("bestModel_3_30_30.txt"),
              readText(fixture("members/bestModel_3_30_30.txt")));
    // A null bound leaves the file out altogether, which is not the same as writing an empty one.
    if (bound != nullptr) writeText(scratch.path("bestICL_3_30_30.txt"), bound);
}

TEST(ParamsSummaryTest, AMissingBestBoundIsNA) {
    ScratchDirectory scratch;
    writeStudy(scratch, nullptr);
    const SummaryRun run = runSummary(scratch, {"params", scratch.path()});
    EXPECT_EQ(0, run.status) << run.err;
    // A missing bound costs only its own value: the row stays, with NA in it, and the status stays
    // 0. A bound file that exists but cannot be read as one number stops the table instead, as
    // BadFilesStopTheTable shows.
    EXPECT_NE(std::string::npos, run.out.find("3_30_30\t3\tlowerBound\tNA\n")) << run.out;
    EXPECT_EQ("korvane-summary: warning: " + scratch.path("bestICL_3_30_30.txt") +
                  ": no such file; the lowerBound of study 3_30_30 is NA\n",
              run.err);
}

// An empty model stands for the fixture's, which has K = 3; saved under a name that says K = 2, it
// makes the mismatch case without a model text of its own.
struct BadStudyCase {
    const char* name;
    const char* bound;     // the best-bound file, nullptr: none
    std::string model;     // empty: the members fixture's
    std::string fileName;  // of the model
    std::string message;   // after the directory and "/"
};

TEST(ParamsSummaryTest, BadFilesStopTheTable) {
    // The first two cases damage the bound file and the others the model or its name. A number
    // with text after it, as in -12x, is refused rather than read as -12. Messages give a line
    // where one is at fault and only the file where its content as a whole is.
    const BadStudyCase cases[] = {
        {"a bound that is no number", "-12x", "", "bestModel_3_30_30.txt",
         "bestICL_3_30_30.txt line 1: '-12x' is not a finite number"},
        {"two bounds", "-12\n-13\n", "", "bestModel_3_30_30.txt",
         "bestICL_3_30_30.txt: expected one number (the best lower bound), found 2"},
        {"a model of another K than its name", "-12", "", "bestModel_2_30_30.txt",
         "bestModel_2_30_30.txt: 3 class proportions, but the file name says K = 2"},
        {"a malformed model", "-12", "alpha:\n1\nexcessTrustTheta:\n", "bestModel_1_30_30.txt",
         "bestModel_1_30_30.txt line 3: the file ends where the values of 'excessTrustTheta:' "
         "should be"},
        {"a model without tau rows", "-12",
         "alpha:\n1\nexcessTrustTheta:\n-1\nnegDenTheta:\n-3\nposDenTheta:\nnegRecTheta:\n1\n"
         "posRecTheta:\n2\ntau:\n",
         "bestModel_1_30_30.txt", "bestModel_1_30_30.txt: no tau rows after 'tau:'"},
    };
    for (const BadStudyCase& c : cases) {
        // A new directory for each case, since params reads every best model it finds: a model
        // left by an earlier case would add its own rows or its own error.
        ScratchDirectory scratch;
        const std::string model =
            c.model.empty() ? readText(fixture("members/bestModel_3_30_30.txt")) : c.model;
        writeText(scratch.path(c.fileName), model);
        // Cuts the suffix out of the model's name: "bestModel_" is 10 characters and ".txt" is 4,
        // so the 21 characters of bestModel_3_30_30.txt leave 21 - 14 = 7 from position 10, which
        // is 3_30_30.
        const std::string suffix = c.fileName.substr(10, c.fileName.size() - 14);
        // The bound must carry the model's suffix; otherwise the warning about a missing bound
        // could join the error, and standard error is compared whole.
        writeText(scratch.path("bestICL_" + suffix + ".txt"), c.bound);
        const SummaryRun run = runSummary(scratch, {"params", scratch.path()});
        EXPECT_EQ(1, run.status) << c.name;
        // Not even the header may appear, so a failed run cannot be mistaken for a table without
        // rows.
        EXPECT_EQ("", run.out) << c.name;
        EXPECT_EQ("korvane-summary: " + scratch.path() + "/" + c.message + "\n", run.err) << c.name;
    }
}

TEST(ParamsSummaryTest, ADirectoryWithoutBestModels) {
    ScratchDirectory scratch;
    // A directory that exists but has no best model is an error, not an empty table, and the
    // message is the one members gives.
    const SummaryRun run = runSummary(scratch, {"params", fixture("boot-a")});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("korvane-summary: " + fixture("boot-a") +
                  ": no best-model file (bestModel_K_I_E.txt) in this directory; modes 0 and 1 "
                  "write them\n",
              run.err);
}

}  // namespace
