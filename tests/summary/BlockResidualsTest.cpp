// korvane-summary blocks --network: the observed ties between the classes
// of a best model against the expected ones. A hand-made network whose
// counts are made again here pair by pair, networks drawn from a model with
// its own classes (residuals centred on 0), and the refusals.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "summary/BlockShares.h"
#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::shellQuote;
using summarytest::writeText;

std::vector<std::vector<std::string>> rowsOf(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

const std::vector<std::string> kHeader = {
    "from_class",        "to_class",          "positive",
    "negative",          "reciprocated",      "pairs",
    "observed_positive", "expected_positive", "residual_positive",
    "observed_negative", "expected_negative", "residual_negative"};

// A best model of the given class parameters and tau rows, alone in directory.
void writeBestModel(const std::string& directory, const std::vector<double>& alpha,
                    const std::vector<double>& theta, double negDen, double negRec, double posRec,
                    const std::vector<std::vector<double>>& tau) {
    std::ostringstream text;
    text.precision(10);
    text << "alpha:\n";
    for (size_t c = 0; c < alpha.size(); ++c) text << (c ? "\t" : "") << alpha[c];
    text << "\nexcessTrustTheta:\n";
    for (size_t c = 0; c < theta.size(); ++c) text << (c ? "\t" : "") << theta[c];
    text << "\nnegDenTheta:\n"
         << negDen << "\nposDenTheta:\nnegRecTheta:\n"
         << negRec << "\nposRecTheta:\n"
         << posRec << "\ntau:\n";
    for (const auto& row : tau)
        for (size_t c = 0; c < row.size(); ++c)
            text << (c ? "\t" : "") << row[c] << (c + 1 == row.size() ? "\n" : "");
    std::filesystem::create_directories(directory);
    writeText(directory + "/bestModel_" + std::to_string(alpha.size()) + "_30_30.txt", text.str());
}

// Seven vertices in three classes, class 2 empty; vertex 1's row ties
// classes 0 and 1 (the lower one stands), vertex 4's ties 1 and 2. The
// network holds the lines korvane leaves out (a repeated pair, a self-tie,
// a sign 2), which count nowhere.
TEST(BlockResidualsTest, HandMadeNetworkGivesThePairCountsAndTiesOfEveryBlock) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("fit");
    const std::vector<std::vector<double>> tau = {{1, 0, 0},     {0.5, 0.5, 0}, {0, 1, 0},
                                                  {0.9, 0.1, 0}, {0, 0.5, 0.5}, {0.2, 0.7, 0.1},
                                                  {1, 0, 0}};
    writeBestModel(directory, {0.5, 0.4, 0.1}, {-1, -1.5, -0.5}, -3, 1.5, 2, tau);
    const std::vector<std::pair<std::pair<int, int>, int>> ties = {
        {{0, 1}, 1},  {{1, 0}, -1}, {{0, 2}, 1}, {{2, 0}, 1},  {{2, 4}, -1}, {{4, 5}, 1},
        {{5, 6}, -1}, {{6, 3}, 1},  {{3, 6}, 1}, {{1, 3}, -1}, {{5, 2}, -1}};
    std::string network = "7\n";
    for (const auto& tie : ties)
        network += std::to_string(tie.first.first) + "\t" + std::to_string(tie.first.second) +
                   "\t" + std::to_string(tie.second) + "\n";
    network += "0\t1\t-1\n3\t3\t1\n4\t0\t2\n";
    writeText(scratch.path("net.txt"), network);

    const summarytest::SummaryRun plain = runSummary(scratch, {"blocks", directory});
    const summarytest::SummaryRun run =
        runSummary(scratch, {"blocks", "--network", scratch.path("net.txt"), directory});
    ASSERT_EQ(0, run.status) << run.err;
    ASSERT_EQ(0, plain.status) << plain.err;
    EXPECT_NE(std::string::npos, run.err.find("3 lines name no tie")) << run.err;
    const auto rows = rowsOf(run.out);
    const auto plainRows = rowsOf(plain.out);
    ASSERT_EQ(10u, rows.size());
    EXPECT_EQ(kHeader, rows[0]);

    // The classes and the counts, made again from every ordered pair.
    const int classOf[7] = {0, 0, 1, 0, 1, 1, 0};
    std::map<std::pair<int, int>, int> sign;
    for (const auto& tie : ties) sign[tie.first] = tie.second;
    for (size_t r = 1; r < rows.size(); ++r) {
        const int k = static_cast<int>((r - 1) / 3), l = static_cast<int>((r - 1) % 3);
        SCOPED_TRACE("from " + std::to_string(k) + " to " + std::to_string(l));
        ASSERT_EQ(12u, rows[r].size());
        // The shares are those of the table without --network.
        EXPECT_EQ(plainRows[r], std::vector<std::string>(rows[r].begin(), rows[r].begin() + 5));
        long pairs = 0, positive = 0, negative = 0;
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < 7; ++b) {
                if (a == b || classOf[a] != k || classOf[b] != l) continue;
                ++pairs;
                const auto found = sign.find({a, b});
                if (found != sign.end()) (found->second > 0 ? positive : negative) += 1;
            }
        EXPECT_EQ(std::to_string(pairs), rows[r][5]);
        EXPECT_EQ(std::to_string(positive), rows[r][6]);
        EXPECT_EQ(std::to_string(negative), rows[r][9]);
        const double shares[2] = {std::atof(rows[r][2].c_str()), std::atof(rows[r][3].c_str())};
        const long observed[2] = {positive, negative};
        for (int s = 0; s < 2; ++s) {
            const double expected = pairs * shares[s];
            EXPECT_NEAR(expected, std::atof(rows[r][7 + 3 * s].c_str()), 1e-8);
            if (pairs == 0)
                EXPECT_EQ("NA", rows[r][8 + 3 * s]) << "no pair: nothing expected";
            else
                EXPECT_NEAR((observed[s] - expected) / std::sqrt(expected),
                            std::atof(rows[r][8 + 3 * s].c_str()), 1e-8);
        }
    }
}

// Networks drawn by mode 2 from a fitted model, the best model holding its
// parameters and, as tau rows, the classes each was drawn with: every
// observed count has the expected one for its mean, so the residuals of a
// block average to 0 over the draws within their Monte Carlo error.
TEST(BlockResidualsTest, NetworksDrawnFromTheModelHaveSmallResiduals) {
    ScratchDirectory scratch;
    const int samples = 20;
    writeText(scratch.path("fitted.txt"), "150\n2\n0.4\t0.6\n-1.2\t-2.6\n-3.0\n1.2\n1.8\n");
    writeText(scratch.path("draw.conf"), "Model_Type\t2\nRefit_Samples\t0\nSampler_Seed\t11\n");
    std::filesystem::create_directories(scratch.path("draw"));
    const std::string command = shellQuote(KORVANE_EXE) + " 2 1 " + std::to_string(samples) + " " +
                                shellQuote(scratch.path("fitted.txt")) + " " +
                                shellQuote(scratch.path("draw.conf")) + " " +
                                shellQuote(scratch.path("draw")) + " >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));

    std::vector<std::vector<double>> residuals(8);  // [cell * 2 + sign][sample]
    for (int s = 1; s <= samples; ++s) {
        const std::string prefix = scratch.path("draw/samples/");
        std::istringstream z(readText(prefix + "Z_" + std::to_string(s) + ".txt"));
        std::string line;
        std::getline(z, line);  // N and K
        std::vector<std::vector<double>> tau;
        while (std::getline(z, line))
            if (!line.empty())
                tau.push_back(line == "0" ? std::vector<double>{1, 0} : std::vector<double>{0, 1});
        ASSERT_EQ(150u, tau.size());
        const std::string directory = scratch.path("fit" + std::to_string(s));
        writeBestModel(directory, {0.4, 0.6}, {-1.2, -2.6}, -3.0, 1.2, 1.8, tau);
        const summarytest::SummaryRun run = runSummary(
            scratch,
            {"blocks", "--network", prefix + "Y_" + std::to_string(s) + ".txt", directory});
        ASSERT_EQ(0, run.status) << run.err;
        const auto rows = rowsOf(run.out);
        ASSERT_EQ(5u, rows.size());
        for (size_t cell = 0; cell < 4; ++cell)
            for (int sign = 0; sign < 2; ++sign) {
                const double r = std::atof(rows[cell + 1][8 + 3 * sign].c_str());
                EXPECT_LT(std::fabs(r), 5.0) << "sample " << s << " cell " << cell;
                residuals[cell * 2 + sign].push_back(r);
            }
    }
    for (size_t i = 0; i < residuals.size(); ++i) {
        double mean = 0, square = 0;
        for (double r : residuals[i]) mean += r;
        mean /= samples;
        for (double r : residuals[i]) square += (r - mean) * (r - mean);
        const double sd = std::sqrt(square / (samples - 1));
        SCOPED_TRACE("cell " + std::to_string(i / 2) + (i % 2 ? " negative" : " positive"));
        EXPECT_GT(sd, 0.2) << "the residuals are standardised: of the order of 1";
        EXPECT_LT(sd, 2.5);
        EXPECT_LT(std::fabs(mean), 4 * sd / std::sqrt(double(samples)));
    }
}

struct RefusalCase {
    const char* name;
    const char* network;  // text of the network file; nullptr: no such file
    int status;
    std::vector<std::string> messages;  // on standard error
};

// A network of another N, or none to read, is refused before any table or
// chart is written; --network without a file is a usage error.
TEST(BlockResidualsTest, ANetworkThatIsNotTheFittedOneIsRefused) {
    const RefusalCase cases[] = {
        {"one vertex more",
         "5\n0\t1\t1\n",
         1,
         {"net.txt: line 1: N = 5, but the model ", "bestModel_2_30_30.txt has 4 vertices"}},
        {"one vertex fewer", "3\n", 1, {"net.txt: line 1: N = 3, but the model "}},
        {"no such file", nullptr, 1, {"net.txt: cannot be opened"}},
        {"no N", "0\t1\t1\n", 1, {"net.txt: line 1 must hold N"}},
        {"an empty name", "", 2, {"--network needs a file name"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string network = c.status == 2 ? "" : scratch.path("net.txt");
        if (c.network != nullptr && c.status != 2) writeText(network, c.network);
        const summarytest::SummaryRun run =
            runSummary(scratch, {"blocks", "--suffix", "2_30_30", "--network", network, "--svg",
                                 scratch.path("b.svg"), summarytest::fixture("icl")});
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_FALSE(std::filesystem::exists(scratch.path("b.svg")));
        for (const std::string& message : c.messages)
            EXPECT_NE(std::string::npos, run.err.find(message)) << run.err;
    }
}

}  // namespace
