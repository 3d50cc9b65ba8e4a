// korvane-summary members: the memberships table of one best model, with
// labels from a vertex table, and every way its inputs can be wrong.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/SummaryTestSupport.h"
#include "summary/TextFields.h"
#include "summary/VertexTable.h"

namespace {

using summarytest::fixture;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::SummaryRun;
using summarytest::writeText;

// The fixture: K = 3, N = 5. Row 2 ties classes 0 and 1 (the first wins);
// the probabilities are copied as the model file writes them.
const char* const HEADER = "index\tlabel\tclass\tclass_probability\ttau_0\ttau_1\ttau_2\n";
// An entry starts at the tab after the label, so tableWithLabels can put the index and the label
// in front of it. The class column is the position of the largest tau, and class_probability
// repeats that tau: in row 3 the largest of 0.0000000001, 0.2999999999 and 0.7000000000 is tau_2,
// hence class 2 with 0.7000000000.
const char* const ROWS[] = {
    "\t0\t0.9000000000\t0.9000000000\t0.0500000000\t0.0500000000\n",
    "\t1\t0.8000000000\t0.1000000000\t0.8000000000\t0.1000000000\n",
    "\t0\t0.4000000000\t0.4000000000\t0.4000000000\t0.2000000000\n",
    "\t2\t0.7000000000\t0.0000000001\t0.2999999999\t0.7000000000\n",
    "\t1\t0.6000000000\t0.3000000000\t0.6000000000\t0.1000000000\n",
};

// Builds the expected output for the members fixture. Labels go in as they are printed, so one
// that needs quotes must be passed with them. At most five may be given, since the label's
// position also picks its entry of ROWS; fewer give a shorter table, which no longer equals that
// of the five-vertex model.
std::string tableWithLabels(const std::vector<std::string>& labels) {
    std::string table = HEADER;
    for (size_t i = 0; i < labels.size(); ++i)
        table += std::to_string(i) + "\t" + labels[i] + ROWS[i];
    return table;
}

TEST(MembersSummaryTest, WithoutAVertexTableTheLabelIsTheIndex) {
    ScratchDirectory scratch;
    const SummaryRun run = runSummary(scratch, {"members", fixture("members")});
    EXPECT_EQ(0, run.status) << run.err;
    // The whole of standard output is compared, so an extra line, a lost line end or a probability
    // printed with other digits fails here too.
    EXPECT_EQ(tableWithLabels({"0", "1", "2", "3", "4"}), run.out);
    EXPECT_EQ("", run.err);
}

TEST(MembersSummaryTest, LabelsComeFromTheVertexTable) {
    ScratchDirectory scratch;
    const SummaryRun run = runSummary(
        scratch,
        {"members", "--vertices", fixture("members/net.vertices.tsv"), fixture("members")});
    // The third label is say "hi" once read; it is printed with quotes around it and its own two
    // doubled. The blank in Bob Smith calls for no quotes, and the two UTF-8 bytes after Zo come
    // through unchanged.
    EXPECT_EQ(0, run.status) << run.err;
    // A label with a double quote is quoted, its quotes doubled (RFC 4180).
    EXPECT_EQ(tableWithLabels({"alice", "Bob Smith", "\"say \"\"hi\"\"\"", "Zo\xc3\xab", "42"}),
              run.out);
    EXPECT_EQ("", run.err);
}

TEST(MembersSummaryTest, SuffixChoosesAmongSeveralStudies) {
    ScratchDirectory scratch;
    // The icl directory holds studies for K = 1, 2 and 3, so the suffix names the one to print.
    // The two tau columns show that the K = 2 model was read; K = 1 would give one and K = 3
    // three.
    const SummaryRun run = runSummary(scratch, {"members", "--suffix", "2_30_30", fixture("icl")});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        "index\tlabel\tclass\tclass_probability\ttau_0\ttau_1\n"
        "0\t0\t0\t1.0000000000\t1.0000000000\t0.0000000000\n"
        "1\t1\t1\t1.0000000000\t0.0000000000\t1.0000000000\n"
        "2\t2\t0\t1.0000000000\t1.0000000000\t0.0000000000\n"
        "3\t3\t1\t1.0000000000\t0.0000000000\t1.0000000000\n",
        run.out);
}

// The bundled example's vertex table labels its network: here a K = 2 fit
// of the monastery by mode 0.
TEST(MembersSummaryTest, TheBundledVertexTableLabelsTheMonastery) {
    ScratchDirectory scratch;
    // The example lies outside the test data, so its path climbs two directories from
    // KORVANE_TEST_DATA. Moving either directory breaks this test.
    const std::string table =
        std::string(KORVANE_TEST_DATA) + "/../../examples/sampson-monastery.vertices.tsv";
    const SummaryRun run =
        runSummary(scratch, {"members", "--vertices", table, fixture("roundtrip")});
    EXPECT_EQ(0, run.status) << run.err;
    // A find result of 0 means that the output begins with this text, so nothing comes before the
    // header and ROMUALD is the first vertex. The larger tau, 0.5895646187 against 0.4104353813,
    // gives class 0.
    EXPECT_EQ(0u, run.out.find("index\tlabel\tclass\tclass_probability\ttau_0\ttau_1\n"
                               "0\tROMUALD\t0\t0.5895646187\t0.5895646187\t0.4104353813\n"))
        << run.out;
    // The leading line feed ties 17 to the start of a line, so it can only match as the index.
    // Checking the first and a late vertex shows that labels and tau rows stay in step down the
    // table.
    EXPECT_NE(std::string::npos,
              run.out.find("\n17\tSIMPLICIUS\t0\t0.5172753445\t0.5172753445\t0.4827246555\n"))
        << run.out;
}

// The message leaves out the program name before it and the line end after it; the loop adds both
// before comparing.
struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;  // the whole of standard error
};

TEST(MembersSummaryTest, UnclearOrMissingStudiesAreRefused) {
    ScratchDirectory scratch;
    // Gives the scratch directory a per-run file with a well-formed suffix. Such a file alone
    // makes no study: the second case still expects the directory to be reported as having no best
    // model.
    writeText(scratch.path("modelICL_2_30_30.txt"), "1\t-3\n");
    const std::string icl = fixture("icl");
    const RefusedCase cases[] = {
        {"a suffix the directory lacks",
         {"members", "--suffix", "4_30_30", icl},
         icl + ": no bestModel_4_30_30.txt; the suffixes there are 1_30_30, 2_30_30 and "
               "3_30_30"},
        {"no best model in the directory",
         {"members", scratch.path()},
         scratch.path() + ": no best-model file (bestModel_K_I_E.txt) in this directory; modes "
                          "0 and 1 write them"},
        {"no such directory",
         {"members", scratch.path("none")},
         scratch.path("none") + ": cannot read the directory (No such file or directory)"},
        {"no such vertex table",
         {"members", "--vertices", scratch.path("none.tsv"), fixture("members")},
         scratch.path("none.tsv") + ": no such file"},
    };
    for (const RefusedCase& c : cases) {
        const SummaryRun run = runSummary(scratch, c.arguments);
        // Status 1 goes with input that is missing or cannot be used. The name is printed on
        // failure because the cases share these three checks.
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_EQ("", run.out) << c.name;
        EXPECT_EQ("korvane-summary: " + c.message + "\n", run.err) << c.name;
    }
}

// A model broken after many good rows gives no table at all, not the rows
// before the break.
TEST(MembersSummaryTest, ABrokenModelGivesNoPartOfATable) {
    ScratchDirectory scratch;
    std::string model =
        "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\t-2\nnegDenTheta:\n-3\nposDenTheta:\n"
        "negRecTheta:\n1\nposRecTheta:\n2\ntau:\n";
    for (int i = 0; i < 20000; ++i) model += "0.25\t0.75\n";
    model += "0.25\n";
    writeText(scratch.path("bestModel_2_30_30.txt"), model);
    const SummaryRun run = runSummary(scratch, {"members", scratch.path()});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("korvane-summary: " + scratch.path("bestModel_2_30_30.txt") +
                  " line 20013: tau row with 1 value, expected 2 (one per class)\n",
              run.err);
}

// The message is joined to the path with nothing between them, so it begins with a colon when the
// fault is the whole file's and with " line N:" when one line is to blame.
struct VertexTableCase {
    const char* name;
    std::string table;
    std::string message;  // after the table's path
};

TEST(MembersSummaryTest, AVertexTableThatDoesNotFitIsRefused) {
    const std::string model = fixture("members/bestModel_3_30_30.txt");
    // A table that fits the five-vertex model. It ends with a line end, so the case with too many
    // vertices can append two more lines to it.
    const std::string five = "index\tlabel\n0\ta\n1\tb\n2\tc\n3\td\n4\te\n";
    const VertexTableCase cases[] = {
        {"empty file", "",
         ": empty file; a vertex table begins with the header line 'index\\tlabel'"},
        {"another header", "id\tname\n0\ta\n",
         " line 1: expected the header line 'index\\tlabel', found 'id\\tname' (a vertex table, "
         "NAME.vertices.tsv, holds index<TAB>label lines)"},
        {"fewer vertices", "index\tlabel\n0\ta\n1\tb\n2\tc\n",
         ": 3 vertices, but " + model +
             " has 5 tau rows, one per vertex: the table is not that "
             "of the fitted network"},
        {"more vertices", five + "5\tf\n6\tg\n",
         ": 7 vertices, but " + model +
             " has 5 tau rows, one per vertex: the table is not that "
             "of the fitted network"},
        {"out of order", "index\tlabel\n0\ta\n2\tc\n1\tb\n3\td\n4\te\n",
         " line 3: vertex 2 where vertex 1 is expected: the lines go from index 0 to N-1 in "
         "order, one per vertex"},
        {"a repeated index", "index\tlabel\n0\ta\n1\tb\n1\tb2\n2\tc\n",
         " line 4: vertex 1 again (it is on line 3): every vertex has one line"},
        {"a label twice", "index\tlabel\n0\ta\n1\tb\n2\tc\n3\tb\n4\te\n",
         " line 5: the label 'b' of vertex 3 is also that of vertex 1 (line 3): every vertex has "
         "a label of its own"},
        {"a line without a tab", "index\tlabel\n0\ta\n1 b\n",
         " line 3: expected index<TAB>label, found '1 b'"},
        {"a tab in a label", "index\tlabel\n0\ta\n1\tb\tc\n",
         " line 3: more than two fields in '1\\tb\\tc' (a label that holds a tab is written in "
         "double quotes)"},
        {"an index that is no number", "index\tlabel\n0\ta\nx\tb\n",
         " line 3: the index 'x' is not a vertex number (expected 1)"},
        {"an empty line between vertices", "index\tlabel\n0\ta\n\n1\tb\n",
         " line 3: an empty line between the vertices"},
        {"a quoted label never closed", "index\tlabel\n0\ta\n1\t\"b\n2\tc\n",
         " line 3: the quoted label that begins here is never closed"},
        {"text after the closing quote", "index\tlabel\n0\t\"a\"b\n",
         " line 2: text after the quote that closes the label: 'b' (a double quote inside a "
         "quoted label is written twice)"},
        {"a label twice, after one over two lines", "index\tlabel\n0\t\"a\nb\"\n1\tc\n2\tc\n",
         " line 5: the label 'c' of vertex 2 is also that of vertex 1 (line 4): every vertex has "
         "a label of its own"},
        {"an index again, after a label over two lines", "index\tlabel\n0\t\"a\nb\"\n1\tc\n1\td\n",
         " line 5: vertex 1 again (it is on line 4): every vertex has one line"},
        {"a NUL byte in a label", std::string("index\tlabel\n0\ta\n1\tb\0c\n", 22),
         " line 3: the label of vertex 1, 'b\\x00c', holds a NUL byte, which no table can carry"},
        {"a carriage return in a quoted label", "index\tlabel\n0\t\"b\rc\"\n",
         " line 2: the label of vertex 0, 'b\\x0Dc', holds a carriage return, which R's "
         "read.delim would read back from the members table as a line end"},
    };
    ScratchDirectory scratch;
    for (const VertexTableCase& c : cases) {
        const std::string path = scratch.path("net.vertices.tsv");
        // The cases reuse one path, so this write has to replace the previous table completely;
        // leftover lines would change the error that is found.
        writeText(path, c.table);
        const SummaryRun run =
            runSummary(scratch, {"members", "--vertices", path, fixture("members")});
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_EQ("", run.out) << c.name;
        EXPECT_EQ("korvane-summary: " + path + c.message + "\n", run.err) << c.name;
    }
}

// The table holds labels as another tool may write them and the list holds them as members prints
// them, so the quoting of the two can differ.
struct GoodTableCase {
    const char* name;
    std::string table;
    std::vector<std::string> labels;  // as written in the members table
};

TEST(MembersSummaryTest, VertexTablesFromOtherToolsAreRead) {
    // The second table has no line end after its last vertex, which still counts. Empty lines are
    // accepted at the end, though not between vertices. A quote inside an unquoted label is an
    // ordinary character: p"q is read as it stands and printed as "p""q". A tab or line feed in a
    // label keeps it quoted on output, while the quoted empty label is printed as nothing.
    const GoodTableCase cases[] = {
        {"Windows line ends",
         "index\tlabel\r\n0\ta\r\n1\tb\r\n2\tc\r\n3\td\r\n4\te\r\n",
         {"a", "b", "c", "d", "e"}},
        {"a byte-order mark",
         "\xEF\xBB\xBFindex\tlabel\n0\ta\n1\tb\n2\tc\n3\td\n4\te",
         {"a", "b", "c", "d", "e"}},
        {"empty lines at the end, an empty label, blanks kept",
         "index\tlabel\n0\t\n1\t b \n2\tNA\n3\t#3\n4\t'x'\n\n\n",
         {"", " b ", "NA", "#3", "'x'"}},
        {"labels in quotes, as korvane-prepare writes them",
         "index\tlabel\n0\t\"say "
         "\"\"hi\"\"\"\n1\t\"t\tab\"\n2\t\"two\nlines\"\r\n3\t\"\"\n4\tp\"q\n",
         {"\"say \"\"hi\"\"\"", "\"t\tab\"", "\"two\nlines\"", "", "\"p\"\"q\""}},
    };
    ScratchDirectory scratch;
    for (const GoodTableCase& c : cases) {
        const std::string path = scratch.path("net.vertices.tsv");
        writeText(path, c.table);
        const SummaryRun run =
            runSummary(scratch, {"members", "--vertices", path, fixture("members")});
        EXPECT_EQ(0, run.status) << c.name << ": " << run.err;
        EXPECT_EQ(tableWithLabels(c.labels), run.out) << c.name;
    }
}

// Drives the reader directly, on the same five labels as the test with --vertices. The steps
// depend on each other, as each call to next moves the position that the later expectations count
// from.
TEST(MembersSummaryTest, TheVertexTableReaderRewinds) {
    korvane::VertexTableReader table(fixture("members/net.vertices.tsv"));
    std::string label;
    ASSERT_TRUE(table.next(label));
    ASSERT_TRUE(table.next(label));
    EXPECT_EQ("Bob Smith", label);
    // The search covers vertices from the first to the one just read. A result below the current
    // index therefore means that an earlier vertex has the label; the current index, here 1, means
    // that none does, even for the label of vertex 3, which has not been reached.
    EXPECT_EQ(0u, table.firstVertexWithLabel("alice"));
    EXPECT_EQ(1u, table.firstVertexWithLabel("Bob Smith"));   // the vertex just read
    EXPECT_EQ(1u, table.firstVertexWithLabel("Zo\xc3\xab"));  // only later
    ASSERT_TRUE(table.next(label));                           // goes on after the look back
    EXPECT_EQ("say \"hi\"", label);
    // Rewinding sets the count back to 0 and puts the reader before vertex 0, not before the
    // header, so the next label is alice again.
    table.rewind();
    EXPECT_EQ(0u, table.verticesRead());
    ASSERT_TRUE(table.next(label));
    EXPECT_EQ("alice", label);
    // Reads to the end, where next returns false. That last call neither adds to the count, which
    // stays at 5, nor changes the label, which is still that of vertex 4.
    while (table.next(label)) {
    }
    EXPECT_EQ(5u, table.verticesRead());
    EXPECT_EQ("42", label);
}

}  // namespace
