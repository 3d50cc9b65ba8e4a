// The checks that keep a network file from being read as another network:
// vertex fields that are not whole integers or lie beyond the range of int
// (they once wrapped onto real vertices), a first line whose N is not a plain
// integer, lines without a sane length (a device or a binary file), and a
// matrix cut short. What is skipped is reported with its line numbers; what
// cannot be read leaves the model without a network.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::MATRIX_FORMAT;
using korvane::SPARSE_FORMAT;

struct CheckCase {
    std::string name;
    std::string text;
    int format;
    const char* delim;
    bool usable;     // hasNetwork() after the load
    uint32_t edges;  // when usable
    // Parts of standard output and standard error; empty: nothing is checked.
    std::string shown;
    std::string error;
    std::string absent;  // printed on neither stream; empty: nothing is checked
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

const size_t kMiB = 1 << 20;

// A matrix row of n zeros, each followed by `pad` blanks.
std::string paddedZeroRow(size_t n, size_t pad) {
    std::string row;
    for (size_t j = 0; j < n; ++j) row += "0" + std::string(pad, ' ');
    return row;
}

std::vector<CheckCase> cases() {
    const std::string sparseBound = "is longer than 1048576 bytes";
    return {
        // --- vertex fields
        // Read by atoi these were vertices 1, 1, -1, 0 (a self-tie) and -1
        // twice (another).
        {"VerticesBeyondIntAreOutOfRange",
         "3\n4294967297\t0\t1\n1\t-4294967295\t-1\n0\t99999999999999999999\t1\n"
         "4294967296\t0\t1\n99999999999\t99999999998\t1\n0\t1\t1\n",
         SPARSE_FORMAT, "\t", true, 1,
         "Skipped 5 ties with a vertex number outside 0..N-1 (lines 2, 3, 4, 5, 6)\n",
         " with a vertex number outside 0..N-1, N = 3 (lines 2, 3, 4, 5, 6)\n", ""},
        {"VerticesThatAreNotWholeIntegers", "3\n1.7\t2\t1\n1e0\t2\t1\n0\t2x\t1\n-\t1\t1\n0\t1\t1\n",
         SPARSE_FORMAT, "\t", true, 1, "The number of edges is 1\n",
         "whose sender or receiver is not a plain decimal integer (lines 2, 3, 4, 5; the first "
         "holds \"1.7\\t2\\t1\")\n",
         "counts as 0"},
        {"HeaderLineOfWords", "3\nfrom to sign\n0 1 1\n", SPARSE_FORMAT, " ", true, 1, "",
         "not a plain decimal integer (line 2; the first holds \"from to sign\")\n", "counts as 0"},
        // The engine refuses such a network; a bootstrap sample may be one.
        {"EveryTieOutOfRange", "2\n2\t0\t1\n0\t5\t-1\n", SPARSE_FORMAT, "\t", true, 0,
         "Skipped 2 ties with a vertex number outside 0..N-1 (lines 2, 3)\n",
         " with a vertex number outside 0..N-1, N = 2 (lines 2, 3)\n", ""},
        // --- the number of vertices
        {"ExponentAsN", "1e3\n0\t1\t1\n", SPARSE_FORMAT, "\t", false, 0, "",
         "cannot be read: line 1 should hold the number of vertices N, a plain decimal integer, "
         "but its first field is \"1e3\"\n",
         "The number of vertices is"},
        {"DecimalAsN", "2.5\n0\t1\t1\n", SPARSE_FORMAT, "\t", false, 0, "",
         "but its first field is \"2.5\"\n", ""},
        {"TextAfterN", "18 vertices\n0\t1\t1\n", SPARSE_FORMAT, "\t", false, 0, "",
         "but its first field is \"18 vertices\"\n", ""},
        {"NulByteAfterN", std::string("3\0\n0\t1\t1\n", 9), SPARSE_FORMAT, "\t", false, 0, "",
         "but its first field is \"3\\x00\"\n", ""},
        {"BlanksAroundNAndAnotherField", " +3 \t103\n0\t1\t1\n", SPARSE_FORMAT, "\t", true, 1,
         "The number of vertices is 3\n", "", "plain decimal integer"},
        // --- line length
        {"SparseLineOfExactlyTheBound", "3\n0\t1\t" + std::string(kMiB - 5, '0') + "1\n1\t0\t1\n",
         SPARSE_FORMAT, "\t", true, 2, "The number of edges is 2\n", "", "longer than"},
        {"SparseLineBeyondTheBound",
         "3\n0\t1\t1\n0\t1\t" + std::string(kMiB - 3, '0') + "\n1\t0\t1\n", SPARSE_FORMAT, "\t",
         false, 0, "", "cannot be read: line 3 " + sparseBound, "The number of edges is"},
        {"FirstLineBeyondTheBound", std::string(kMiB + 1, ' ') + "3\n0\t1\t1\n", SPARSE_FORMAT,
         "\t", false, 0, "", "cannot be read: line 1 " + sparseBound, "The number of vertices is"},
        {"NoLineEndAfterN", "3\n" + std::string(3 * kMiB, '1'), SPARSE_FORMAT, "\t", false, 0, "",
         "line 2 " + sparseBound, ""},
        // A matrix row may hold 32 bytes per vertex: 1280000 bytes for
        // N = 40000, beyond 1 MiB. (The one row given leaves it cut short.)
        {"MatrixRowWithinItsBound", "40000\n" + paddedZeroRow(40000, 30) + "\n", MATRIX_FORMAT, " ",
         false, 0, "", "so 40000 matrix rows should follow it, but 1 do\n", "longer than"},
        {"MatrixRowBeyondItsBound", "40000\n" + paddedZeroRow(40000, 32) + "\n", MATRIX_FORMAT, " ",
         false, 0, "", "line 2 is longer than 1280000 bytes", "cut short"},
        // --- matrix rows
        {"MatrixCutShort", "3\n0 1 0\n1 0 0\n", MATRIX_FORMAT, " ", false, 0,
         "The number of edges is 2\n",
         " is cut short: its first line gives N = 3 vertices, so 3 matrix rows should follow it, "
         "but 2 do\n",
         ""},
        {"MatrixOfNOnly", "2\n", MATRIX_FORMAT, "\t", false, 0, "", "but 0 do\n", ""},
        {"MatrixRowsBeyondN", "2\n0 1\n1 0\n1 0\n", MATRIX_FORMAT, " ", true, 2,
         "Skipped 1 matrix rows beyond the N rows of the network (line 4)\n",
         " beyond its N = 2 rows (line 4)\n", ""},
        // A short row still takes its row number, as a blank line does.
        {"MatrixWithAShortAndABlankRow", "3\n0 1 0\n\n1 0\n", MATRIX_FORMAT, " ", true, 1,
         "Skipped 1 matrix rows that do not hold N = 3 fields", "", "cut short"},
    };
}

class NetworkFileCheckTest : public model_test::ModelTest,
                             public testing::WithParamInterface<CheckCase> {};

TEST_P(NetworkFileCheckTest, ReadsOnlyWhatTheFileMeans) {
    const CheckCase& c = GetParam();
    korvane::NRMMExcessTrustModel model;
    testing::internal::CaptureStderr();
    const std::string printed = load(model, c.text, c.format, c.delim);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.usable, model.hasNetwork()) << printed << errors;
    if (c.usable) {
        EXPECT_EQ(c.edges, model.numOfEdges) << printed << errors;
    }
    if (!c.shown.empty()) {
        EXPECT_NE(std::string::npos, printed.find(c.shown)) << printed;
    }
    if (!c.error.empty()) {
        EXPECT_NE(std::string::npos, errors.find(c.error)) << errors;
        // A message on standard error names the file.
        EXPECT_NE(std::string::npos, errors.find("network file " + path("network.txt"))) << errors;
    } else {
        EXPECT_EQ("", errors);
    }
    if (!c.absent.empty()) {
        EXPECT_EQ(std::string::npos, printed.find(c.absent)) << printed;
        EXPECT_EQ(std::string::npos, errors.find(c.absent)) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, NetworkFileCheckTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

// A device without line ends (Data_File /dev/zero) once filled memory for as
// long as the job ran: the reading stops at the bound of the first line.
TEST_F(NetworkFileCheckTest, DeviceWithoutLineEndsStopsAtTheFirstLine) {
    korvane::NRMMExcessTrustModel model;
    testing::internal::CaptureStderr();
    model_test::captureStdout([&] { model.setData("/dev/zero", SPARSE_FORMAT, "\t"); });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(model.hasNetwork());
    EXPECT_EQ(
        "The network file /dev/zero cannot be read: line 1 is longer than 1048576 bytes, "
        "more than any line of a network file needs (is it a network file?)\n",
        errors);
}

}  // namespace
