// The count of tau rows without converting their numbers: it must take and
// refuse exactly the rows that the line-by-line readers take and refuse,
// and name the same line, however the rows are cut into lanes and threads.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/ByteFile.h"
#include "summary/TauRowScan.h"
#include "summary/TextFields.h"
#include "summary/SummaryTestSupport.h"

namespace {

using korvane::ByteFile;
using korvane::countTauRows;
using korvane::InputError;
using korvane::TauRowRule;
using summarytest::ScratchDirectory;
using summarytest::writeText;

// The rows of text counted from its start (its first line is line 1) with
// two classes; the message of the error after the path, or "rows N".
std::string scanned(const std::string& path, const std::string& text, TauRowRule rule,
                    uint64_t lanes = 1, unsigned threads = 1) {
    writeText(path, text);
    const ByteFile file(path);
    try {
        return "rows " + std::to_string(countTauRows(file, 0, 1, 2, rule, lanes, threads));
    } catch (const InputError& error) {
        const std::string message = error.what();
        return message.compare(0, path.size(), path) == 0 ? message.substr(path.size()) : message;
    }
}

struct FieldCase {
    const char* field;
    // Under the ICL's rule (any number) and the streaming reader's (finite
    // numbers): "rows 1", or the message for line 1.
    const char* numbers;
    const char* finite;
};

TEST(TauRowScanTest, FieldsAreTakenAsTheLineByLineReadersTakeThem) {
    const FieldCase cases[] = {
        {"0.5000000000", "rows 1", "rows 1"},
        {"1", "rows 1", "rows 1"},
        {"-.5", "rows 1", "rows 1"},
        {"+3.", "rows 1", "rows 1"},
        {"5.e-3", "rows 1", "rows 1"},
        {"1.25E+07", "rows 1", "rows 1"},
        {"1e99", "rows 1", "rows 1"},
        {"1e-320", "rows 1", "rows 1"},  // underflows to a subnormal, still a number
        {"12345678901234567890", "rows 1", "rows 1"},  // more digits than the fast path
        {"0x1p-3", "rows 1", "rows 1"},                // another notation
        {"  0.5 \r", "rows 1", "rows 1"},              // blanks around a field
        {"nan", "rows 1", " line 1: tau value 1 is 'nan', not a finite number"},
        {"-Infinity", "rows 1", " line 1: tau value 1 is '-Infinity', not a finite number"},
        {"INF", "rows 1", " line 1: tau value 1 is 'INF', not a finite number"},
        {"nan(7)", "rows 1", " line 1: tau value 1 is 'nan(7)', not a finite number"},
        {"1e400", " line 1: '1e400' is not a number",
         " line 1: tau value 1 is '1e400', not a finite number"},
        {"1.2.3", " line 1: '1.2.3' is not a number",
         " line 1: tau value 1 is '1.2.3', not a finite number"},
        {"1e", " line 1: '1e' is not a number", " line 1: tau value 1 is '1e', not a finite number"},
        {"e5", " line 1: 'e5' is not a number", " line 1: tau value 1 is 'e5', not a finite number"},
        {".", " line 1: '.' is not a number", " line 1: tau value 1 is '.', not a finite number"},
        {"-", " line 1: '-' is not a number", " line 1: tau value 1 is '-', not a finite number"},
        {"infin", " line 1: 'infin' is not a number",
         " line 1: tau value 1 is 'infin', not a finite number"},
        {"0.5 0.5", " line 1: '0.5 0.5' is not a number",
         " line 1: tau value 1 is '0.5 0.5', not a finite number"},
        {"alpha:", " line 1: 'alpha:' is not a number",
         " line 1: tau value 1 is 'alpha:', not a finite number"},
    };
    ScratchDirectory scratch;
    for (const FieldCase& c : cases) {
        const std::string text = std::string(c.field) + "\t0.5\n";
        EXPECT_EQ(c.numbers, scanned(scratch.path("rows.txt"), text, TauRowRule::Numbers))
            << c.field;
        EXPECT_EQ(c.finite, scanned(scratch.path("rows.txt"), text, TauRowRule::FiniteNumbers))
            << c.field;
    }
    // A NUL byte inside a field is no number, and is shown as an escape.
    const std::string withNul = std::string("0.5\0x\t0.5\n", 10);
    EXPECT_EQ(" line 1: '0.5\\x00x' is not a number",
              scanned(scratch.path("rows.txt"), withNul, TauRowRule::Numbers));
}

struct RowsCase {
    const char* name;
    std::string text;
    const char* numbers;
    const char* finite;
};

TEST(TauRowScanTest, RowWidthsBlankLinesAndTheLastLine) {
    const RowsCase cases[] = {
        {"empty", "", "rows 0", "rows 0"},
        {"no line end at the end", "1\t0\n0\t1", "rows 2", "rows 2"},
        {"trailing tabs and empty fields", "1\t\t0\t\n\t0\t1\r\n", "rows 2", "rows 2"},
        {"a row cut short", "1\t0\n0.5", " line 2: tau row with 1 values, expected 2",
         " line 2: tau row with 1 value, expected 2 (one per class)"},
        {"a row too wide", "1\t0\t0\n", " line 1: tau row with 3 values, expected 2",
         " line 1: tau row with 3 values, expected 2 (one per class)"},
        {"a word in a row too wide: the word first for the ICL, the width first else",
         "1\t0\tx\n", " line 1: 'x' is not a number",
         " line 1: tau row with 3 values, expected 2 (one per class)"},
        {"blank lines at the end", "1\t0\n\n \n\t\n", "rows 1", "rows 1"},
        {"a blank line between rows", "1\t0\n\n0\t1\n", "rows 2",
         " line 2: a blank line between the tau rows (not a file written by korvane)"},
        {"the blank line before a bad row wins", "1\t0\n \n\n0.5\n",
         " line 4: tau row with 1 values, expected 2",
         " line 2: a blank line between the tau rows (not a file written by korvane)"},
        {"a bad row before the blank wins", "0.5\n\n1\t0\n",
         " line 1: tau row with 1 values, expected 2",
         " line 1: tau row with 1 value, expected 2 (one per class)"},
    };
    ScratchDirectory scratch;
    for (const RowsCase& c : cases) {
        EXPECT_EQ(c.numbers, scanned(scratch.path("rows.txt"), c.text, TauRowRule::Numbers))
            << c.name;
        EXPECT_EQ(c.finite, scanned(scratch.path("rows.txt"), c.text, TauRowRule::FiniteNumbers))
            << c.name;
    }
}

// count rows of two values each, of varying length and notation.
std::vector<std::string> manyRows(size_t count) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back("0." + std::to_string(1000003 * i % 9999991) + "\t" +
                       std::to_string(i % 7) + "e-" + std::to_string(i % 13));
    return rows;
}

std::string joinedRows(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

TEST(TauRowScanTest, TheFirstBadLineIsNamedWhateverTheLanesAndThreads) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("rows.txt");
    const size_t count = 600;
    struct Spoil {
        const char* name;
        std::vector<size_t> lines;  // 0-based rows replaced by the text
        const char* text;
        const char* numbers;
        const char* finite;
    };
    const Spoil spoils[] = {
        {"none", {}, "", "rows 600", "rows 600"},
        {"first row", {0}, "0.5", " line 1: tau row with 1 values, expected 2",
         " line 1: tau row with 1 value, expected 2 (one per class)"},
        {"middle and later rows", {301, 302, 555}, "x\t1",
         " line 302: 'x' is not a number", " line 302: tau value 1 is 'x', not a finite number"},
        {"last row", {599}, "1\t2\t3", " line 600: tau row with 3 values, expected 2",
         " line 600: tau row with 3 values, expected 2 (one per class)"},
        {"blank lines", {17, 18, 400}, "", "rows 597",
         " line 18: a blank line between the tau rows (not a file written by korvane)"},
        {"infinite values", {123, 480}, "inf\t0", "rows 600",
         " line 124: tau value 1 is 'inf', not a finite number"},
    };
    const struct {
        uint64_t lanes;
        unsigned threads;
    } plans[] = {{1, 1}, {2, 1}, {4, 1}, {4, 4}, {7, 3}, {16, 4}, {64, 8}, {1000, 5}};
    for (const Spoil& spoil : spoils) {
        std::vector<std::string> rows = manyRows(count);
        for (size_t line : spoil.lines) rows[line] = spoil.text;
        const std::string text = joinedRows(rows);
        for (const auto& plan : plans) {
            const std::string where = std::string(spoil.name) + ", " + std::to_string(plan.lanes) +
                                      " lanes, " + std::to_string(plan.threads) + " threads";
            EXPECT_EQ(spoil.numbers,
                      scanned(path, text, TauRowRule::Numbers, plan.lanes, plan.threads))
                << where;
            EXPECT_EQ(spoil.finite,
                      scanned(path, text, TauRowRule::FiniteNumbers, plan.lanes, plan.threads))
                << where;
        }
    }
}

TEST(TauRowScanTest, LargeFileCountedByTheDefaultPlan) {
    // Large enough (20 MB) for two threads of four lanes each where the
    // machine has two cores.
    ScratchDirectory scratch;
    const std::string path = scratch.path("rows.txt");
    std::vector<std::string> rows = manyRows(1200000);
    rows.push_back("0.5");  // the last line, cut short and without a line end
    std::string text = joinedRows(rows);
    text.pop_back();
    writeText(path, "head\n" + text);
    const ByteFile file(path);
    try {
        countTauRows(file, 5, 2, 2, TauRowRule::FiniteNumbers);
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(path + " line 1200002: tau row with 1 value, expected 2 (one per class)",
                  std::string(error.what()));
    }
    writeText(path, "head\n" + joinedRows(manyRows(1200000)));
    const ByteFile whole(path);
    EXPECT_EQ(1200000u, countTauRows(whole, 5, 2, 2, TauRowRule::Numbers));
}

}  // namespace
