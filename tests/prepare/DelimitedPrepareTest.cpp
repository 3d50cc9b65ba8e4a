// Edge lists in, korvane network files out: one named case per behaviour of
// the delimited reading, each checked on the whole network file and on the
// summary lines that tell what was read and left out.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prepare/PrepareTestSupport.h"

namespace {

using preparetest::contains;
using preparetest::PrepareRun;

// Feeds small edge lists to korvane-prepare and compares what comes out with text written by hand.
// A table holds the reading rules, one row each: delimiters, headers, column choice, vertex order,
// signs and thresholds, repeats and self-ties. The parameterized test writes a row's input, runs
// the program with the row's options and checks the network, the vertex table where one is given,
// and parts of the summary on standard error. Two further tests look at the configuration file and
// at the permissions of the outputs.
struct DelimitedCase {
    // Used as the test's name suffix, so unique and made of letters, digits and underscores.
    const char* name;
    const char* input;
    std::vector<std::string> arguments;
    // The vertex count, then a line of sender, receiver and sign for each tie, with vertices
    // numbered from 0. The comparison is exact, so order counts: ties stand by sender, then by
    // receiver, whatever order the input had.
    const char* network;               // the whole network file
    // Maps each index back to its label, which pins the vertex order as well as the labels.
    const char* vertices;              // the whole vertex table; nullptr: not checked
    std::vector<std::string> summary;  // parts of standard error
};

// Shows the row's name in failure output instead of the struct's bytes.
void PrintTo(const DelimitedCase& c, std::ostream* out) {
    *out << c.name;
}

// Repeated pairs: 1->2 three times (3, -1, -1), 2->1 once, 2->3 twice
// summing to 0.
const char* const kRepeats = "1,2,3\n1,2,-1\n2,1,-1\n1,2,-1\n2,3,2\n2,3,-2\n";

// Expected files can be derived by hand. In CommaHeaderRatings the labels 2, 5, 6 become 0, 1, 2,
// so 6,5,-2 is written as 2, 1, -1. With --repeated sum, 1->2 gives 3 - 1 - 1 = 1, a positive tie,
// while 2->3 gives 2 - 2 = 0 and goes, leaving vertex 3 without a tie and a count of 2. With
// --positive-min 5 alone, 3 and 0 both fall in [0, 5) and give no tie. Labels 007 and 7 stay two
// vertices although they are equal as numbers.
const DelimitedCase kCases[] = {
    {"CommaHeaderRatings",
     "source,target,rating,time\n6,2,4,100\n6,5,-2,101\n2,6,5,102\n",
     {},
     "3\n0\t2\t1\n2\t0\t1\n2\t1\t-1\n",
     "index\tlabel\n0\t2\n1\t5\n2\t6\n",
     {"comma-delimited, 4 fields, a header row", "value column 3 (rating)",
      "ascending order of their labels", "reciprocated pairs       1 (both positive 1"}},
    {"TabCommentsAndBlankLines",
     "# Directed graph\n% another comment\n\n1\t2\t1\n  # indented comment\n2\t3\t-1\n\n",
     {},
     "3\n0\t1\t1\n1\t2\t-1\n",
     nullptr,
     {"tab-delimited, 3 fields, no header row, 3 comment and 2 blank lines skipped"}},
    {"Semicolon",
     "a;b;1\nb;c;-1\nc;a;1\n",
     {},
     "3\n0\t1\t1\n1\t2\t-1\n2\t0\t1\n",
     "index\tlabel\n0\ta\n1\tb\n2\tc\n",
     {"semicolon-delimited", "order of first appearance (the label 'a' is not an integer)"}},
    {"RunsOfBlanks",
     "1   2  1\n2\t \t3 -1\n",
     {},
     "3\n0\t1\t1\n1\t2\t-1\n",
     nullptr,
     {"blanks-delimited, 3 fields"}},
    {"QuotedLabelsWithCommasQuotesAndLineEnds",
     "\"Smith, J\",\"Doe, A\",1\n\"Doe, A\",\"O\"\"Neil\",-1\n\"two\nlines\",\"Smith, J\",1\n",
     {},
     "4\n0\t1\t1\n1\t2\t-1\n3\t0\t1\n",
     "index\tlabel\n0\tSmith, J\n1\tDoe, A\n2\t\"O\"\"Neil\"\n3\t\"two\nlines\"\n",
     {"comma-delimited, 3 fields, no header row"}},
    {"ColumnsByHeaderNameInAnyCase",
     "from,to,Sign,when\na,b,1,5\nb,c,-1,6\n",
     {"--source", "to", "--target", "FROM", "--value", "sign"},
     "3\n0\t1\t1\n2\t0\t-1\n",
     "index\tlabel\n0\tb\n1\ta\n2\tc\n",
     {"a header row", "sender column 2 (to), receiver column 1 (from), value column 3 (Sign)"}},
    {"ColumnsByPosition",
     "x,1,2,-1\ny,2,3,1\n",
     {"--source", "2", "--target", "3", "--value", "4"},
     "3\n0\t1\t-1\n1\t2\t1\n",
     nullptr,
     {"sender column 2, receiver column 3, value column 4"}},
    {"IntegerLabelsSortNumerically",
     "10,9,1\n9,100,-1\n-3,10,1\n",
     {},
     "4\n0\t2\t1\n1\t3\t-1\n2\t1\t1\n",
     "index\tlabel\n0\t-3\n1\t9\n2\t10\n3\t100\n",
     {"every label is an integer"}},
    {"AppearanceOrderOnRequest",
     "10,9,1\n9,100,-1\n-3,10,1\n",
     {"--vertex-order", "appearance"},
     "4\n0\t1\t1\n1\t2\t-1\n3\t0\t1\n",
     "index\tlabel\n0\t10\n1\t9\n2\t100\n3\t-3\n",
     {"order of first appearance"}},
    {"OneNonIntegerLabelKeepsAppearanceOrder",
     "10,x,1\n2,10,1\n",
     {},
     "3\n0\t1\t1\n2\t0\t1\n",
     "index\tlabel\n0\t10\n1\tx\n2\t2\n",
     {"(the label 'x' is not an integer)"}},
    {"LeadingZerosNameAnotherVertex",
     "007,7,1\n7,8,1\n",
     {},
     "3\n0\t1\t1\n1\t2\t1\n",
     "index\tlabel\n0\t007\n1\t7\n2\t8\n",
     {"every label is an integer"}},
    {"ZeroValuesGiveNoTie",
     "1,2,0\n2,1,3\n",
     {},
     "2\n1\t0\t1\n",
     nullptr,
     {"values 0                 1 (line 1)"}},
    {"Thresholds",
     "1,2,5\n2,3,0.5\n3,1,-1\n1,3,-0.5\n2,1,1\n",
     {"--positive-min", "1", "--negative-max", "-1"},
     "3\n0\t1\t1\n1\t0\t1\n2\t0\t-1\n",
     nullptr,
     {"values in (-1, 1)        2 (lines 2, 4)"}},
    {"OneThresholdKeepsTheOtherBoundAtZero",
     "1,2,5\n2,3,3\n3,1,-1\n2,1,0\n",
     {"--positive-min", "5"},
     "3\n0\t1\t1\n2\t0\t-1\n",
     nullptr,
     {"value >= 5 positive, value < 0 negative", "values in [0, 5)         2 (lines 2, 4)"}},
    {"TwoColumnsAreAllPositive",
     "a b\nb c\n",
     {},
     "3\n0\t1\t1\n1\t2\t1\n",
     nullptr,
     {"no value column: every tie is positive"}},
    {"ConstantSignIgnoresTheValues",
     "1,2,5\n2,3,7\n",
     {"--constant-sign", "-1"},
     "3\n0\t1\t-1\n1\t2\t-1\n",
     nullptr,
     {"no value column: every tie is negative"}},
    {"RepeatedPairsFirstStands",
     kRepeats,
     {},
     "3\n0\t1\t1\n1\t0\t-1\n1\t2\t1\n",
     nullptr,
     {"repeated pairs (first stands) 3 (lines 2, 4, 6)"}},
    {"RepeatedPairsLastStands",
     kRepeats,
     {"--repeated", "last"},
     "3\n0\t1\t-1\n1\t0\t-1\n1\t2\t-1\n",
     nullptr,
     {"repeated pairs (last stands) 3 (lines 1, 2, 5)"}},
    {"RepeatedPairsSignOfTheSum",
     kRepeats,
     {"--repeated", "sum"},
     "2\n0\t1\t1\n1\t0\t-1\n",
     "index\tlabel\n0\t1\n1\t2\n",
     {"repeats added to a pair  3 (lines 2, 4, 6)", "pairs summing to 0       1 (line 5)",
      "1 vertices without a tie left out"}},
    {"SelfTies",
     "1,1,1\n1,2,1\n3,3,-1\n",
     {},
     "2\n0\t1\t1\n",
     nullptr,
     {"self-ties                2 (lines 1, 3)", "1 vertices without a tie left out"}},
    {"FirstRowOfNumbersIsData",
     "0x10,2\n3,4\n",
     {},
     "4\n0\t1\t1\n2\t3\t1\n",
     "index\tlabel\n0\t0x10\n1\t2\n2\t3\n3\t4\n",
     {"2 fields, no header row"}},
    {"WindowsLineEndsAndByteOrderMark",
     "\xEF\xBB\xBFsource,target,sign\r\n1,2,1\r\n2,1,-1\r\n",
     {},
     "2\n0\t1\t1\n1\t0\t-1\n",
     nullptr,
     {"a header row", "value column 3 (sign)"}},
};

// Adds the table row to the scratch directory and run helpers; only the TEST_P may ask for the
// row.
class DelimitedPrepareTest : public preparetest::PrepareTest,
                             public ::testing::WithParamInterface<DelimitedCase> {};

// The summary is matched in parts while the files are matched whole, so rewording an unrelated
// summary line does not break a row.
TEST_P(DelimitedPrepareTest, WritesTheNetworkAndTellsWhatItRead) {
    const DelimitedCase& c = GetParam();
    const PrepareRun run = prepareText("edges.txt", c.input, c.arguments);
    // Stops here on failure, as comparing outputs of a failed run would only bury the cause, which
    // is in the printed standard error.
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(c.network, run.network) << run.err;
    // A null pointer marks rows whose vertex table adds nothing to the rule under test.
    if (c.vertices != nullptr) {
        EXPECT_EQ(c.vertices, run.vertices);
    }
    for (const std::string& part : c.summary)
        EXPECT_TRUE(contains(run.err, part)) << "expected \"" << part << "\" in:\n" << run.err;
    // The summary belongs on standard error; standard output must stay empty even on success.
    EXPECT_EQ("", run.out);
}

// Row names replace the default indices, so a single rule can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, DelimitedPrepareTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DelimitedCase>& param) {
                             return std::string(param.param.name);
                         });

// The configuration is ready for mode 0: the keys it needs, the network by
// its absolute path.
TEST_F(DelimitedPrepareTest, ConfigurationNamesTheNetworkForModeZero) {
    const PrepareRun run = prepareText("edges.txt", "1,2,1\n");
    ASSERT_EQ(0, run.status) << run.err;
    // Matched as one run of text, so the four keys must stand together in this order, separated
    // from their values by tabs.
    EXPECT_TRUE(contains(run.configuration, "Model_Type\t1\nData_File\t" + path("net.txt") +
                                                "\nData_Format\t0\nDelim\t1\n"))
        << run.configuration;
    // The closing line lists the files in a fixed order: network, vertex table, configuration.
    EXPECT_TRUE(contains(run.err, "wrote " + path("net.txt") + ", " + path("net.vertices.tsv") +
                                      ", " + path("net.conf")));
}

// The three files are rw-r--r-- less the umask: with none, no one but their
// owner may change them.
TEST_F(DelimitedPrepareTest, FilesAreReadableByAllAndWritableByTheirOwner) {
    // With a usual umask of 022, a file created as 0666 would also end up as 0644 and hide a mode
    // that is too wide. Clearing the mask exposes the mode the program itself asks for. The mask
    // belongs to the whole process, so it is put back right after the run, before an ASSERT can
    // leave the test.
    const mode_t before = ::umask(0);
    const PrepareRun run = prepareText("edges.txt", "1,2,1\n");
    ::umask(before);
    ASSERT_EQ(0, run.status) << run.err;
    for (const char* name : {"net.txt", "net.vertices.tsv", "net.conf"}) {
        struct stat info;
        // ASSERT, because info holds no usable value if stat fails.
        ASSERT_EQ(0, ::stat(path(name).c_str(), &info)) << name;
        // The mask 0777 drops the file type bits that st_mode also carries, leaving the
        // permissions to compare.
        EXPECT_EQ(0644u, info.st_mode & 0777u) << name;
    }
}

}  // namespace
