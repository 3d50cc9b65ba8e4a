/*
 * Runs the bootstrap summary command on small sets of estimate files and checks its exit status,
 * its table on standard output and its messages on standard error. A test takes fixtures or writes
 * files into a ScratchDirectory, then hands the argument list to runSummary, which returns those
 * three results. An estimate file has six lines: the lower bound and the ICL, alpha with one value
 * per class, excessTrustTheta with as many, then negDenTheta, negRecTheta and posRecTheta. The
 * sample number stands in the file name and decides what is a duplicate across directories. Input
 * that can be worked around gives status 0 and a message, while refused input gives status 1.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::fixture;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::writeText;

// Samples 1 and 2 in boot-a, 2 (the same file again) and 3 in boot-b; the
// generating model in fitted.txt is alpha (0.45, 0.55), excess trust
// (-1.5, 2.5), -3.5, 1.5, 2. By hand, for three values x1 <= x2 <= x3:
// se = sqrt(sum (x - mean)^2 / 2), p2.5 = x1 + 0.05 (x2 - x1),
// p97.5 = x2 + 0.95 (x3 - x2).
//   alpha[0]            0.4 0.5 0.6   mean 0.5  se 0.1        0.405   0.595   bias  0.05
//   alpha[1]            0.6 0.5 0.4   mean 0.5  se 0.1        0.405   0.595   bias -0.05
//   excessTrustTheta[0] -1 -2 -3      mean -2   se 1          -2.95   -1.05   bias -0.5
//   excessTrustTheta[1] 1 1 4         mean 2    se sqrt 3     1       3.85    bias -0.5
//   negDenTheta         -3.5 x 3      mean -3.5 se 0          -3.5    -3.5    bias 0
//   negRecTheta         1 2 6         mean 3    se sqrt 7     1.05    5.8     bias 1.5
//   posRecTheta         2 x 3         mean 2    se 0          2       2       bias 0
//   lowerBound          -100 -110 -120  mean -110 se 10       -119.5  -100.5
//   ICL                 -110 -120 -130  mean -120 se 10       -129.5  -110.5
const char* const FIXTURE_TABLE =
    "parameter\tn\tmean\tse\tp2.5\tp97.5\tgenerating\tbias\n"
    "alpha[0]\t3\t0.5\t0.1\t0.405\t0.595\t0.45\t0.05\n"
    "alpha[1]\t3\t0.5\t0.1\t0.405\t0.595\t0.55\t-0.05\n"
    "excessTrustTheta[0]\t3\t-2\t1\t-2.95\t-1.05\t-1.5\t-0.5\n"
    "excessTrustTheta[1]\t3\t2\t1.732050808\t1\t3.85\t2.5\t-0.5\n"
    "negDenTheta\t3\t-3.5\t0\t-3.5\t-3.5\t-3.5\t0\n"
    "negRecTheta\t3\t3\t2.645751311\t1.05\t5.8\t1.5\t1.5\n"
    "posRecTheta\t3\t2\t0\t2\t2\t2\t0\n"
    "lowerBound\t3\t-110\t10\t-119.5\t-100.5\tNA\tNA\n"
    "ICL\t3\t-120\t10\t-129.5\t-110.5\tNA\tNA\n";

// Compares both streams in full, so a change in row order, number format or message wording fails
// here even when the statistics stay right.
TEST(BootstrapSummaryTest, FixtureTableIsTheHandComputedOne) {
    ScratchDirectory scratch;
    // boot-a comes first on purpose: the directory given first supplies the shared sample 2, and
    // the message below names them in that order.
    const summarytest::SummaryRun run = runSummary(
        scratch,
        {"bootstrap", "--fitted", fixture("fitted.txt"), fixture("boot-a"), fixture("boot-b")});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(FIXTURE_TABLE, run.out);
    // The duplicate is reported once and counted once (n = 3 above).
    EXPECT_EQ("korvane-summary: sample 2 of " + fixture("boot-b") + " is also in " +
                  fixture("boot-a") + " (same values); counted once, from " + fixture("boot-a") +
                  "\n",
              run.err);
}

// Without --fitted the header ends at p97.5, and so do the rows. Finding the text at position 0
// also proves that nothing is printed before the header.
TEST(BootstrapSummaryTest, WithoutFittedModelThereAreNoBiasColumns) {
    ScratchDirectory scratch;
    // boot-a alone holds samples 1 and 2, so alpha[0] has the values 0.4 and 0.5: mean 0.45 and
    // p97.5 = 0.4 + 0.975 * 0.1 = 0.4975.
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", fixture("boot-a")});
    EXPECT_EQ(0, run.status) << run.err;
    // Two samples: se of (0.4, 0.5) is sqrt(0.005); p2.5 = 0.4 + 0.025 * 0.1.
    EXPECT_EQ(0u, run.out.find("parameter\tn\tmean\tse\tp2.5\tp97.5\nalpha[0]\t2\t0.45\t0."
                               "07071067812\t0.4025\t0.4975\n"))
        << run.out;
    EXPECT_EQ("", run.err);
}

// A sample number found in two directories counts once even when the values disagree. The first
// directory on the command line wins, and the message lists the samples that differ.
TEST(BootstrapSummaryTest, ConflictingDuplicateKeepsTheFirstDirectorysValues) {
    ScratchDirectory scratch;
    const std::string first = scratch.path("first"), second = scratch.path("second");
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(second);
    // Samples 4 to 7 go into both directories. They are consecutive so that the message has to
    // fold them into the range 4-7.
    for (unsigned s = 4; s <= 7; ++s) {
        writeText(first + "/parameters" + std::to_string(s) + ".txt", "-1\t-2\n1\n0.5\n-3\n1\n2\n");
        // Sample 6 was refitted differently in the second directory.
        writeText(second + "/parameters" + std::to_string(s) + ".txt",
                  s == 6 ? "-9\t-9\n1\n9\n-9\n9\n9\n" : "-1\t-2\n1\n0.5\n-3\n1\n2\n");
    }
    // Sample 9 exists in the second directory alone. It must be counted but not reported, which
    // shows that the second directory is still read and not dropped as a whole.
    writeText(second + "/parameters9.txt", "-1\t-2\n1\n0.5\n-3\n1\n2\n");
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", first, second});
    // Differing values are a message and not a failure, so the status stays 0.
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("korvane-summary: samples 4-7 of " + second + " are also in " + first +
                  " (different values for 6); counted once, from " + first + "\n",
              run.err);
    // Five samples, all with 0.5: the 9 of the second directory is not used.
    EXPECT_NE(std::string::npos, run.out.find("\nexcessTrustTheta[0]\t5\t0.5\t0\t"));
}

// A directory repeated under another spelling is recognized as the same one. It gets its own
// message in place of a list of duplicate samples, as the exact comparison of standard error
// shows.
TEST(BootstrapSummaryTest, DirectoryGivenTwiceIsReadOnce) {
    ScratchDirectory scratch;
    writeText(scratch.path("parameters1.txt"), "-1\t-2\n1\n1\n-3\n1\n2\n");
    writeText(scratch.path("parameters2.txt"), "-1\t-2\n1\n3\n-3\n1\n2\n");
    // The added /./ makes the two arguments differ as text while they lead to the same directory,
    // so comparing the strings alone would not be enough to pass.
    const std::string again = scratch.path() + "/./";
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", scratch.path(), again});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("korvane-summary: " + again + " is given more than once; read once\n", run.err);
    // The values are 1 and 3, hence n = 2 and mean 2. Reading the files twice without removing
    // duplicates would give n = 4 with the same mean, so n is the telling column.
    EXPECT_NE(std::string::npos, run.out.find("\nexcessTrustTheta[0]\t2\t2\t"));
}

// A nan takes its sample out of the row it stands in, and the other rows keep that sample. Hence n
// may differ from row to row of one table.
TEST(BootstrapSummaryTest, NonFiniteValuesAreLeftOutOfTheirRowOnly) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("est");
    std::filesystem::create_directory(directory);
    writeText(directory + "/parameters1.txt", "-1\t-2\n1\n1\n-3\n1\n2\n");
    writeText(directory + "/parameters2.txt", "-1\t-2\n1\nnan\n-3\n3\n2\n");
    writeText(directory + "/parameters3.txt", "-1\t-2\n1\n3\n-3\n5\n2\n");
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", directory});
    EXPECT_EQ(0, run.status) << run.err;
    // The values left are 1 and 3: n = 2, mean 2, standard error sqrt((1 + 1) / 1) = 1.414213562.
    EXPECT_NE(std::string::npos, run.out.find("\nexcessTrustTheta[0]\t2\t2\t1.414213562\t"));
    // Here 1, 3 and 5 are all kept: n = 3, mean 3, standard error sqrt((4 + 0 + 4) / 2) = 2.
    EXPECT_NE(std::string::npos, run.out.find("\nnegRecTheta\t3\t3\t2\t"));
    // The omission is announced under the row's name with the number of values left out, so a
    // smaller n can be explained.
    EXPECT_NE(std::string::npos, run.err.find("excessTrustTheta[0]: 1 refits"));
}

// Estimate files that a kill or a full disk cut while they were written in
// place (earlier builds) are skipped, each named with its line, and the table
// is that of the whole ones; a sample cut in one directory is taken from
// another that has it whole. Without any whole file there is no table.
TEST(BootstrapSummaryTest, CutEstimateFilesAreSkippedWithTheirLine) {
    ScratchDirectory scratch;
    // Two complete estimates with two classes each. They differ in the bound, the ICL, alpha and
    // excessTrustTheta, so losing or swapping in a wrong sample changes the table.
    const std::string whole = "-1\t-2\n0.4\t0.6\n1\t2\n-3\n1\n2\n";
    const std::string other = "-2\t-3\n0.6\t0.4\n3\t2\n-3\n1\n2\n";
    for (const char* directory : {"whole", "est", "more"})
        std::filesystem::create_directory(scratch.path(directory));
    writeText(scratch.path("whole/parameters1.txt"), whole);
    writeText(scratch.path("whole/parameters2.txt"), other);
    // The reference table comes from the same command run on the two whole files, not from hand
    // computed text. The later run must reproduce it exactly, so this one has to succeed first,
    // hence the ASSERT.
    const summarytest::SummaryRun expected =
        runSummary(scratch, {"bootstrap", scratch.path("whole")});
    ASSERT_EQ(0, expected.status) << expected.err;

    const struct {
        const char* file;
        std::string text;
        const char* warning;  // after the path
    } cut[] = {
        {"parameters3.txt", "", " line 1: skipped: empty file"},
        // Cut inside the last number: 2.5 reads as 2.
        {"parameters4.txt", "-1\t-2\n0.3\t0.7\n1\t2\n-3\n1\n2",
         " line 6: skipped: the last line has no line end"},
        {"parameters5.txt", "-1\t-", " line 1: skipped: the last line has no line end"},
        {"parameters6.txt", "-1\t-2\n0.3\t0.7\n1\t2\n",
         " line 4: skipped: the file ends before line 4 of the 6 lines"},
        // Sample 2 cut here, whole in the next directory.
        {"parameters2.txt", "-2\t-3\n0.6\t0.", " line 2: skipped: the last line has no line end"},
    };
    // In est only sample 1 is whole. Sample 2 is cut here and comes from the directory more, so
    // the two together hold the same two estimates as the reference directory.
    writeText(scratch.path("est/parameters1.txt"), whole);
    for (const auto& c : cut) writeText(scratch.path(std::string("est/") + c.file), c.text);
    // What a newer build leaves when killed while it writes: no estimate.
    writeText(scratch.path("est/parameters8.txt.tmp.4242"), "-1\t-2\n0.3");
    writeText(scratch.path("more/parameters2.txt"), other);
    const summarytest::SummaryRun run =
        runSummary(scratch, {"bootstrap", scratch.path("est"), scratch.path("more")});
    EXPECT_EQ(0, run.status) << run.err;
    // Equal output means that no number from a cut file, not even from its complete leading lines,
    // reached a row.
    EXPECT_EQ(expected.out, run.out);
    for (const auto& c : cut)
        EXPECT_NE(std::string::npos,
                  run.err.find("korvane-summary: warning: " +
                               scratch.path(std::string("est/") + c.file) + c.warning))
            << run.err;
    // A cut sample is no duplicate of the whole one.
    EXPECT_EQ(std::string::npos, run.err.find("also in")) << run.err;
    // The temporary name does not have the form parameters<s>.txt, so the file is passed over
    // silently: it gives neither a value nor a warning.
    EXPECT_EQ(std::string::npos, run.err.find("parameters8")) << run.err;

    // Damage that no cut leaves still stops the command.
    writeText(scratch.path("est/parameters7.txt"), "-1\t-2\n0.3\t0.7\nx\n");
    const summarytest::SummaryRun damaged = runSummary(scratch, {"bootstrap", scratch.path("est")});
    EXPECT_EQ(1, damaged.status);
    EXPECT_NE(std::string::npos, damaged.err.find(scratch.path("est/parameters7.txt") +
                                                  " line 3: 'x' is not a number"))
        << damaged.err;

    std::filesystem::create_directory(scratch.path("none"));
    writeText(scratch.path("none/parameters1.txt"), "");
    writeText(scratch.path("none/parameters2.txt"), "-1\t-2\n");
    const summarytest::SummaryRun none = runSummary(scratch, {"bootstrap", scratch.path("none")});
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("", none.out);
    EXPECT_NE(std::string::npos,
              none.err.find("korvane-summary: no estimate to summarize: all 2 parameters<s>.txt "
                            "files were skipped\n"))
        << none.err;
}

// With n = 1 the divisor n - 1 is 0, so the standard error is printed as NA and not as 0 or nan.
// Both percentiles fall back to the single value. The file name also shows that 0 is a valid
// sample number.
TEST(BootstrapSummaryTest, SingleSampleHasNoStandardError) {
    ScratchDirectory scratch;
    writeText(scratch.path("parameters0.txt"), "-1\t-2\n1\n1\n-3\n1\n2\n");
    const summarytest::SummaryRun run = runSummary(scratch, {"bootstrap", scratch.path()});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("\nalpha[0]\t1\t1\tNA\t1\t1\n")) << run.out;
}

// One refused input: the files to add, the command line, and the two pieces of text that standard
// error must contain.
struct BadBootstrapCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters and
    // digits without spaces.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, content
    std::vector<std::string> args;                           // after "bootstrap"; "@" = scratch
    const char* namedFile;                                   // relative to the scratch directory
    const char* messagePart;
};

// Needs no members of its own: every test creates its own scratch directory, so no case sees the
// files of another.
class BootstrapBadInputTest : public testing::TestWithParam<BadBootstrapCase> {};

// Refusal means status 1, empty standard output and a message with both the place and the reason.
// The two parts are searched separately, so the wording between them is free to change.
TEST_P(BootstrapBadInputTest, FailsNamingTheFileAndPrintsNoTable) {
    const BadBootstrapCase& c = GetParam();
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.path("est"));
    // A valid estimate with two classes is present in every case. The failure thus comes from what
    // the case adds or leaves out and not from an empty est directory.
    writeText(scratch.path("est/parameters1.txt"), "-1\t-2\n0.5\t0.5\n1\t2\n-3\n1\n2\n");
    for (const auto& file : c.files) {
        // Some cases place files in directories that do not exist yet, such as boot/estimates, and
        // writing there needs the whole chain of parents.
        std::filesystem::create_directories(
            std::filesystem::path(scratch.path(file.first)).parent_path());
        writeText(scratch.path(file.first), file.second);
    }
    std::vector<std::string> args = {"bootstrap"};
    // Turns "@est" into the path of est in the scratch directory and passes other arguments, such
    // as --fitted, unchanged. The path is known only at run time, so the table of cases cannot
    // hold it.
    for (const std::string& arg : c.args)
        args.push_back(arg[0] == '@' ? scratch.path(arg.substr(1)) : arg);
    const summarytest::SummaryRun run = runSummary(scratch, args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find(scratch.path(c.namedFile))) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.messagePart)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootstrapBadInputTest,
    testing::Values(
        BadBootstrapCase{"MissingFittedModel",
                         {},
                         {"--fitted", "@fitted.txt", "@est"},
                         "fitted.txt",
                         "no such file"},
        BadBootstrapCase{"FittedModelWithOtherK",
                         {{"fitted.txt", "18\n3\n0.3\t0.3\t0.4\n1\t2\t3\n-3\n1\n2\n"}},
                         {"--fitted", "@fitted.txt", "@est"},
                         "fitted.txt",
                         "3 classes"},
        BadBootstrapCase{"FittedModelHeaderDisagrees",
                         {{"fitted.txt", "18\n3\n0.5\t0.5\n1\t2\n-3\n1\n2\n"}},
                         {"--fitted", "@fitted.txt", "@est"},
                         "fitted.txt line 3",
                         "K = 3"},
        BadBootstrapCase{"FittedModelTruncated",
                         {{"fitted.txt", "18\n2\n0.5\t0.5\n1\t2\n"}},
                         {"--fitted", "@fitted.txt", "@est"},
                         "fitted.txt",
                         "expected 7 lines"},
        BadBootstrapCase{"TextInAParameterLine",
                         {{"est/parameters2.txt", "-1\t-2\n0.5\t0.5\n1\t2\n-3\nnone\n2\n"}},
                         {"@est"},
                         "est/parameters2.txt line 5",
                         "'none' is not a number"},
        BadBootstrapCase{"OnlyTheBoundOnLineOne",
                         {{"est/parameters2.txt", "-1\n0.5\t0.5\n1\t2\n-3\n1\n2\n"}},
                         {"@est"},
                         "est/parameters2.txt line 1",
                         "the lower bound and the ICL"},
        BadBootstrapCase{"ThetaLineShorterThanAlpha",
                         {{"est/parameters2.txt", "-1\t-2\n0.5\t0.5\n1\n-3\n1\n2\n"}},
                         {"@est"},
                         "est/parameters2.txt line 3",
                         "1 excess-trust parameters"},
        BadBootstrapCase{"ClassCountsDifferAcrossFiles",
                         {{"other/parameters2.txt", "-1\t-2\n1\n1\n-3\n1\n2\n"}},
                         {"@est", "@other"},
                         "other/parameters2.txt",
                         "1 classes"},
        BadBootstrapCase{"BootstrapDirectoryInsteadOfEstimates",
                         {{"boot/estimates/parameters1.txt", "-1\t-2\n1\n1\n-3\n1\n2\n"}},
                         {"@boot"},
                         "boot",
                         "did you mean"},
        BadBootstrapCase{
            "MissingDirectory", {}, {"@est", "@nowhere"}, "nowhere", "cannot read the directory"}),
    [](const testing::TestParamInfo<BadBootstrapCase>& param) {
        // Without this function the tests would be numbered, and a failure would not tell which
        // input was accepted.
        return std::string(param.param.name);
    });

}  // namespace
