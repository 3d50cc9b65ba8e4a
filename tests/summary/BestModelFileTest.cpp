// The streaming reader of best-model files: the parameter lines as written,
// the tau rows one at a time, a rewind, and a clear message for each way a
// file can be broken.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "summary/BestModelFile.h"
#include "summary/TextFields.h"
#include "summary/SummaryTestSupport.h"

namespace {

using korvane::BestModelReader;
using korvane::InputError;
using korvane::TauRow;
using summarytest::fixture;
using summarytest::ScratchDirectory;
using summarytest::writeText;

const std::string HEADER =
    "alpha:\n0.25\t0.75\nexcessTrustTheta:\n-1.5\t2e-1\nnegDenTheta:\n-3\nposDenTheta:\n"
    "negRecTheta:\n1.5\nposRecTheta:\n2\ntau:\n";

// The values are compared as strings, so a reader that converted and printed them again, turning
// 0.4000000000 into 0.4, would fail here.
TEST(BestModelFileTest, ParametersAreTheTextOfTheFile) {
    BestModelReader model(fixture("members/bestModel_3_30_30.txt"));
    const korvane::BestModelParameters& p = model.parameters();
    EXPECT_EQ((std::vector<std::string>{"0.4000000000", "0.4000000000", "0.2000000000"}), p.alpha);
    EXPECT_EQ((std::vector<std::string>{"-1.2500000000", "0.5000000000", "-2.0000000000"}),
              p.excessTrustTheta);
    EXPECT_EQ("-3.0000000000", p.negDenTheta);
    EXPECT_EQ("1.5000000000", p.negRecTheta);
    EXPECT_EQ("2.0000000000", p.posRecTheta);
    EXPECT_EQ(3u, p.numOfClasses());
}

TEST(BestModelFileTest, RowsStreamAndRewind) {
    BestModelReader model(fixture("members/bestModel_3_30_30.txt"));
    TauRow row;
    ASSERT_TRUE(model.nextRow(row));
    EXPECT_EQ((std::vector<std::string>{"0.9000000000", "0.0500000000", "0.0500000000"}),
              row.fields);
    EXPECT_DOUBLE_EQ(0.9, row.values[0]);
    // The row checked above is already read, so the count starts at 1.
    size_t rows = 1;
    while (model.nextRow(row)) ++rows;
    // The call that ends the loop returns false and must leave row alone: the check of fields[1]
    // below still reads the last row from it.
    EXPECT_EQ(5u, rows);
    EXPECT_EQ(5u, model.rowsRead());
    // The last line has no line end, as the engine writes it.
    EXPECT_EQ("0.6000000000", row.fields[1]);
    // A rewind goes back to the first tau row, not to the parameters, and sets the row count back
    // to 0.
    model.rewind();
    EXPECT_EQ(0u, model.rowsRead());
    ASSERT_TRUE(model.nextRow(row));
    EXPECT_EQ("0.9000000000", row.fields[0]);
}

TEST(BestModelFileTest, WindowsLineEndsAndTrailingBlankLinesAreRead) {
    ScratchDirectory scratch;
    std::string text = HEADER + "0.5\t0.5\n1\t0\n\n\n";
    std::string crlf;
    // Each line end becomes a carriage return and a line feed. A reader that kept the carriage
    // return would give "-3\r" for negDenTheta.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeText(scratch.path("m.txt"), crlf);
    BestModelReader model(scratch.path("m.txt"));
    EXPECT_EQ("-3", model.parameters().negDenTheta);
    TauRow row;
    while (model.nextRow(row)) {
    }
    // The two blank lines at the end are neither rows nor an error, unlike a blank line with
    // another row after it, which is refused in the cases below.
    EXPECT_EQ(2u, model.rowsRead());
}

// The message is compared whole, with the path put in front, so a change of wording or of a line
// number in the reader must be made here too.
struct BrokenModelCase {
    const char* name;
    std::string text;
    std::string message;  // after "PATH"
};

TEST(BestModelFileTest, BrokenFilesAreNamedWithTheirLine) {
    const BrokenModelCase cases[] = {
        {"empty file", "",
         ": empty file (a best-model file of modes 0 and 1 begins with 'alpha:')"},
        {"fitted model file given instead", "18\n2\n0.5\t0.5\n-1\t-2\n-3\n1\n2\n",
         " line 1: expected the label 'alpha:', found '18' (a fitted model file for mode 2 "
         "begins with N; a best-model file of modes 0 and 1 with 'alpha:')"},
        {"label missing", "alpha:\n0.5\t0.5\nnegDenTheta:\n-3\n",
         " line 3: expected the label 'excessTrustTheta:', found 'negDenTheta:' (not a "
         "best-model file of modes 0 and 1, or one cut short)"},
        {"cut after a label", "alpha:\n",
         " line 1: the file ends where the values of 'alpha:' "
         "should be"},
        {"no class proportions", "alpha:\n\n", " line 2: no values of 'alpha:'"},
        {"a word for a value", "alpha:\n0.5\tx\n",
         " line 2: value 2 of 'alpha:' is 'x', not a "
         "finite number"},
        {"an infinite value", "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\tinf\n",
         " line 4: value 2 of 'excessTrustTheta:' is 'inf', not a finite number"},
        {"thetas for another K", "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\n",
         " line 4: 1 value of 'excessTrustTheta:' for 2 class proportions"},
        {"two values of a network-wide parameter",
         "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\t-2\nnegDenTheta:\n-3\t-4\n",
         " line 6: expected one value of 'negDenTheta:', found 2"},
        {"a value after posDenTheta:",
         "alpha:\n0.5\t0.5\nexcessTrustTheta:\n-1\t-2\nnegDenTheta:\n-3\nposDenTheta:\n0\n",
         " line 8: expected the label 'negRecTheta:', found '0' (not a best-model file of modes "
         "0 and 1, or one cut short)"},
        {"tau row of another width", HEADER + "0.5\t0.5\n1\n",
         " line 14: tau row with 1 value, expected 2 (one per class)"},
        {"tau value not a number", HEADER + "0.5\t0.5\n1\tnan\n",
         " line 14: tau value 2 is 'nan', not a class probability (a number from 0 to 1)"},
        {"tau value below 0", HEADER + "0.5\t0.5\n-0.5\t1.5\n0\t1\n",
         " line 14: tau value 1 is '-0.5', not a class probability (a number from 0 to 1)"},
        {"blank line between tau rows", HEADER + "0.5\t0.5\n\n1\t0\n",
         " line 14: a blank line between the tau rows (not a file written by korvane)"},
        {"cut inside the last row", HEADER + "0.5000000000\t0.5000000000\n0.2500000000\t0.7",
         " line 14: the values of the last tau row sum to 0.95, not 1: the file was cut inside "
         "its last row (or the row holds no class probabilities)"},
    };
    ScratchDirectory scratch;
    // The cases share one path, so each write replaces the file of the case before it.
    for (const BrokenModelCase& c : cases) {
        const std::string path = scratch.path("model.txt");
        writeText(path, c.text);
        // The outer try takes two kinds of failure. A broken header throws from the constructor,
        // and the row checks are then never reached; a broken tau row throws only while rows are
        // read.
        try {
            BestModelReader model(path);
            // The rows counted without converting them (icl, params, fitted,
            // blocks) are refused as the rows read one by one (members).
            try {
                // The error is caught here so that the same reader can go on to nextRow. A failed
                // countRows must therefore leave it able to read from the first row and to name
                // the same line again.
                model.countRows();
                ADD_FAILURE() << c.name << ": no error from countRows";
            } catch (const InputError& error) {
                EXPECT_EQ(path + c.message, error.what()) << c.name << ", countRows";
            }
            TauRow row;
            while (model.nextRow(row)) {
            }
            // This is reached only if nothing was thrown. ADD_FAILURE does not end the test, so
            // the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InputError& error) {
            EXPECT_EQ(path + c.message, error.what()) << c.name;
        }
    }
}

TEST(BestModelFileTest, MissingFileAndDirectoryAreNamed) {
    ScratchDirectory scratch;
    // The expected messages hold the scratch path, which is known only at run time, so here the
    // whole message is stored and not just the part after the path.
    const struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing", scratch.path("none.txt"), scratch.path("none.txt") + ": no such file"},
        {"directory", scratch.path(), scratch.path() + ": is a directory, not a file"},
    };
    for (const auto& c : cases) {
        try {
            // Both errors must come from the constructor, since no row is asked for.
            BestModelReader model(c.path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InputError& error) {
            EXPECT_EQ(c.message, error.what()) << c.name;
        }
    }
}

}  // namespace
