// korvane-summary fitted: the fitted model file of mode 2 from a best-model
// file, byte for byte what the README's old awk/sed recipe made, and
// accepted by mode 2 with the same samples and estimates.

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
using summarytest::shellQuote;
using summarytest::SummaryRun;
using summarytest::writeText;

// A sampson-monastery fit of K = 2 (18 vertices) as mode 0 wrote it.
const std::string ROUNDTRIP_MODEL = fixture("roundtrip/bestModel_2_30_30.txt");

// The values are written out here, so this test holds without a shell, unlike those that compare
// with the recipe. The lines are N, K, then alpha, excessTrustTheta, negDenTheta, negRecTheta and
// posRecTheta, with the digits as they stand in the model file.
TEST(FittedModelTest, SevenLinesWithTheValuesOfTheFile) {
    ScratchDirectory scratch;
    const SummaryRun run = runSummary(scratch, {"fitted", ROUNDTRIP_MODEL});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        "18\n2\n0.5144962237\t0.4855037763\n-2.1046222259\t-1.7868131726\n-3.7761569558\n"
        "1.4703480411\n2.2330766157\n",
        run.out);
    EXPECT_EQ("", run.err);
}

// The recipe the command replaces, run by the shell as the README gave it.
std::string recipeFile(const ScratchDirectory& scratch, const std::string& model,
                       const std::string& numOfClasses) {
    const std::string path = scratch.path("recipe.txt");
    const std::string command =
        "model=" + shellQuote(model) +
        "; { awk 'rows { n++ } /^tau:$/ { rows = 1 } END { print n }' \"$model\"; echo " +
        numOfClasses + "; sed -n '2p;4p;6p;9p;11p' \"$model\"; } > " + shellQuote(path);
    // ASSERT cannot be used in a function that returns a value, so a failing shell is recorded
    // here and the caller goes on with the path.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return path;
}

// The recipe needs K from its user, so each case gives it as text. The command gets only the model
// file and has to find K there.
struct RecipeCase {
    const char* name;
    std::string model;
    const char* numOfClasses;
};

TEST(FittedModelTest, TheSameBytesAsTheRecipe) {
    // The cases cover one, two and three classes. A last tau row without a line end must still be
    // counted, or N would be one too small; awk counts such a line as well.
    const RecipeCase cases[] = {
        {"sampson K = 2", ROUNDTRIP_MODEL, "2"},
        {"K = 3, last line without its end", fixture("members/bestModel_3_30_30.txt"), "3"},
        {"K = 1", fixture("icl/bestModel_1_30_30.txt"), "1"},
    };
    for (const RecipeCase& c : cases) {
        ScratchDirectory scratch;
        const SummaryRun run = runSummary(scratch, {"fitted", c.model});
        EXPECT_EQ(0, run.status) << c.name << ": " << run.err;
        EXPECT_EQ(readText(recipeFile(scratch, c.model, c.numOfClasses)), run.out) << c.name;
    }
}

// Runs mode 2 on the fitted file into directory and returns its status.
int bootstrap(const ScratchDirectory& scratch, const std::string& fitted,
              const std::string& directory) {
    std::filesystem::create_directories(directory);
    // Everything but the fitted file and the output directory is the same in each call, so results
    // can differ only through the fitted file. Output and errors go to one log, which the next
    // call overwrites, and the empty standard input keeps the program from waiting for a terminal.
    const std::string command = shellQuote(KORVANE_EXE) + " 2 1 3 " + shellQuote(fitted) + " " +
                                shellQuote(fixture("roundtrip/bootstrap.conf")) + " " +
                                shellQuote(directory) + " >" +
                                shellQuote(scratch.path("mode2.log")) + " 2>&1 </dev/null";
    // The value of system is a wait status, not an exit code, so it has to be unpacked. A program
    // ended by a signal gives -1, which cannot be taken for success.
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Mode 2 runs twice, once on the command's output and once on the recipe's file, each into its own
// directory, and the results are then compared. The first failing run ends the test, so the log
// shown is that of the run that failed.
TEST(FittedModelTest, ModeTwoAcceptsItAndEstimatesAsFromTheRecipe) {
    ScratchDirectory scratch;
    const SummaryRun run = runSummary(scratch, {"fitted", ROUNDTRIP_MODEL});
    ASSERT_EQ(0, run.status) << run.err;
    writeText(scratch.path("fitted.txt"), run.out);
    ASSERT_EQ(0, bootstrap(scratch, scratch.path("fitted.txt"), scratch.path("from-fitted")))
        << readText(scratch.path("mode2.log"));
    ASSERT_EQ(0, bootstrap(scratch, recipeFile(scratch, ROUNDTRIP_MODEL, "2"),
                           scratch.path("from-recipe")))
        << readText(scratch.path("mode2.log"));
    // Samples and estimates byte for byte (JobTimes.txt and the CPU seconds
    // of refits.tsv are times, not results).
    for (int s = 1; s <= 3; ++s) {
        // The numbers 1 to 3 match the arguments 1 and 3 that bootstrap passes to mode 2.
        const std::string index = std::to_string(s);
        for (const std::string& file :
             {"samples/Y_" + index + ".txt", "samples/Z_" + index + ".txt",
              "estimates/parameters" + index + ".txt"}) {
            const std::string fromFitted = readText(scratch.path("from-fitted/" + file));
            // Two empty texts would compare as equal, so the files must be shown to hold something
            // before the comparison means anything.
            EXPECT_FALSE(fromFitted.empty()) << file;
            EXPECT_EQ(readText(scratch.path("from-recipe/" + file)), fromFitted) << file;
        }
    }
    // The alpha and Theta files carry no sample number, so they are compared once, outside the
    // loop.
    EXPECT_EQ(readText(scratch.path("from-recipe/samples/alpha.txt")),
              readText(scratch.path("from-fitted/samples/alpha.txt")));
    EXPECT_EQ(readText(scratch.path("from-recipe/samples/Theta.txt")),
              readText(scratch.path("from-fitted/samples/Theta.txt")));
}

// The file name is part of a case because the command checks K against a name such as
// bestModel_3_30_30.txt. A name like m.txt says nothing of K, so there only the text counts.
struct BadModelCase {
    const char* name;
    std::string fileName;
    std::string text;
    std::string message;  // after the path
};

TEST(FittedModelTest, BadModelsGiveNoFile) {
    const std::string header =
        "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\t-2\nnegDenTheta:\n-3\nposDenTheta:\n"
        "negRecTheta:\n1\nposRecTheta:\n2\ntau:\n";
    const BadModelCase cases[] = {
        {"no tau rows", "m.txt", header, ": no tau rows after 'tau:', so no N"},
        {"a tau row cut short", "m.txt", header + "0.5\t0.5\n0.5\n",
         " line 14: tau row with 1 value, expected 2 (one per class)"},
        {"a fitted file given instead", "fitted.txt", "18\n2\n0.5\t0.5\n-1\t-2\n-3\n1\n2\n",
         " line 1: expected the label 'alpha:', found '18' (a fitted model file for mode 2 "
         "begins with N; a best-model file of modes 0 and 1 with 'alpha:')"},
        {"a name of another K", "bestModel_3_30_30.txt", header + "1\t0\n",
         ": 2 class proportions, but the file name says K = 3"},
    };
    for (const BadModelCase& c : cases) {
        ScratchDirectory scratch;
        const std::string path = scratch.path(c.fileName);
        writeText(path, c.text);
        const SummaryRun run = runSummary(scratch, {"fitted", path});
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_EQ("", run.out) << c.name;
        // The path and the message make up the whole of standard error, and standard output is
        // empty, so a shell redirection of a failed command leaves no half-written fitted file.
        EXPECT_EQ("korvane-summary: " + path + c.message + "\n", run.err) << c.name;
    }
    ScratchDirectory scratch;
    const SummaryRun missing = runSummary(scratch, {"fitted", scratch.path("none.txt")});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("korvane-summary: " + scratch.path("none.txt") + ": no such file\n", missing.err);
}

// A bad command line ends with status 2 and the usage text, whereas bad data in the tests above
// ends with status 1. Scripts can tell the two apart.
TEST(FittedModelTest, BadCommandLinesOfTheNewCommands) {
    ScratchDirectory scratch;
    // The lines cover a missing path, one path too many, an option without its value, an option
    // given twice and options that belong to other commands. With --vertices the file is taken as
    // the option's value, so no directory is left.
    const std::vector<std::vector<std::string>> lines = {
        {"fitted"},
        {"fitted", ROUNDTRIP_MODEL, ROUNDTRIP_MODEL},
        {"fitted", "--svg", "x.svg", ROUNDTRIP_MODEL},
        {"params"},
        {"params", "--suffix"},
        {"params", "--svg", "x.svg", fixture("icl")},
        {"members"},
        {"members", fixture("icl"), fixture("members")},
        {"members", "--suffix"},
        {"members", "--suffix", "", fixture("icl")},
        {"members", "--vertices", fixture("members/net.vertices.tsv")},
        {"members", "--suffix", "1_30_30", "--suffix", "2_30_30", fixture("icl")},
        {"members", "--order-by-trust", fixture("members")},
    };
    for (const std::vector<std::string>& line : lines) {
        const SummaryRun run = runSummary(scratch, line);
        std::string shown;
        for (const std::string& arg : line) shown += " " + arg;
        EXPECT_EQ(2, run.status) << shown;
        EXPECT_EQ("", run.out) << shown;
        // Only the usage line is looked for, so the wording of the error itself can change without
        // breaking this test.
        EXPECT_NE(std::string::npos, run.err.find("usage: korvane-summary")) << shown;
    }
}

}  // namespace
