// The command line of korvane, end to end: a command line that cannot be used
// ends with status 2 and one line on standard error naming the mode, the
// missing arguments or the argument at fault, before anything is read or
// written; -h and --help print the help with status 0. With too few
// arguments, the first that is missing or does not fit its place is named.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

using test_files::readFile;

// The refusal rows compare this with standard output as a whole, so one changed character, or a
// lost final line end, fails every row marked USAGE. The reason for the refusal is not part of it:
// that goes to standard error and is checked apart.
const char* const kUsage =
    "Please enter another first parameter!!!\n"
    "0: Run the EM method to estimate parameters WITHOUT convergence details\n"
    "1: Run the EM method to estimate parameters WITH convergence details\n"
    "2: Run the bootstrap method to estimate standard errors\n"
    "3: Run the EM method over the distinct received-sign sums, every run to convergence\n";

// The upper end follows from the parameter count: 2147483644 + 3 = 2147483647, the largest signed
// 32-bit value, so one class more would overflow it. The rows with a bad class count append this
// text after the quoted argument.
const char* const kClassRange =
    "expected a whole number from 1 to 2147483644 (the model counts its K + 3 parameters in a "
    "signed 32-bit integer)";

// What standard output holds.
enum Shown { NOTHING, USAGE, HELP };

// The rows fill these fields by position, so a new or moved field means changing every row.
// Status, standard output and standard error are checked independently, and an empty error demands
// that standard error be empty.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    Shown shown;
    std::string error;  // all of standard error, without the "korvane: " and the line end
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Failure messages then show the row's name instead of a dump of its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

// A complete mode 0 command line in which only the numbers vary. Messages count the mode as
// argument 1, so classes is argument 4, from is argument 5 and to is argument 6.
std::vector<std::string> estimate(const char* classes, const char* from, const char* to) {
    return {"0", "conf.txt", "out", classes, from, to};
}

// In mode 2 the range comes first, which makes from argument 2 and to argument 3. The fixture's
// SetUp does not write fitted.txt, and the rows built here still expect the complaint about the
// range.
std::vector<std::string> bootstrap(const char* from, const char* to) {
    return {"2", from, to, "fitted.txt", "conf.txt", "out"};
}

// Rows with too few arguments depend on what the fixture puts in the work directory: out is a
// directory and conf.txt a file. In BootstrapFittedModelForgotten, for example, 1 and 10 fit FROM
// and TO, conf.txt passes as FITTED because it is a file, and only then does out, a directory in
// the place of CONF, get named as argument 5. Range rows count TO - FROM + 1 runs: 0 to 4294967295
// gives 4294967296, one more than 32 bits hold, while FROM 5 with TO 4 gives 0 and is merely
// empty.
std::vector<CommandLineCase> cases() {
    const std::string modes = ": expected 0, 1, 2 or 3 as the first argument";
    // Shared by the run numbers of estimation and the sample indices of the bootstrap, which have
    // the same limits; 4294967295 is the largest unsigned 32-bit value.
    const std::string runNumber = ": expected a whole number from 0 to 4294967295";
    return {
        {"NoArgument", {}, 2, USAGE, "no mode given" + modes},
        // Began with "Please enter another first parameter!!!" before.
        {"ShortHelp", {"-h"}, 0, HELP, ""},
        {"LongHelp", {"--help", "0"}, 0, HELP, ""},
        {"UnknownMode", {"4", "a", "b", "c", "d", "e"}, 2, USAGE, "unknown mode \"4\"" + modes},
        {"NegativeMode", {"-1", "a", "b", "c", "d", "e"}, 2, USAGE, "unknown mode \"-1\"" + modes},
        // Read as mode 0 before.
        {"LetterMode",
         {"x", "conf.txt", "out", "2", "1", "2"},
         2,
         USAGE,
         "unknown mode \"x\"" + modes},
        {"ModeWithTrailingText",
         {"0x", "conf.txt", "out", "2", "1", "2"},
         2,
         USAGE,
         "unknown mode \"0x\"" + modes},
        // Printed nothing with status 0 before.
        {"ModeAlone",
         {"1"},
         2,
         USAGE,
         "mode 1 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 0: CONF OUTDIR K "
         "FROM TO are missing"},
        {"EstimationWithoutTo",
         {"0", "conf.txt", "out", "2", "1"},
         2,
         USAGE,
         "mode 0 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 4: TO is missing"},
        {"GroupedEstimationWithoutTo",
         {"3", "conf.txt", "out", "2", "1"},
         2,
         USAGE,
         "mode 3 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 4: TO is missing"},
        // Counted from the front, the first argument that is missing or
        // does not fit is named; all three said "TO is missing" before.
        {"ConfigurationForgotten",
         {"3", "out", "2", "1", "10"},
         2,
         USAGE,
         "mode 3 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 4: the first "
         "that is missing or does not fit is CONF: argument 2, \"out\", is a directory, not a "
         "configuration file"},
        {"OutputDirectoryForgotten",
         {"0", "conf.txt", "2", "1", "10"},
         2,
         USAGE,
         "mode 0 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 4: the first "
         "that is missing or does not fit is OUTDIR: argument 3, \"2\", is a number, and no "
         "directory of that name exists"},
        {"FileWhereTheOutputDirectoryGoes",
         {"1", "conf.txt", "conf.txt", "2", "1"},
         2,
         USAGE,
         "mode 1 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 4: the first "
         "that is missing or does not fit is OUTDIR: argument 3, \"conf.txt\", is a file, not "
         "a directory"},
        {"ClassCountMisplaced",
         {"3", "conf.txt", "out", "x", "1"},
         2,
         USAGE,
         "mode 3 needs 5 arguments after the mode (CONF OUTDIR K FROM TO), found 4: the first "
         "that is missing or does not fit is K: argument 4, \"x\", is not a whole number from 1 "
         "to 2147483644"},
        {"BootstrapFittedModelForgotten",
         {"2", "1", "10", "conf.txt", "out"},
         2,
         USAGE,
         "mode 2 needs 5 arguments after the mode (FROM TO FITTED CONF OUTDIR), found 4: the "
         "first that is missing or does not fit is CONF: argument 5, \"out\", is a directory, "
         "not a configuration file"},
        {"BootstrapRangeHalfGiven",
         {"2", "1", "fitted.txt", "conf.txt", "out"},
         2,
         USAGE,
         "mode 2 needs 5 arguments after the mode (FROM TO FITTED CONF OUTDIR), found 4: the "
         "first that is missing or does not fit is TO: argument 3, \"fitted.txt\", is not a "
         "whole number from 0 to 4294967295"},
        {"BootstrapWithoutOutputDirectory",
         {"2", "1", "2", "fitted.txt", "conf.txt"},
         2,
         USAGE,
         "mode 2 needs 5 arguments after the mode (FROM TO FITTED CONF OUTDIR), found 4: OUTDIR is "
         "missing"},
        // Read as 3, as 0 and as 0 before.
        {"ClassCountWithTrailingText", estimate("3x", "1", "2"), 2, NOTHING,
         "argument 4 (number of classes K) is \"3x\": " + std::string(kClassRange)},
        {"ClassCountNotANumber", estimate("abc", "1", "2"), 2, NOTHING,
         "argument 4 (number of classes K) is \"abc\": " + std::string(kClassRange)},
        {"ClassCountEmpty", estimate("", "1", "2"), 2, NOTHING,
         "argument 4 (number of classes K) is \"\": " + std::string(kClassRange)},
        {"ClassCountZero", estimate("0", "1", "2"), 2, NOTHING,
         "argument 4 (number of classes K) is \"0\": " + std::string(kClassRange)},
        {"ClassCountWithSign", estimate("+2", "1", "2"), 2, NOTHING,
         "argument 4 (number of classes K) is \"+2\": " + std::string(kClassRange)},
        // Overflowed a signed integer in the model before (K + 3 parameters).
        {"ClassCountBeyondTheModel", estimate("2147483647", "1", "1"), 2, NOTHING,
         "argument 4 (number of classes K) is \"2147483647\": " + std::string(kClassRange)},
        // Wrapped to run 4294967291 before.
        {"NegativeRunNumber", estimate("2", "-5", "2"), 2, NOTHING,
         "argument 5 (first run number FROM) is \"-5\"" + runNumber},
        {"RunNumberBeyond32Bits", estimate("2", "1", "4294967296"), 2, NOTHING,
         "argument 6 (last run number TO) is \"4294967296\"" + runNumber},
        {"RunNumberBeyond64Bits", estimate("2", "1", "99999999999999999999999"), 2, NOTHING,
         "argument 6 (last run number TO) is \"99999999999999999999999\"" + runNumber},
        {"ReversedRunRange", estimate("2", "5", "1"), 2, NOTHING,
         "the run range is reversed: FROM (argument 5) is 5 and TO (argument 6) is 1; expected TO "
         "from 4 (an empty range) upward"},
        // Wrapped to 0 runs (an "empty range"), and to a negative run count.
        {"RunRangeOfTwoTo32Runs", estimate("2", "0", "4294967295"), 2, NOTHING,
         "the run range holds 4294967296 runs: FROM (argument 5) is 0 and TO (argument 6) is "
         "4294967295; at most 2147483647 runs fit in one invocation: split the range over several"},
        {"RunRangeBeyondIntMax", estimate("2", "1", "2147483648"), 2, NOTHING,
         "the run range holds 2147483648 runs: FROM (argument 5) is 1 and TO (argument 6) is "
         "2147483648; at most 2147483647 runs fit in one invocation: split the range over several"},
        {"NegativeSampleIndex", bootstrap("-1", "3"), 2, NOTHING,
         "argument 2 (first sample index FROM) is \"-1\"" + runNumber},
        {"SampleIndexWithDecimals", bootstrap("1", "3.0"), 2, NOTHING,
         "argument 3 (last sample index TO) is \"3.0\"" + runNumber},
        {"ReversedSampleRange", bootstrap("5", "1"), 2, NOTHING,
         "the sample range is reversed: FROM (argument 2) is 5 and TO (argument 3) is 1; expected "
         "TO from 4 (an empty range) upward"},
    };
}

// Holds no test parameter, so that the plain TEST_F below can use it as well as the table-driven
// test.
class CommandLineEndToEnd : public test_files::ScratchDirectory<::testing::Test> {
protected:
    CommandLineEndToEnd() : ScratchDirectory("korvane-command-line") {}
    void SetUp() override {
        // The base class goes first, since the steps after it create entries under work.
        ScratchDirectory::SetUp();
        // A fatal failure here makes GoogleTest skip the test body. mkdir also fails if out
        // already exists, so each test starts with a new, empty directory, which the emptiness
        // check at the end of the table-driven test needs.
        ASSERT_EQ(0, ::mkdir((work + "/out").c_str(), 0755));
        test_files::writeFile(work + "/conf.txt", "Model_Type\t1\n");
    }

    // Arguments such as conf.txt and out are relative and resolve because the program runs inside
    // work. Callers read its output from stdout.txt and stderr.txt in that same directory.
    e2e::ProgramResult korvane(const std::vector<std::string>& arguments) const {
        return e2e::runInDirectory(KORVANE_EXE, arguments, work);
    }
};

class CommandLineCaseEndToEnd : public CommandLineEndToEnd,
                                public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineCaseEndToEnd, RefusedOrHelpedBeforeAnyWork) {
    const CommandLineCase& c = GetParam();
    const e2e::ProgramResult result = korvane(c.arguments);
    // Fatal, and ahead of the status check, because an exit status means something only if the
    // program ended by exiting.
    ASSERT_TRUE(result.exited()) << result.describe();
    EXPECT_EQ(c.status, result.exitStatus);
    const std::string out = readFile(work + "/stdout.txt");
    // Help is checked by its key parts, so its wording can change freely around them; the other
    // outputs are compared whole.
    if (c.shown == HELP) {
        // A synopsis line per mode, with its arguments named in order.
        for (const char* synopsis :
             {"\n  korvane 0 CONF OUTDIR K FROM TO ", "\n  korvane 1 CONF OUTDIR K FROM TO ",
              "\n  korvane 2 FROM TO FITTED CONF OUTDIR ", "\n  korvane 3 CONF OUTDIR K FROM TO "})
            EXPECT_NE(std::string::npos, out.find(synopsis)) << synopsis << "\n" << out;
        for (const char* part : {"\nExample: ", "use mode 3", "korvane-study", "docs/: korvane.md"})
            EXPECT_NE(std::string::npos, out.find(part)) << part << "\n" << out;
        // The refusal text opens with this sentence, so finding it would mean that a request for
        // help was answered as a mistake.
        EXPECT_EQ(std::string::npos, out.find("Please enter another first parameter")) << out;
    } else {
        // NOTHING requires empty standard output: a full set of arguments with a bad value gets
        // the error line alone, without the list of modes.
        EXPECT_EQ(c.shown == USAGE ? std::string(kUsage) : std::string(), out);
    }
    // The empty case is separate because prefix and line end would otherwise be expected even for
    // the help rows, which must leave standard error empty.
    EXPECT_EQ(c.error.empty() ? std::string() : "korvane: " + c.error + "\n",
              readFile(work + "/stderr.txt"));
    // Looks only inside out, since the captured output files lie beside it in work.
    EXPECT_TRUE(std::filesystem::is_empty(work + "/out")) << "the refused job wrote into out/";
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineCaseEndToEnd, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CommandLineCase>& p) {
                             // The name becomes the end of the test's name, so it must be unique
                             // among the rows and consist of letters, digits and underscores.
                             return std::string(p.param.name);
                         });

// The ends of every range pass the command line: the job then goes on to
// stop on its missing output directory or fitted model.
TEST_F(CommandLineEndToEnd, LargestValuesInRangeAreAccepted) {
    struct Accepted {
        std::vector<std::string> arguments;
        int status;
        const char* shown;
    };
    // The ranges sit on their limits: 4294967294 to 4294967295 is two runs ending at the largest
    // number, and 0 to 2147483646 is exactly 2147483647 runs. The fixture never creates nowhere,
    // which keeps these huge jobs from starting.
    const Accepted accepted[] = {
        {{"0", "conf.txt", "nowhere", "2147483644", "4294967294", "4294967295"},
         1,
         "Number of classes is 2147483644\n"},
        // Leading zeros are still decimal; 2147483647 runs are the most.
        {{"1", "conf.txt", "nowhere", "007", "0", "2147483646"}, 1, "Number of classes is 7\n"},
        {{"2", "4294967295", "4294967295", "fitted.txt", "conf.txt", "out"},
         255,
         "Setting parameters!\n"},
    };
    // SetUp runs once for the whole test, so the three command lines share one work directory.
    for (const Accepted& a : accepted) {
        const e2e::ProgramResult result = korvane(a.arguments);
        ASSERT_TRUE(result.exited()) << result.describe();
        // The label is the class count for the two estimation rows, but the fitted model's file
        // name for the bootstrap row, whose arguments are ordered differently.
        EXPECT_EQ(a.status, result.exitStatus) << a.arguments[3];
        // A search, not a comparison, since other output may surround the line. For 007 it also
        // shows the value as read, 7.
        EXPECT_NE(std::string::npos, readFile(work + "/stdout.txt").find(a.shown))
            << a.shown << readFile(work + "/stderr.txt");
    }
}

}  // namespace
