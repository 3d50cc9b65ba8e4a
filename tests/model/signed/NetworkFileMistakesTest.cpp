// Network files written by mistake: a wrong delimiter or layout, Windows line
// ends, a byte-order mark, words where numbers belong. The loader reads them
// as the format says and tells the user what it made of them; a file from
// which no tie at all could be read is refused rather than estimated as a
// network without ties.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace {

using korvane::DoubleVector;
using korvane::MATRIX_FORMAT;
using korvane::SPARSE_FORMAT;

struct MistakeCase {
    const char* name;
    const char* text;
    int format;
    const char* delim;
    bool usable;         // hasNetwork() after the load
    uint32_t edges;      // when usable
    const char* shown;   // printed by the loader; empty: nothing is checked
    const char* absent;  // must not be printed; empty: nothing is checked
};

void PrintTo(const MistakeCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkFileMistakeTest : public model_test::ModelTest,
                               public testing::WithParamInterface<MistakeCase> {};

TEST_P(NetworkFileMistakeTest, IsReadAsTheFormatSaysAndReported) {
    const MistakeCase& c = GetParam();
    korvane::NRMMExcessTrustModel model;
    const std::string printed =
        load(model, std::string(c.text, std::char_traits<char>::length(c.text)), c.format, c.delim);
    EXPECT_EQ(c.usable, model.hasNetwork()) << printed;
    if (c.usable) {
        EXPECT_EQ(c.edges, model.numOfEdges) << printed;
    }
    if (*c.shown != '\0') {
        EXPECT_NE(std::string::npos, printed.find(c.shown)) << printed;
    }
    if (*c.absent != '\0') {
        EXPECT_EQ(std::string::npos, printed.find(c.absent)) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NetworkFileMistakeTest,
    testing::Values(
        MistakeCase{"BlankSeparatedReadWithTheTab", "3\n0 1 1\n1 0 -1\n", SPARSE_FORMAT, "\t",
                    false, 0,
                    "Skipped 2 lines that do not hold 3 fields separated by a tab (lines 2, 3)\n"
                    "The number of edges is 0\n"
                    "No tie could be read from the network file ",
                    ""},
        MistakeCase{"TabSeparatedReadWithTheBlank", "2\n0\t1\t1\n", SPARSE_FORMAT, " ", false, 0,
                    "do not hold 3 fields separated by a blank", ""},
        MistakeCase{"SomeLinesWithTheWrongDelimiter", "3\n0\t1\t1\n1 0 -1\n2\t0\t-1\n",
                    SPARSE_FORMAT, "\t", true, 2,
                    "Skipped 1 lines that do not hold 3 fields separated by a tab (line 3)\n",
                    "No tie could be read"},
        MistakeCase{"BlankLinesAreNotReported", "3\n\n0\t1\t1\n \t\r\n\n", SPARSE_FORMAT, "\t",
                    true, 1, "", "Skipped"},
        // Two rows of three fields: a matrix of N = 3 cut short, refused.
        MistakeCase{"SparseFileReadAsAMatrix", "3\n0\t1\t1\n1\t0\t-1\n", MATRIX_FORMAT, "\t", false,
                    0, "", "Skipped"},
        MistakeCase{"MatrixRowsShorterThanN", "3\n0\t1\n1\t0\n", MATRIX_FORMAT, "\t", false, 0,
                    "Skipped 2 matrix rows that do not hold N = 3 fields separated by a tab "
                    "(lines 2, 3)\n",
                    ""},
        // A word as a tie value is no sign, and a line whose sender or
        // receiver is a word (a header line, say) names no vertex: both are
        // skipped, reported on standard error (NetworkTieValueTest).
        MistakeCase{"WordsWhereNumbersBelong", "3\nfrom\tto\tsign\n1\tx\t1\n1\t2\tpos\n2\t0\t-1\n",
                    SPARSE_FORMAT, "\t", true, 1, "The number of edges is 1\n", "Skipped"},
        MistakeCase{"WordInAMatrixRow", "2\n0\tx\n-1\t0\n", MATRIX_FORMAT, "\t", true, 1,
                    "The number of edges is 1\n", "Skipped"},
        MistakeCase{"ByteOrderMarkBeforeN",
                    "\xEF\xBB\xBF"
                    "3\n0\t1\t1\n",
                    SPARSE_FORMAT, "\t", false, 0,
                    "holds no vertex: its first line should hold the number of vertices N, a "
                    "positive integer, but it holds \"\\xEF\\xBB\\xBF3\" (the line begins with a "
                    "UTF-8 byte-order mark",
                    ""},
        MistakeCase{"EmptyFile", "", SPARSE_FORMAT, "\t", false, 0,
                    "holds no vertex: its first line should hold the number of vertices N, a "
                    "positive integer, but the file is empty\n",
                    ""},
        MistakeCase{"WordInsteadOfN", "vertices\t3\n0\t1\t1\n", SPARSE_FORMAT, "\t", false, 0,
                    "but it holds \"vertices\\t3\"\n", ""},
        MistakeCase{"ZeroVertices", "0\n", SPARSE_FORMAT, "\t", false, 0, "but it holds \"0\"\n",
                    ""}),
    [](const testing::TestParamInfo<MistakeCase>& p) { return std::string(p.param.name); });

// Windows line ends: every line of a file written with CR LF reads exactly
// as the same line with LF, in both layouts and with both delimiters, also
// where a trailing delimiter stands before the carriage return.
class WindowsLineEndTest : public model_test::ModelTest {};

TEST_F(WindowsLineEndTest, CarriageReturnLineEndsReadLikeLineFeeds) {
    std::mt19937 rng(17);
    const model_test::RandomNetwork network = model_test::makeRandomNetwork(9, rng);
    std::string matrix = "9\n";
    for (int i = 0; i < network.n; ++i) {
        for (int j = 0; j < network.n; ++j)
            matrix += std::to_string(network.tie[i][j]) + (j + 1 < network.n ? " " : "");
        matrix += "\n";
    }
    struct Layout {
        std::string text;
        int format;
        const char* delim;
    };
    std::string blankSparse = network.sparseText;
    for (char& c : blankSparse)
        if (c == '\t') c = ' ';
    const Layout layouts[] = {{network.sparseText, SPARSE_FORMAT, "\t"},
                              {blankSparse, SPARSE_FORMAT, " "},
                              {matrix, MATRIX_FORMAT, " "}};
    for (const Layout& layout : layouts) {
        std::string crlf;
        std::string trailing;  // a delimiter before every CR LF
        for (char c : layout.text) {
            if (c == '\n') {
                crlf += "\r\n";
                trailing += std::string(layout.delim) + "\r\n";
            } else {
                crlf += c;
                trailing += c;
            }
        }
        korvane::NRMMExcessTrustModel lf;
        load(lf, layout.text, layout.format, layout.delim, "lf.txt");
        ASSERT_TRUE(lf.hasNetwork());
        for (const std::string& text : {crlf, trailing}) {
            korvane::NRMMExcessTrustModel windows;
            const std::string printed =
                load(windows, text, layout.format, layout.delim, "crlf.txt");
            EXPECT_TRUE(windows.hasNetwork()) << printed;
            EXPECT_EQ(lf.numOfVertices, windows.numOfVertices);
            EXPECT_EQ(lf.numOfEdges, windows.numOfEdges) << printed;
            EXPECT_EQ(lf.excessTrustDegrees, windows.excessTrustDegrees);
            EXPECT_EQ(lf.negDensity, windows.negDensity);
            EXPECT_EQ(lf.negReciprocity, windows.negReciprocity);
            EXPECT_EQ(lf.posReciprocity, windows.posReciprocity);
            EXPECT_EQ(std::string::npos, printed.find("Skipped")) << printed;
        }
    }
}

}  // namespace
