// The count of tau rows without converting their numbers: it must take and
// refuse exactly the rows that the line-by-line reader takes and refuses,
// and name the same line, however the rows are cut into lanes and threads.

#include <cstdio>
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
using summarytest::ScratchDirectory;
using summarytest::writeText;

// The rows of text counted from its start (its first line is line 1) with
// two classes; the message of the error after the path, or "rows N".
std::string scanned(const std::string& path, const std::string& text, uint64_t lanes = 1,
                    unsigned threads = 1) {
    writeText(path, text);
    const ByteFile file(path);
    try {
        return "rows " + std::to_string(countTauRows(file, 0, 1, 2, lanes, threads));
    } catch (const InputError& error) {
        const std::string message = error.what();
        return message.compare(0, path.size(), path) == 0 ? message.substr(path.size()) : message;
    }
}

// The message for value 1 of line 1 given as field.
std::string notAProbability(const std::string& field) {
    return " line 1: tau value 1 is '" + field +
           "', not a class probability (a number from 0 to 1)";
}

TEST(TauRowScanTest, FieldsAreTakenAsTheLineByLineReaderTakesThem) {
    // Class probabilities in any notation; those of the engine's fixed
    // notation are taken by the automaton, the others by the slow check.
    const char* const taken[] = {
        "0.5000000000",
        "1",
        "0",
        "1.0000000000",
        "0.",
        "1.",
        ".5",
        "+0.5",
        "-0",
        "-0.0",
        "5.e-3",
        "2.5E-01",
        "1e-320",  // underflows to a subnormal, still a number
        "00.25",
        "0x1p-3",                  // other notations
        "0.99999999999999999999",  // rounds to 1
        "1.00000000000000000001",  // rounds to 1 too
        "  0.5 \r",                // blanks around a field
    };
    const char* const refused[] = {
        "-0.5", "-1e-300",   "1.5", "2",      "1.0000001", "10",     "1e99", "12345678901234567890",
        "nan",  "-Infinity", "INF", "nan(7)", "1e400",     "1.2.3",  "1e",   "e5",
        ".",    "-",         "+",   "infin",  "0.5 0.5",   "alpha:",
    };
    ScratchDirectory scratch;
    // The field on the first of two rows: the last row, whose sum is
    // checked, is whole.
    for (const char* field : taken)
        EXPECT_EQ("rows 2",
                  scanned(scratch.path("rows.txt"), std::string(field) + "\t0.5\n0.5\t0.5\n"))
            << field;
    for (const char* field : refused) {
        std::string shown = field;
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r')) shown.pop_back();
        EXPECT_EQ(notAProbability(shown),
                  scanned(scratch.path("rows.txt"), std::string(field) + "\t0.5\n0.5\t0.5\n"))
            << field;
    }
    // A NUL byte inside a field is no number, and is shown as an escape.
    const std::string withNul = std::string("0.5\0x\t0.5\n0.5\t0.5\n", 15);
    EXPECT_EQ(notAProbability("0.5\\x00x"), scanned(scratch.path("rows.txt"), withNul));
}

struct RowsCase {
    const char* name;
    std::string text;
    const char* expected;
};

TEST(TauRowScanTest, RowWidthsBlankLinesAndTheLastRow) {
    const RowsCase cases[] = {
        {"empty", "", "rows 0"},
        {"no line end at the end", "1\t0\n0\t1", "rows 2"},
        {"trailing tabs and empty fields", "1\t\t0\t\n\t0\t1\r\n", "rows 2"},
        {"a row cut short", "1\t0\n0.5",
         " line 2: tau row with 1 value, expected 2 (one per class)"},
        {"a row too wide", "1\t0\t0\n",
         " line 1: tau row with 3 values, expected 2 (one per class)"},
        {"a word in a row too wide: the width first", "1\t0\tx\n",
         " line 1: tau row with 3 values, expected 2 (one per class)"},
        {"blank lines at the end", "1\t0\n\n \n\t\n", "rows 1"},
        {"a blank line between rows", "1\t0\n\n0\t1\n",
         " line 2: a blank line between the tau rows (not a file written by korvane)"},
        {"the blank line before a bad row wins", "1\t0\n \n\n0.5\n",
         " line 2: a blank line between the tau rows (not a file written by korvane)"},
        {"a bad row before the blank wins", "0.5\n\n1\t0\n",
         " line 1: tau row with 1 value, expected 2 (one per class)"},
        {"the last row cut inside a number", "0.25\t0.75\n0.4197411969\t0.58",
         " line 2: the values of the last tau row sum to 0.9997411969, not 1: the file was cut "
         "inside its last row (or the row holds no class probabilities)"},
        {"the last row without its last digits", "0.25\t0.75\n0.4197411969\t0.58025880",
         " line 2: the values of the last tau row sum to 0.9999999969, not 1: the file was cut "
         "inside its last row (or the row holds no class probabilities)"},
        {"the last row before blank lines", "0.5\t0.5\n0.25\t0.25\n\n",
         " line 2: the values of the last tau row sum to 0.5, not 1: the file was cut inside its "
         "last row (or the row holds no class probabilities)"},
        // Within the rounding of ten decimals, and cuts that change no value.
        {"rounded to the decimals written", "0.3333333333\t0.6666666666", "rows 1"},
        {"a cut that loses only zeros", "0.5\t0.5\n1.0000000000\t0.00", "rows 2"},
        {"hand-written rows", "0.5\t0.5\n1\t0", "rows 2"},
    };
    ScratchDirectory scratch;
    for (const RowsCase& c : cases)
        EXPECT_EQ(c.expected, scanned(scratch.path("rows.txt"), c.text)) << c.name;
}

// count rows of two class probabilities each, of varying length and
// notation, each summing to 1.
std::vector<std::string> manyRows(size_t count) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < count; ++i) {
        const unsigned long p = 1000003ul * i % 9999991ul;
        char first[16], second[16];
        std::snprintf(first, sizeof first, "0.%07lu", p);
        if (i % 5 == 0)
            std::snprintf(second, sizeof second, "%lue-7", 10000000ul - p);
        else
            std::snprintf(second, sizeof second, p == 0 ? "1.0000000" : "0.%07lu", 10000000ul - p);
        rows.push_back(std::string(first) + "\t" + second);
    }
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
        const char* expected;
    };
    const Spoil spoils[] = {
        {"none", {}, "", "rows 600"},
        {"first row", {0}, "0.5", " line 1: tau row with 1 value, expected 2 (one per class)"},
        {"middle and later rows",
         {301, 302, 555},
         "x\t1",
         " line 302: tau value 1 is 'x', not a class probability (a number from 0 to 1)"},
        {"last row",
         {599},
         "1\t2\t3",
         " line 600: tau row with 3 values, expected 2 (one per class)"},
        {"blank lines",
         {17, 18, 400},
         "",
         " line 18: a blank line between the tau rows (not a file written by korvane)"},
        {"infinite values",
         {123, 480},
         "inf\t0",
         " line 124: tau value 1 is 'inf', not a class probability (a number from 0 to 1)"},
        {"values outside 0 to 1",
         {250},
         "1\t-0.5",
         " line 251: tau value 2 is '-0.5', not a class probability (a number from 0 to 1)"},
        {"the last row cut",
         {599},
         "0.5\t0.3",
         " line 600: the values of the last tau row sum to 0.8, not 1: the file was cut inside "
         "its last row (or the row holds no class probabilities)"},
    };
    const struct {
        uint64_t lanes;
        unsigned threads;
    } plans[] = {{1, 1}, {2, 1}, {4, 1}, {4, 4}, {7, 3}, {16, 4}, {64, 8}, {1000, 5}};
    for (const Spoil& spoil : spoils) {
        std::vector<std::string> rows = manyRows(count);
        for (size_t line : spoil.lines) rows[line] = spoil.text;
        const std::string text = joinedRows(rows);
        for (const auto& plan : plans)
            EXPECT_EQ(spoil.expected, scanned(path, text, plan.lanes, plan.threads))
                << spoil.name << ", " << plan.lanes << " lanes, " << plan.threads << " threads";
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
        countTauRows(file, 5, 2, 2);
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(path + " line 1200002: tau row with 1 value, expected 2 (one per class)",
                  std::string(error.what()));
    }
    writeText(path, "head\n" + joinedRows(manyRows(1200000)));
    const ByteFile whole(path);
    EXPECT_EQ(1200000u, countTauRows(whole, 5, 2, 2));
}

}  // namespace
