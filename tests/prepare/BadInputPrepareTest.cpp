// Input that cannot be turned into a network: one message naming the file
// and the line, a defined status, and no output file at all, not even a
// temporary one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prepare/PrepareError.h"
#include "prepare/PrepareTestSupport.h"

namespace {

using korvane::prepare::PREPARE_INPUT_ERROR;
using korvane::prepare::PREPARE_OUTPUT_ERROR;
using korvane::prepare::PREPARE_USAGE_ERROR;
using preparetest::contains;
using preparetest::PrepareRun;

// Runs korvane-prepare on input or options it must refuse and checks how it refuses. One
// parameterized test walks a table of cases: it writes the input into the scratch directory, runs
// the program on it, then compares the exit status, parts of standard error, the directory listing
// and the input's own bytes. Separate tests follow for situations a table row cannot express: an
// output directory that is absent, a NUL byte, two runs whose messages must agree, and a bad run
// after a good one. They share the fixture but take no table row.
struct BadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* fileName;  // the input, written into the scratch directory
    const char* input;     // nullptr: the file is not written
    // Options beyond the input path; an empty list runs with the defaults.
    std::vector<std::string> arguments;
    int status;
    // Each part must occur somewhere in the text, in no checked order, so a row pins the wording
    // that matters and leaves the rest free.
    std::vector<std::string> message;  // parts of standard error
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name on a
// failure; otherwise it would dump the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

const BadCase kCases[] = {
    {"MissingFile", "absent.csv", nullptr, {}, PREPARE_INPUT_ERROR, {"cannot open", "absent.csv"}},
    {"RaggedRow",
     "e.csv",
     "1,2,1\n2,3,1\n3,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 3: 2 fields, but the rows before have 3 (a ragged row)"}},
    {"NonNumericValue",
     "e.csv",
     "1,2,1\n2,3,yes\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 2: the value in column 3 is 'yes', not a number"}},
    {"EmptyValue",
     "e.csv",
     "1,2,1\n2,3,\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 2: the value in column 3 is empty, not a number"}},
    {"UnknownColumnName",
     "e.csv",
     "from,to,sign\n1,2,1\n",
     {"--value", "weight"},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 1: no column named 'weight' for --value; the header row names 'from', 'to', "
      "'sign'"}},
    {"ColumnBeyondTheFields",
     "e.csv",
     "1,2,1\n",
     {"--value", "5"},
     PREPARE_USAGE_ERROR,
     {"--value 5: ", "e.csv line 1 has 3 fields"}},
    {"WrongDelimiterIsNamed",
     "e.csv",
     "1\t2\t1\n2\t3\t1\n",
     {"--delimiter", "comma"},
     PREPARE_USAGE_ERROR,
     {"e.csv, line 1 holds one field when split at commas (--delimiter comma), and a tie needs "
      "a sender and a receiver: name the delimiter the file uses, or leave --delimiter out to "
      "have it found"}},
    {"FirstRowWithAValueTooLarge",
     "e.csv",
     "1,2,1e999\n2,3,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 1: the value in column 3 is '1e999', not a finite decimal number"}},
    {"FirstRowWithNan",
     "e.csv",
     "1,2,nan\n2,3,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 1: the value in column 3 is 'nan', not a finite decimal number"}},
    {"FirstRowWithAHexadecimalValue",
     "e.csv",
     "1,2,0x10\n2,3,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 1: the value in column 3 is '0x10', not a finite decimal number"}},
    {"CarriageReturnInALabel",
     "e.csv",
     "1,2,1\n\"a\rb\",c,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 2: the label in column 1 holds a carriage return, which R's read.delim reads "
      "back from a table as a line end"}},
    {"PajekDeclaringMoreVerticesThanItsBytes",
     "e.net",
     "*Vertices 100000000\n*Arcs\n1 2 1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.net, line 1: *Vertices declares 100000000 vertices in a file of 32 bytes"}},
    {"UnclosedQuote",
     "e.csv",
     "1,2,1\n\"3,4,1\n5,6,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 2: a quoted field opened here is never closed"}},
    {"QuoteInsideAField",
     "e.csv",
     "1,2,1\n3,4\"x,1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv, line 2: a double quote that RFC 4180 does not allow"}},
    {"NoDelimiter",
     "e.txt",
     "one\ntwo\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.txt: cannot tell how the fields are delimited"}},
    {"OnlyComments",
     "e.txt",
     "# nothing\n\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.txt: no rows: the file holds only comment or blank lines"}},
    {"NoTieLeft",
     "e.csv",
     "1,1,1\n2,3,0\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.csv: no tie remains (1 self-ties, 1 without a sign"}},
    {"NumericOrderOfTextLabels",
     "e.csv",
     "a,b,1\n",
     {"--vertex-order", "numeric"},
     PREPARE_INPUT_ERROR,
     {"the vertex label 'a' is not an integer"}},
    {"DelimitedFileReadAsGraphML",
     "e.csv",
     "1,2,1\n",
     {"--format", "graphml"},
     PREPARE_INPUT_ERROR,
     {"e.csv: cannot be read as a GraphML file"}},
    {"BrokenGml",
     "e.gml",
     "graph [\n  node [ id 1 ]\n  edge [ source 1\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.gml: cannot be read as a GML file", "line"}},
    {"GraphWithoutSigns",
     "e.gml",
     "graph [ directed 1 node [ id 1 ] node [ id 2 ] edge [ source 1 target 2 ] ]\n",
     {},
     PREPARE_INPUT_ERROR,
     {"e.gml: the edges have no attribute sign or weight", "--constant-sign"}},
    {"UnknownEdgeAttribute",
     "e.gml",
     "graph [ directed 1 node [ id 1 ] node [ id 2 ] edge [ source 1 target 2 sign 1 ] ]\n",
     {"--value", "trust"},
     PREPARE_INPUT_ERROR,
     {"no edge attribute 'trust' for --value; the edges have sign"}},
    {"UnknownOption",
     "e.csv",
     "1,2,1\n",
     {"--frobnicate"},
     PREPARE_USAGE_ERROR,
     {"--frobnicate", "usage: korvane-prepare"}},
    {"OverlappingThresholds",
     "e.csv",
     "1,2,1\n",
     {"--positive-min", "-1"},
     PREPARE_USAGE_ERROR,
     {"the thresholds overlap"}},
    {"NameWithoutHeader",
     "e.csv",
     "1,2,1\n",
     {"--header", "no", "--source", "from"},
     PREPARE_USAGE_ERROR,
     {"column 'from' is a name, but --header no"}},
    {"ColumnOptionForAGraphFile",
     "e.gml",
     "graph [ directed 1 node [ id 1 ] node [ id 2 ] edge [ source 1 target 2 sign 1 ] ]\n",
     {"--source", "2"},
     PREPARE_USAGE_ERROR,
     {"--source is for delimited files; ", "read as GML"}},
    {"OutputIsTheInput", "net.txt", "1,2,1\n", {}, PREPARE_OUTPUT_ERROR, {"is the input file"}},
};

// Joins the scratch directory and run helpers to the table row. GetParam() works only in the
// TEST_P below; the TEST_F tests on this fixture must not call it.
class BadInputPrepareTest : public preparetest::PrepareTest,
                            public ::testing::WithParamInterface<BadCase> {};

// One row per run, with EXPECT throughout, so that a wrong status still lets the message and
// directory checks report.
TEST_P(BadInputPrepareTest, SaysWhatIsWrongAndWritesNothing) {
    const BadCase& c = GetParam();
    // MissingFile has no input, and leaving the file out is what makes the open fail.
    if (c.input != nullptr) test_files::writeFile(path(c.fileName), c.input);
    // Read before the run, so that the comparison at the end shows whether the program touched its
    // input.
    const std::string before = c.input != nullptr ? test_files::readFile(path(c.fileName)) : "";
    const PrepareRun run = prepare(path(c.fileName), c.arguments);
    EXPECT_EQ(c.status, run.status) << run.err;
    for (const std::string& part : c.message)
        EXPECT_TRUE(contains(run.err, part)) << "expected \"" << part << "\" in:\n" << run.err;
    // The listing leaves out the input's name; whatever else is found, a temporary file included,
    // fails the case.
    EXPECT_EQ(std::vector<std::string>(), outputsBesides({c.fileName}));
    if (c.input != nullptr) {
        // OutputIsTheInput depends on this check: its input is called net.txt, the name of the
        // network output, so the listing above would not show it being overwritten.
        EXPECT_EQ(before, test_files::readFile(path(c.fileName)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputPrepareTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                             // Names each test after its row instead of its index, so adding a row
                             // in the middle does not rename the others.
                             return std::string(param.param.name);
                         });

// Calls runPrepare directly, because the output path has to be chosen here and the helper used
// elsewhere takes only the input and options.
TEST_F(BadInputPrepareTest, OutputDirectoryThatDoesNotExist) {
    test_files::writeFile(path("e.csv"), "1,2,1\n");
    std::ostringstream out, err;
    const int status =
        korvane::prepare::runPrepare({path("e.csv"), path("missing/net.txt")}, out, err);
    EXPECT_EQ(PREPARE_OUTPUT_ERROR, status);
    EXPECT_TRUE(contains(err.str(), "the output directory " + path("missing") + " does not exist"))
        << err.str();
    // Nothing is excluded this time, so the input itself is the one name expected.
    EXPECT_EQ(std::vector<std::string>{"e.csv"}, outputsBesides({}));
}

// A label with a NUL byte is refused with its line (the input cannot be a C
// string literal of the table above).
TEST_F(BadInputPrepareTest, NulByteInALabel) {
    // The length is given because a string built from the bare literal would end at the NUL: 6
    // bytes for the first line and 9 for the second, the NUL among them, make 15.
    const PrepareRun run = prepareText("e.csv", std::string("1,2,1\n2,a\0b,-1\n", 15));
    EXPECT_EQ(PREPARE_INPUT_ERROR, run.status);
    EXPECT_TRUE(contains(run.err,
                         "e.csv, line 2: the label in column 2 holds a NUL byte, which a "
                         "vertex table cannot carry"))
        << run.err;
    EXPECT_EQ(std::vector<std::string>{"e.csv"}, outputsBesides({}));
}

// With the delimiter left to be found, a quote that no delimiter reads past
// gives the message that naming the delimiter gives.
TEST_F(BadInputPrepareTest, QuoteErrorsAreTheSameWithTheDelimiterFound) {
    // Each input is paired with the delimiter a reader would see in it, which the second run then
    // names outright.
    const struct {
        const char* input;
        const char* delimiter;
    } cases[] = {
        {"a,b\"c,1\n2,3,1\n", "comma"},  // a stray quote in the first row
        {"1,\"2,1\n2,3,1\n", "comma"},   // a quote never closed
        {"1\t2\"x\t1\n", "tab"},
        {"\"a\"b;c;1\n", "semicolon"},  // text after a closing quote
    };
    for (const auto& c : cases) {
        // Both runs use the name e.txt because messages begin with the file name; different names
        // would make the texts differ for no good reason.
        const PrepareRun found = prepareText("e.txt", c.input);
        const PrepareRun named = prepareText("e.txt", c.input, {"--delimiter", c.delimiter});
        EXPECT_EQ(PREPARE_INPUT_ERROR, found.status) << c.input;
        EXPECT_EQ(named.status, found.status) << c.input;
        EXPECT_EQ(named.err, found.err) << c.input;
        // Equality alone would also hold if both runs gave the same wrong message, so the file and
        // line are checked too.
        EXPECT_TRUE(contains(found.err, "e.txt, line 1: ")) << found.err;
    }
}

// A network file written before stays as it was when the next input is bad.
TEST_F(BadInputPrepareTest, EarlierOutputIsLeftWhole) {
    // ASSERT, since without a first network there is nothing to compare with later.
    ASSERT_EQ(0, prepareText("good.csv", "1,2,1\n").status);
    const std::string network = test_files::readFile(path("net.txt"));
    // The second row has 2 fields after a row of 3. The run aims at the same net.txt as the good
    // one, so an early truncation or a partial write would show.
    const PrepareRun run = prepareText("bad.csv", "1,2,1\n2,3\n");
    EXPECT_EQ(PREPARE_INPUT_ERROR, run.status);
    EXPECT_EQ(network, run.network);
    EXPECT_EQ(5u, outputsBesides({}).size());  // two inputs, three outputs, no temporary file
}

}  // namespace
