// korvane-summary gof against networks that mode 2 draws without refitting
// them (Refit_Samples 0): the draw-only setting itself, the closed-form
// expectation of the dyad census and the tie counts, a network drawn from
// the model (no extreme p-value) and a planted triangle-rich network (its
// triangles flagged), and the command's refusals.

#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include "gof/ModelExpectation.h"
#include "gof/NetworkStatistics.h"
#include "gof/SignedTies.h"
#include "summary/SummaryTestSupport.h"

namespace {

using summarytest::readText;
using summarytest::ScratchDirectory;
using summarytest::shellQuote;
using summarytest::writeText;

// Two classes of 60 vertices: a trusted class and a distrusted one.
const char* const kFittedModel = "60\n2\n0.4\t0.6\n-1.2\t-2.6\n-3.0\n1.2\n1.8\n";

int runKorvane(const ScratchDirectory& scratch, const std::string& arguments,
               std::string* err = nullptr) {
    const std::string errPath = scratch.path("korvane.err");
    const std::string command = shellQuote(KORVANE_EXE) + " " + arguments + " >" +
                                shellQuote(scratch.path("korvane.out")) + " 2>" +
                                shellQuote(errPath) + " </dev/null";
    const int raw = std::system(command.c_str());
    if (err != nullptr) *err = readText(errPath);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Draws samples FROM..TO of the fitted model into OUTDIR/samples; returns
// the status.
int drawOnly(const ScratchDirectory& scratch, const std::string& fitted, const std::string& outdir,
             int from, int to, int seed, std::string* err = nullptr) {
    const std::string conf = scratch.path("draw.conf");
    writeText(conf,
              "Model_Type\t2\nRefit_Samples\t0\nSampler_Seed\t" + std::to_string(seed) + "\n");
    std::filesystem::create_directories(outdir);
    return runKorvane(scratch,
                      std::to_string(2) + " " + std::to_string(from) + " " + std::to_string(to) +
                          " " + shellQuote(fitted) + " " + shellQuote(conf) + " " +
                          shellQuote(outdir),
                      err);
}

std::vector<std::uint64_t> classSizes(const std::string& zPath, std::size_t k) {
    std::vector<std::uint64_t> sizes(k, 0);
    std::istringstream lines(readText(zPath));
    std::string line;
    std::getline(lines, line);  // N and K
    while (std::getline(lines, line))
        if (!line.empty()) ++sizes.at(std::stoul(line));
    return sizes;
}

struct GofTable {
    std::map<std::string, std::map<std::string, double>> scalars;  // statistic -> column -> value
    std::vector<double> distributionP;
};

GofTable parseTable(const std::string& text) {
    GofTable table;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ("statistic\tvalue\tobserved\tmean\tq2.5\tq97.5\tp_value\tn", line);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(cell);
        EXPECT_EQ(8u, cells.size()) << line;
        if (cells.size() != 8) continue;
        auto number = [](const std::string& s) { return s == "NA" ? std::nan("") : std::stod(s); };
        if (cells[1] == "NA") {
            const char* names[] = {"observed", "mean", "q2.5", "q97.5", "p_value", "n"};
            for (int i = 0; i < 6; ++i) table.scalars[cells[0]][names[i]] = number(cells[2 + i]);
        } else {
            table.distributionP.push_back(number(cells[6]));
        }
    }
    return table;
}

TEST(GoodnessOfFitTest, RefitSamplesZeroDrawsTheSameSamplesAndRefitsNone) {
    ScratchDirectory scratch;
    const std::string fitted = scratch.path("fitted.txt");
    writeText(fitted, kFittedModel);
    std::string err;
    ASSERT_EQ(0, drawOnly(scratch, fitted, scratch.path("draw"), 1, 3, 7, &err)) << err;
    EXPECT_NE(std::string::npos, err.find("Refit_Samples 0: 3 samples drawn into " +
                                          scratch.path("draw") + "/samples, none refitted"))
        << err;
    EXPECT_FALSE(std::filesystem::exists(scratch.path("draw/estimates")));
    // A full bootstrap with the same seed draws the same bytes.
    const std::string conf = scratch.path("full.conf");
    writeText(conf, "Model_Type\t2\nSampler_Seed\t7\nMax_Num_Of_EM_Iterations\t5\n");
    std::filesystem::create_directories(scratch.path("full"));
    ASSERT_EQ(0, runKorvane(scratch, "2 1 3 " + shellQuote(fitted) + " " + shellQuote(conf) + " " +
                                         shellQuote(scratch.path("full"))));
    EXPECT_TRUE(std::filesystem::exists(scratch.path("full/estimates/parameters1.txt")));
    for (const char* name : {"Y_1.txt", "Y_3.txt", "Z_2.txt"})
        EXPECT_EQ(readText(scratch.path(std::string("full/samples/") + name)),
                  readText(scratch.path(std::string("draw/samples/") + name)))
            << name;
    // Only 0 and 1.
    writeText(conf, "Model_Type\t2\nRefit_Samples\t2\n");
    std::filesystem::create_directories(scratch.path("bad"));
    EXPECT_NE(0, runKorvane(scratch,
                            "2 1 3 " + shellQuote(fitted) + " " + shellQuote(conf) + " " +
                                shellQuote(scratch.path("bad")),
                            &err));
    EXPECT_NE(std::string::npos, err.find("Refit_Samples")) << err;
    EXPECT_FALSE(std::filesystem::exists(scratch.path("bad/samples/Y_1.txt")));
}

TEST(GoodnessOfFitTest, DyadCensusAndTieCountsMatchTheirExpectationUnderTheModel) {
    ScratchDirectory scratch;
    const std::string fitted = scratch.path("fitted.txt");
    writeText(fitted, kFittedModel);
    const int samples = 300;
    ASSERT_EQ(0, drawOnly(scratch, fitted, scratch.path("draw"), 1, samples, 3));
    korvane::gof::FittedParameters model{{-1.2, -2.6}, {-3.0, 1.2, 1.8}};
    // Summed over the samples, each against its expectation given its own
    // classes: the dyads are independent given the classes, so a count's
    // variance is below its expectation and 4 standard deviations is a
    // bound that a sampler drawing from other probabilities exceeds.
    std::map<std::string, double> observed, expected;
    for (int s = 1; s <= samples; ++s) {
        const std::string dir = scratch.path("draw/samples/");
        korvane::gof::SkippedTieLines skipped;
        const auto network =
            korvane::gof::readSignedTies(dir + "Y_" + std::to_string(s) + ".txt", skipped);
        ASSERT_EQ(0u, skipped.count);
        for (const auto& x : korvane::gof::networkStatistics(network).scalars)
            observed[x.name] += x.value;
        const auto e = korvane::gof::expectedCounts(
            model, classSizes(dir + "Z_" + std::to_string(s) + ".txt", 2));
        expected["ties_positive"] += e.positiveTies;
        expected["ties_negative"] += e.negativeTies;
        const char* kinds[] = {"dyads_empty",           "dyads_positive_only",
                               "dyads_negative_only",   "dyads_mutual_positive",
                               "dyads_mutual_negative", "dyads_mixed"};
        for (int k = 0; k < 6; ++k) expected[kinds[k]] += e.dyads[k];
    }
    for (const auto& [name, value] : expected) {
        EXPECT_NEAR(value, observed[name], 4 * std::sqrt(value) + 1e-9) << name;
        EXPECT_GT(value, 0) << name;
    }
    // The mean degrees are the tie counts over N: the positive ones.
    EXPECT_NEAR(expected["ties_positive"] / (60.0 * samples),
                observed["ties_positive"] / (60.0 * samples), 0.05);
}

// The table of a network against samples 2..100 of the fitted model.
GofTable gofAgainstModel(const ScratchDirectory& scratch, const std::string& fitted,
                         const std::string& network, const std::string& name) {
    const std::string outdir = scratch.path(name);
    EXPECT_EQ(0, drawOnly(scratch, fitted, outdir, 2, 100, 11));
    const summarytest::SummaryRun run = summarytest::runSummary(
        scratch, {"gof", "--svg", scratch.path(name + ".svg"), network, outdir + "/samples"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("gof: 99 samples of N = 60")) << run.err;
    EXPECT_TRUE(std::filesystem::exists(scratch.path(name + ".svg")));
    return parseTable(run.out);
}

TEST(GoodnessOfFitTest, ANetworkOfTheModelPassesAndPlantedTrianglesAreFlagged) {
    ScratchDirectory scratch;
    const std::string fitted = scratch.path("fitted.txt");
    writeText(fitted, kFittedModel);
    // The observed network: sample 1 of the model (seed 11), not among the
    // 99 simulations (samples 2..100).
    ASSERT_EQ(0, drawOnly(scratch, fitted, scratch.path("one"), 1, 1, 11));
    const GofTable fit =
        gofAgainstModel(scratch, fitted, scratch.path("one/samples/Y_1.txt"), "fit");
    // With n = 99 simulations the smallest p-value is 2 / (n + 1) = 0.02:
    // the observed value beyond every simulation. Each number of a network
    // of the model lies inside their range, and among the distributions'
    // bins no more are beyond it than the share 2 / (n + 1) expected plus
    // three binomial standard errors of that share.
    const double smallest = 2.0 / 100;
    ASSERT_EQ(16u, fit.scalars.size());
    for (const auto& [name, columns] : fit.scalars) {
        EXPECT_EQ(99, columns.at("n")) << name;
        if (!std::isnan(columns.at("p_value"))) {
            EXPECT_GT(columns.at("p_value"), smallest) << name;
        }
    }
    std::size_t beyond = 0;
    for (double p : fit.distributionP) beyond += p <= smallest ? 1 : 0;
    const double rows = static_cast<double>(fit.distributionP.size());
    EXPECT_LE(beyond, rows * smallest + 3 * std::sqrt(rows * smallest * (1 - smallest)) + 1)
        << beyond << " of " << rows << " bins";

    // Planted: 20 disjoint triples of vertices, all six ties positive, and
    // sparse random negative ties between the triples. The two-class model
    // fitted to it closes no more triangles than chance.
    std::string planted = "60\n";
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int t = 0; t < 20; ++t)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j)
                    planted +=
                        std::to_string(3 * t + i) + "\t" + std::to_string(3 * t + j) + "\t1\n";
    for (int a = 0; a < 60; ++a)
        for (int b = 0; b < 60; ++b)
            if (a / 3 != b / 3 && u(random) < 0.03)
                planted += std::to_string(a) + "\t" + std::to_string(b) + "\t-1\n";
    writeText(scratch.path("planted.txt"), planted);
    writeText(scratch.path("fit.conf"), "Model_Type\t1\nData_File\t" + scratch.path("planted.txt") +
                                            "\nData_Format\t0\nDelim\t1\n");
    std::filesystem::create_directories(scratch.path("plantedfit"));
    ASSERT_EQ(0, runKorvane(scratch, "3 " + shellQuote(scratch.path("fit.conf")) + " " +
                                         shellQuote(scratch.path("plantedfit")) + " 2 1 5"));
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path("plantedfit")))
        if (entry.path().filename().string().rfind("bestModel_2_", 0) == 0)
            best = entry.path().string();
    ASSERT_FALSE(best.empty());
    const summarytest::SummaryRun made = summarytest::runSummary(scratch, {"fitted", best});
    ASSERT_EQ(0, made.status) << made.err;
    writeText(scratch.path("planted-fitted.txt"), made.out);
    const GofTable bad = gofAgainstModel(scratch, scratch.path("planted-fitted.txt"),
                                         scratch.path("planted.txt"), "bad");
    for (const char* name : {"triangles_ppp", "triads_balanced"}) {
        EXPECT_EQ(smallest, bad.scalars.at(name).at("p_value")) << name;
        EXPECT_GT(bad.scalars.at(name).at("observed"), bad.scalars.at(name).at("q97.5")) << name;
    }
    EXPECT_EQ(20, bad.scalars.at("triangles_ppp").at("observed"));
}

TEST(GoodnessOfFitTest, BadInputsAreRefusedWithTheFileNamed) {
    ScratchDirectory scratch;
    writeText(scratch.path("net.txt"), "3\n0\t1\t1\n1\t2\t-1\n0\t0\t1\n");
    std::filesystem::create_directories(scratch.path("samples"));
    std::filesystem::create_directories(scratch.path("out/samples"));
    writeText(scratch.path("samples/Y_1.txt"), "3\n0\t1\t1\n");
    writeText(scratch.path("samples/Y_2.txt"), "3\n2\t1\t1\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string net = scratch.path("net.txt");
    const Case cases[] = {
        {{"gof", net}, 2, "gof takes a network file and a samples directory"},
        {{"gof", scratch.path("missing.txt"), scratch.path("samples")},
         1,
         "missing.txt: cannot be opened"},
        {{"gof", net, scratch.path("nothing")}, 1, "nothing: not a directory"},
        {{"gof", net, scratch.path("out")}, 1, "no sample file Y_<s>.txt; its samples are in"},
        {{"gof", net, scratch.path("samples"), "--svg", scratch.path("no/such/dir.svg")},
         1,
         "dir.svg: cannot be written"},
    };
    for (const Case& c : cases) {
        const summarytest::SummaryRun run = summarytest::runSummary(scratch, c.args);
        EXPECT_EQ(c.status, run.status) << c.message << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
        EXPECT_EQ("", run.out) << c.message;
    }
    // The self-tie of the network is left out, and said; the two samples
    // give the table.
    summarytest::SummaryRun run =
        summarytest::runSummary(scratch, {"gof", net, scratch.path("samples")});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("1 lines name no tie and are left out")) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("ties_positive\tNA\t1\t1\t1\t1\t1\t2\n")) << run.out;
    // A damaged sample, or one of another network, refuses the whole table.
    writeText(scratch.path("samples/Y_2.txt"), "3\n2\t1\t5\n");
    run = summarytest::runSummary(scratch, {"gof", net, scratch.path("samples")});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("Y_2.txt: 1 lines name no tie")) << run.err;
    EXPECT_EQ("", run.out);
    writeText(scratch.path("samples/Y_2.txt"), "4\n2\t1\t1\n");
    run = summarytest::runSummary(scratch, {"gof", net, scratch.path("samples")});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("Y_2.txt: N = 4, but the network has N = 3"))
        << run.err;
}

}  // namespace
