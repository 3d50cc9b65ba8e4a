// The network file checks through the built executable: a network the
// estimation modes refuse (no tie left, N not a plain integer, a matrix cut
// short, a device without line ends) ends with status 255, a message on
// standard error and nothing in the output directory; lines that name no
// vertex, values that are not signs, repeated pairs and self-ties are
// skipped and reported and the job goes on; and a bootstrap
// sample without ties is still refitted, as before.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using test_files::readFile;
using test_files::writeFile;

struct CheckRow {
    const char* name;
    std::vector<std::string> arguments;
    std::string configuration;
    // Written as net.txt unless empty; "@ties" stands for the tie lines of
    // the 18-vertex test network.
    std::string network;
    int status;
    std::vector<std::string> errors;  // parts of standard error, in this order
    std::vector<std::string> shown;   // parts of standard output, in this order
};

void PrintTo(const CheckRow& c, std::ostream* os) {
    *os << c.name;
}

std::string estimation(const char* format, const char* delim, const char* file = "net.txt") {
    return std::string("Model_Type\t1\nData_File\t") + file + "\nData_Format\t" + format +
           "\nDelim\t" + delim + "\n";
}

const std::vector<std::string> kMode0 = {"0", "conf.txt", "out", "2", "1", "1"};
const std::vector<std::string> kMode1 = {"1", "conf.txt", "out", "2", "1", "1"};
const char* const kNoTie =
    "holds 18 vertices but no tie (after the lines reported as skipped): "
    "there is nothing to estimate\n";

std::vector<CheckRow> rows() {
    const std::string sparse = estimation("0", "1");
    return {
        {"EveryTieOutOfRange",
         kMode0,
         sparse,
         "18\n18\t0\t1\n0\t4294967297\t-1\n",
         255,
         {"Skipped 2 ties of the network file net.txt with a vertex number outside 0..N-1, N = "
          "18 (lines 2, 3)\n",
          std::string("The network file net.txt ") + kNoTie},
         {"Skipped 2 ties with a vertex number outside 0..N-1 (lines 2, 3)\n"}},
        {"OnlyTheLineOfN", kMode1, sparse, "18\n", 255, {kNoTie}, {}},
        {"MatrixOfZeros",
         kMode0,
         estimation("1", "0"),
         "2\n0 0\n0 0\n",
         255,
         {"holds 2 vertices but no tie"},
         {}},
        {"ExponentAsN",
         kMode0,
         sparse,
         "1e3\n@ties",
         255,
         {"The network file net.txt cannot be read: line 1 should hold the number of vertices N, "
          "a plain decimal integer, but its first field is \"1e3\"\n"},
         {"cannot be estimated"}},
        {"MatrixCutShort",
         kMode1,
         estimation("1", "0"),
         "3\n0 1 -1\n1 0 0\n",
         255,
         {"The network file net.txt is cut short: its first line gives N = 3 vertices, so 3 "
          "matrix rows should follow it, but 2 do\n"},
         {"cannot be estimated"}},
        {"DeviceAsNetwork",
         kMode0,
         estimation("0", "1", "/dev/zero"),
         "",
         255,
         {"The network file /dev/zero cannot be read: line 1 is longer than 1048576 bytes"},
         {"cannot be estimated"}},
        {"HeaderLineAndAWrappingVertex",
         kMode0,
         sparse,
         "18\nsender\treceiver\tsign\n@ties4294967297\t0\t1\n",
         0,
         {"Skipped 1 lines of the network file net.txt whose sender or receiver is not a plain "
          "decimal integer (line 2; the first holds \"sender\\treceiver\\tsign\")\n"},
         {"Skipped 1 ties with a vertex number outside 0..N-1 (line 106)\n",
          "The number of edges is 103\n", "Run 0 achieved a LLH = "}},
        // Lines that are no ties of a signed network are skipped, said on
        // standard error, and the fit goes on with the ties that stand.
        {"RatingsAreSkipped",
         kMode0,
         sparse,
         "18\n@ties0\t3\t3\n2\t5\t0\n",
         0,
         {"Skipped 2 lines of the network file net.txt whose value is neither 1 nor -1, the two "
          "signs of a tie (lines 105, 106; the first holds \"0\\t3\\t3\"): map ratings or "
          "weights to signs (1 or -1) before the fit\n"},
         {"The number of edges is 103\n", "Run 0 achieved a LLH = "}},
        {"RepeatedPairIsSkipped",
         kMode1,
         sparse,
         "18\n@ties0\t1\t-1\n",
         0,
         {"Skipped 1 lines of the network file net.txt that repeat the sender and receiver of an "
          "earlier line, whose tie stands (line 105)\n"},
         {"The number of edges is 103\n", "Run 0 achieved a LLH = "}},
        {"MatrixDiagonalIsSkipped",
         kMode0,
         estimation("1", "0"),
         "3\n1 1 -1\n-1 0 1\n1 1 -1\n",
         0,
         {"Skipped 2 self-ties of the network file net.txt, diagonal entries that tie a vertex to "
          "itself, which the model leaves out (lines 2, 4)\n"},
         {"The number of edges is 6\n", "Run 0 achieved a LLH = "}},
        // Ties this improbable leave the drawn samples empty: they are
        // refitted, as a bootstrap needs.
        {"BootstrapSamplesWithoutTies",
         {"2", "1", "2", "fitted.txt", "conf.txt", "out"},
         "Model_Type\t2\nMax_Num_Of_EM_Iterations\t3\n",
         "",
         0,
         {},
         {"Estimating samples!\n", "The number of edges is 0\n", "The number of edges is 0\n"}},
    };
}

class NetworkFileChecksEndToEnd
    : public test_files::ScratchDirectory<::testing::TestWithParam<CheckRow>> {
protected:
    NetworkFileChecksEndToEnd() : ScratchDirectory("korvane-network-checks") {}
};

void expectInOrder(const std::vector<std::string>& parts, const std::string& text) {
    size_t from = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, from);
        EXPECT_NE(std::string::npos, found) << "missing, or out of order: [" << part << "]\n"
                                            << text;
        if (found != std::string::npos) from = found + part.size();
    }
}

TEST_P(NetworkFileChecksEndToEnd, EndsWithItsStatusAndSaysWhy) {
    const CheckRow& c = GetParam();
    ASSERT_EQ(0, ::mkdir(at("out").c_str(), 0755));
    writeFile(at("conf.txt"), c.configuration);
    writeFile(at("fitted.txt"), "18\n2\n0.5\t0.5\n-40\t-40\n-80\n0\n0\n");
    if (!c.network.empty()) {
        std::string text = c.network;
        const std::string network = readFile(std::string(KORVANE_TEST_DATA) + "/sampson.txt");
        const size_t ties = text.find("@ties");
        if (ties != std::string::npos)
            text.replace(ties, 5, network.substr(network.find('\n') + 1));
        writeFile(at("net.txt"), text);
    }
    const e2e::ProgramResult result = e2e::runInDirectory(KORVANE_EXE, c.arguments, work);
    const std::string out = readFile(at("stdout.txt"));
    const std::string errors = readFile(at("stderr.txt"));
    ASSERT_TRUE(result.exited()) << result.describe() << "\n" << errors;
    EXPECT_EQ(c.status, result.exitStatus) << errors;
    expectInOrder(c.errors, errors);
    expectInOrder(c.shown, out);
    if (c.status != 0) {
        EXPECT_FALSE(errors.empty()) << "nothing on standard error; standard output:\n" << out;
        EXPECT_TRUE(fs::is_empty(at("out"))) << "the failed job wrote into out/";
    } else if (c.arguments[0] == "2") {
        EXPECT_EQ("", e2e::withoutConvergenceAccount(errors));
        EXPECT_TRUE(fs::exists(at("out/estimates/parameters2.txt")));
    }
    // The line reader holds at most its bound of one line, whatever the
    // file: a device without line ends once grew to gigabytes.
    struct rusage usage;
    ASSERT_EQ(0, ::getrusage(RUSAGE_CHILDREN, &usage));
    EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "kilobytes at most in a child";
}

INSTANTIATE_TEST_SUITE_P(Rows, NetworkFileChecksEndToEnd, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<CheckRow>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
