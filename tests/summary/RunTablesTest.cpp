// Reading run tables (runs_K_I_E.tsv, refits.tsv) as concurrent, killed and
// repeated invocations leave them: interleaved lines, a last line cut short, a
// cut ended by the next append, run numbers written again.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/RunTable.h"
#include "summary/RunTables.h"
#include "summary/TextFields.h"
#include "summary/SummaryTestSupport.h"

namespace {

namespace rt = korvane::run_table;
using summarytest::ScratchDirectory;
using summarytest::writeText;

const std::string RUN_HEADER =
    "run\tbound\titerations\tended\tlargest_change\trelative_bound_change\tcpu_seconds\tmarks\n";

struct TableCase {
    const char* name;
    std::string text;
    std::vector<unsigned long> numbers;  // of the rows read, in file order
    std::vector<size_t> skippedLines;
    const char* firstReason;  // part of the reason of the first skipped line, or ""
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class RunTableLinesTest : public testing::TestWithParam<TableCase> {};

TEST_P(RunTableLinesTest, ReadsWholeRowsAndSkipsTheRest) {
    const TableCase& c = GetParam();
    ScratchDirectory scratch;
    const std::string path = scratch.path("runs_2_30_30.tsv");
    writeText(path, c.text);
    const korvane::RunTableFile file = korvane::readRunTable(path, rt::kRunColumn);
    std::vector<unsigned long> numbers;
    for (const rt::Row& row : file.rows) numbers.push_back(row.number);
    EXPECT_EQ(c.numbers, numbers);
    std::vector<size_t> skipped;
    for (const korvane::SkippedTableLine& line : file.skipped) skipped.push_back(line.lineNumber);
    EXPECT_EQ(c.skippedLines, skipped);
    if (!file.skipped.empty()) {
        EXPECT_NE(std::string::npos, file.skipped[0].reason.find(c.firstReason))
            << file.skipped[0].reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTableLinesTest,
    testing::Values(
        TableCase{"EmptyFile", "", {}, {}, ""}, TableCase{"HeaderOnly", RUN_HEADER, {}, {}, ""},
        // Two invocations over runs 1-2 and 3-4, interleaved.
        TableCase{"InterleavedInvocations",
                  RUN_HEADER + "3\t-15.5000000000\t30\tlimit\t0.01\t1e-05\t0.020\t-\n"
                               "1\t-15.0000000000\t12\tconverged\t1e-07\t1e-10\t0.010\t-\n"
                               "4\t-16.0000000000\t4\tnewton-no-step\t0.2\tNA\t0.005\t-\n"
                               "2\t-17.0000000000\t30\tnewton-singular\t0.1\tNA\t0.030\t"
                               "newton-cut:3\n\n",
                  {3, 1, 4, 2},
                  {},
                  ""},
        TableCase{"LastLineCutShort",
                  RUN_HEADER + "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n2\t-15.5",
                  {1},
                  {3},
                  "the last line has no line end"},
        // Even a cut last line that reads as a row may have lost digits.
        TableCase{"LastLineCutInTheMarks",
                  RUN_HEADER + "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\textreme:negDen",
                  {},
                  {2},
                  "the last line has no line end"},
        // The next append starts a new line after a cut.
        TableCase{"CutEndedByTheNextAppend",
                  RUN_HEADER + "1\t-15.0000000000\t12\tconv\n"
                               "2\t-15.5000000000\t30\tlimit\t0.01\tNA\t0.020\t-\n",
                  {2},
                  {2},
                  "expected 8 tab-separated fields, found 4"},
        TableCase{"HeaderCutShort",
                  "run\tbound\titer\n1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n",
                  {1},
                  {1},
                  "the header line cut short"},
        TableCase{"UnknownEnding",
                  RUN_HEADER + "1\t-15.0000000000\t12\tstopped\t1e-07\t-\t0.010\t-\n",
                  {},
                  {2},
                  "is not one of converged, limit, newton-no-step, newton-singular"},
        TableCase{"BadMarks",
                  RUN_HEADER + "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\textreme:\n",
                  {},
                  {2},
                  "marks field 'extreme:'"},
        TableCase{"BoundNotANumber",
                  RUN_HEADER + "1\t-15.00x\t12\tconverged\t1e-07\tNA\t0.010\t-\n",
                  {},
                  {2},
                  "bound field '-15.00x' is not a number"},
        TableCase{"RunNumberTooLong",
                  RUN_HEADER + "44294967296\t-15.0\t12\tconverged\t1e-07\tNA\t0.010\t-\n",
                  {},
                  {2},
                  "is not a run number"},
        // A range run again writes its runs again: every row is read, and
        // oneRowPerNumber counts each run once.
        TableCase{"RepeatedRuns",
                  RUN_HEADER + "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
                               "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.011\t-\n",
                  {1, 1},
                  {},
                  ""},
        // Bounds that cannot be results are rows like any other.
        TableCase{"ImpossibleBounds",
                  RUN_HEADER + "1\tnan\t30\tlimit\tnan\tNA\t0.010\t-\n"
                               "2\t1513.8000000000\t30\tlimit\t3e+16\tNA\t0.010\t"
                               "extreme:negDenTheta\n",
                  {1, 2},
                  {},
                  ""}),
    [](const testing::TestParamInfo<TableCase>& param) { return std::string(param.param.name); });

TEST(RunTableLinesTest, RowFieldsReadBack) {
    ScratchDirectory scratch;
    rt::Row written;
    written.number = 12;
    written.bound = -166680.1234567891;
    written.iterations = 183;
    written.ended = rt::Ending::Converged;
    written.largestChange = 4.2e-7;
    written.hasRelativeBoundChange = true;
    written.relativeBoundChange = 9.5e-11;
    written.cpuSeconds = 12.5;
    written.marks.extremeParameters = {"excessTrustTheta[3]"};
    written.marks.newtonCuts = 5;
    const std::string path = scratch.path("refits.tsv");
    writeText(path, rt::headerLine(rt::kSampleColumn) + "\n" + rt::rowLine(written, 10));
    const korvane::RunTableFile file = korvane::readRunTable(path, rt::kSampleColumn);
    ASSERT_EQ(1u, file.rows.size());
    const rt::Row& row = file.rows[0];
    EXPECT_EQ(12u, row.number);
    EXPECT_EQ(-166680.1234567891, row.bound);
    EXPECT_EQ(183u, row.iterations);
    EXPECT_EQ(rt::Ending::Converged, row.ended);
    EXPECT_EQ(4.2e-7, row.largestChange);
    EXPECT_TRUE(row.hasRelativeBoundChange);
    EXPECT_EQ(9.5e-11, row.relativeBoundChange);
    EXPECT_EQ(12.5, row.cpuSeconds);
    EXPECT_EQ(written.marks.extremeParameters, row.marks.extremeParameters);
    EXPECT_EQ(5u, row.marks.newtonCuts);
    EXPECT_FALSE(row.classes.matched);

    // The class columns of refits.tsv.
    written.classes.matched = true;
    written.classes.reordered = true;
    written.classes.refitClass = {3, 0, 2, 1};
    written.classes.agreement = 0.875;
    writeText(path, rt::refitHeaderLine() + "\n" + rt::refitRowLine(written, 10));
    const korvane::RunTableFile wide = korvane::readRunTable(path, rt::kSampleColumn);
    ASSERT_EQ(1u, wide.rows.size()) << (wide.skipped.empty() ? "" : wide.skipped[0].reason);
    EXPECT_EQ(-166680.1234567891, wide.rows[0].bound);
    EXPECT_EQ(5u, wide.rows[0].marks.newtonCuts);
    EXPECT_TRUE(wide.rows[0].classes.reordered);
    EXPECT_EQ(written.classes.refitClass, wide.rows[0].classes.refitClass);
    EXPECT_EQ(0.875, wide.rows[0].classes.agreement);
    // A runs table has no such columns.
    writeText(path, RUN_HEADER + rt::refitRowLine(written, 10));
    const korvane::RunTableFile runs = korvane::readRunTable(path, rt::kRunColumn);
    EXPECT_TRUE(runs.rows.empty());
    ASSERT_EQ(1u, runs.skipped.size());
    EXPECT_NE(std::string::npos,
              runs.skipped[0].reason.find("expected 8 tab-separated fields, found 10"));
}

// The header tells a run table from anything else; a file that does not
// begin with it (or with a cut of it) is refused.
TEST(RunTableLinesTest, FileThatIsNoRunTableIsRefused) {
    struct Foreign {
        const char* name;
        std::string text;
        const char* column;
    };
    const Foreign cases[] = {
        {"per-run file", "1\t-15.0000000000\n", rt::kRunColumn},
        {"row before the header", "1\t-15.0\t12\tconverged\t1e-07\tNA\t0.010\t-\n" + RUN_HEADER,
         rt::kRunColumn},
        {"refits table as a runs table", rt::headerLine(rt::kSampleColumn) + "\n", rt::kRunColumn},
        {"runs table as a refits table", RUN_HEADER, rt::kSampleColumn},
        {"refits table with class columns as a runs table", rt::refitHeaderLine() + "\n",
         rt::kRunColumn},
        {"header with another column",
         "run\tbound\titerations\tended\tlargest_change\t"
         "relative_bound_change\tcpu_seconds\tmarks\textra\n",
         rt::kRunColumn},
    };
    ScratchDirectory scratch;
    const std::string path = scratch.path("runs_2_30_30.tsv");
    for (const Foreign& c : cases) {
        writeText(path, c.text);
        try {
            korvane::readRunTable(path, c.column);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const korvane::InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(std::string::npos, message.find(path + " line 1: expected the header line"))
                << c.name << ": " << message;
            EXPECT_NE(std::string::npos, message.find("(not a run table)")) << c.name;
        }
    }
}

// Every point at which a kill can cut the file: the whole lines before the
// cut are read, the cut line (a row or the header) is skipped, nothing
// throws.
TEST(RunTableLinesTest, EveryCutOfTheLastLineIsSkipped) {
    const std::string rows =
        "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n"
        "2\t-15.5000000000\t30\tlimit\t0.01\t2e-05\t0.020\t"
        "extreme:excessTrustTheta[1],newton-cut:12\n";
    // refits.tsv with its class columns: the narrow header is a start of
    // its header, and a row cut in them has lost its line end too.
    const std::string refitRows =
        "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\treordered:1,0\t0.912345\n"
        "2\t-15.5000000000\t30\tlimit\t0.01\t2e-05\t0.020\tnewton-cut:12\tkept\t1.000000\n";
    const std::string narrowRefitHeader = rt::headerLine(rt::kSampleColumn);
    const struct {
        const char* column;
        std::string header;  // with its line end
        std::string rows;
    } tables[] = {{rt::kRunColumn, RUN_HEADER, rows},
                  {rt::kSampleColumn, rt::refitHeaderLine() + "\n", refitRows}};
    ScratchDirectory scratch;
    const std::string path = scratch.path("runs_2_30_30.tsv");
    for (const auto& table : tables) {
        const std::string text = table.header + table.rows;
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            const std::string kept = text.substr(0, cut);
            writeText(path, kept);
            korvane::RunTableFile file;
            ASSERT_NO_THROW(file = korvane::readRunTable(path, table.column)) << cut;
            size_t lines = 0;
            for (char c : kept) lines += c == '\n';
            const size_t wholeRows = lines == 0 ? 0 : lines - 1;
            EXPECT_EQ(wholeRows, file.rows.size()) << table.column << " cut at " << cut;
            // The header without its line end is still the header, and the
            // wide header cut after marks (with or without the tab, as empty
            // fields do not count) is the narrow one.
            const bool whole = kept.empty() || kept.back() == '\n' ||
                               kept == table.header.substr(0, table.header.size() - 1) ||
                               (table.column == rt::kSampleColumn &&
                                (kept == narrowRefitHeader || kept == narrowRefitHeader + "\t"));
            EXPECT_EQ(whole ? 0u : 1u, file.skipped.size()) << table.column << " cut at " << cut;
        }
    }
}

// A cut that the next append ended with a line end is skipped, except where
// what is left of the marks still reads as marks: the run's other fields are
// whole then, and it stays marked.
TEST(RunTableLinesTest, CutEndedByTheNextAppendKeepsTheOtherRows) {
    const std::string first = "1\t-15.0000000000\t12\tconverged\t1e-07\tNA\t0.010\t-\n";
    const std::string cutLine =
        "2\t-15.5000000000\t30\tlimit\t0.01\t2e-05\t0.020\t"
        "extreme:excessTrustTheta[1],newton-cut:12";
    const std::string next = "3\t-16.0000000000\t30\tlimit\t0.01\t2e-05\t0.020\t-\n";
    const size_t marksStart = cutLine.rfind('\t') + 1;
    ScratchDirectory scratch;
    const std::string path = scratch.path("runs_2_30_30.tsv");
    for (size_t cut = 1; cut < cutLine.size(); ++cut) {
        writeText(path, RUN_HEADER + first + cutLine.substr(0, cut) + "\n" + next);
        korvane::RunTableFile file;
        ASSERT_NO_THROW(file = korvane::readRunTable(path, rt::kRunColumn)) << cut;
        ASSERT_GE(file.rows.size(), 2u) << cut;
        EXPECT_EQ(1u, file.rows.front().number);
        EXPECT_EQ(3u, file.rows.back().number);
        if (file.rows.size() == 3) {
            EXPECT_GT(cut, marksStart) << "a cut before the marks read as a row";
            EXPECT_EQ(-15.5, file.rows[1].bound);
            EXPECT_TRUE(file.rows[1].marks.any()) << cut;
        } else {
            EXPECT_EQ(1u, file.skipped.size()) << cut;
        }
    }
}

rt::Row row(unsigned long number, double bound, rt::Ending ended = rt::Ending::Limit) {
    rt::Row r;
    r.number = number;
    r.bound = bound;
    r.ended = ended;
    return r;
}

TEST(RunTableLinesTest, OneRowPerNumberKeepsTheHigherBound) {
    const double nan = std::nan("");
    const std::vector<rt::Row> rows = {row(2, -16), row(1, -15, rt::Ending::Converged),
                                       row(2, -14), row(1, -15),
                                       row(3, nan), row(3, -20),
                                       row(3, nan), row(4, nan)};
    const std::vector<rt::Row> kept = korvane::oneRowPerNumber(rows);
    ASSERT_EQ(4u, kept.size());
    EXPECT_EQ(2u, kept[0].number);
    EXPECT_EQ(-14.0, kept[0].bound);
    EXPECT_EQ(1u, kept[1].number);
    EXPECT_EQ(rt::Ending::Converged, kept[1].ended);  // of equal bounds the first stays
    EXPECT_EQ(-20.0, kept[2].bound);                  // a number beats a NaN
    EXPECT_TRUE(std::isnan(kept[3].bound));
}

}  // namespace
