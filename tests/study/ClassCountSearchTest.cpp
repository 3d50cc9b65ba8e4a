// The search over class counts on the highland tribes, in process: the neighbours'
// starts reach bests that the same random starts miss, every K's best holds
// K - 1's, and each K ends agreeing or at the cap.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "format/ResultFileNames.h"
#include "model/signed/GroupedStarts.h"
#include "network/LoadedNetwork.h"
#include "study/ClassCountSearch.h"
#include "run/Console.h"

namespace {

using korvane::ClassCountSearch;
using korvane::ClassCountSearchRules;

// The fixture loads one small network for each test and hands it to searches through network,
// which holds a pointer into the member groups. A search is built from that same network, so the
// members must stay filled for as long as the search runs.
class ClassCountSearchTest : public test_files::ScratchDirectory<::testing::Test> {
protected:
    ClassCountSearchTest() : ScratchDirectory("korvane-class-count-search") {}
    void SetUp() override {
        ScratchDirectory::SetUp();
        test_files::writeFile(at("conf.txt"),
                              std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                  "/highland-tribes.txt\nData_Format\t0\nDelim\t1\n");
        std::ostringstream quiet;
        const korvane::ConsoleCapture capture(quiet);
        const std::shared_ptr<const korvane::LoadedNetwork> loaded =
            korvane::NetworkConfiguration(at("conf.txt").c_str(), "\t", 6).loadNetwork();
        // groups is filled before its address goes into network. It is a member and not a local
        // because the pointer is still followed after SetUp has returned.
        groups = loaded->degreeGroups();
        network.groups = &groups;
        network.counts = loaded->signCounts();
        network.minTau = loaded->settings().minTau;
        network.minAlpha = loaded->settings().minAlpha;
    }
    // Each search writes into a subdirectory of its own, created here first, and a test can look
    // there for the files by name afterwards.
    std::unique_ptr<ClassCountSearch> search(const ClassCountSearchRules& rules,
                                             const std::string& directory) {
        std::filesystem::create_directories(at(directory));
        const std::string home = at(directory);
        // The lambda holds a copy of home, not a reference, because the search can ask for file
        // names after this function has returned.
        return std::unique_ptr<ClassCountSearch>(
            new ClassCountSearch(network, korvane::GroupedFitSettings(), rules, [home](uint32_t K) {
                korvane::StudyFiles files;
                const std::string suffix = korvane::studySuffix(K, 30, 30);
                files.perRunBounds = home + "/modelICL_" + suffix + ".txt";
                files.bestModel = home + "/bestModel_" + suffix + ".txt";
                files.bestBound = home + "/bestICL_" + suffix + ".txt";
                return files;
            }));
    }
    // The best bound of mode 3's starts 1 .. runs at K, fitted one by one.
    double bestOfStarts(uint32_t K, unsigned runs, uint64_t seed) {
        korvane::GroupedExcessTrustModel model(groups, network.counts, K, network.minTau,
                                               network.minAlpha);
        // Any fitted bound replaces minus infinity; with runs 0 it would be the result.
        double best = -INFINITY;
        // Runs count from 1. Each run gets a stream made from the seed and its own number, so run
        // 3 starts the same whether or not runs 1 and 2 were fitted before it.
        for (unsigned run = 1; run <= runs; ++run) {
            korvane::CounterStream stream = korvane::runStartStream(seed, run);
            const korvane::GroupedStart start =
                korvane::startForRun(run, groups.counts, K, {}, stream);
            best = std::max(
                best,
                korvane::fitFromStart(model, start.rows, korvane::GroupedFitSettings()).bound);
        }
        return best;
    }

    korvane::DegreeGroups groups;
    korvane::GroupedNetwork network;
};

TEST_F(ClassCountSearchTest, NeighbourStartsFindWhatTheRandomStartsMiss) {
    ClassCountSearchRules rules;
    // With one random start, one agreeing run and a cap of 1, a K has little but its neighbours to
    // improve on its own start.
    rules.firstStarts = 1;
    rules.agreeingRuns = 1;
    rules.maxRuns = 1;
    auto found = search(rules, "one-start");
    std::ostringstream quiet;
    {
        // The capture lives only in this block, so it has ended before the checks below report
        // anything.
        const korvane::ConsoleCapture capture(quiet);
        found->search(1, 6);
    }
    int byNeighbours = 0;
    // Minus infinity lets the first K through: the limit stays minus infinity after the tolerance
    // is taken off. The comparison needs states() to give the Ks in ascending order.
    double previous = -INFINITY;
    for (const auto& entry : found->states()) {
        const korvane::ClassCountState& state = entry.second;
        SCOPED_TRACE("K = " + std::to_string(entry.first));
        ASSERT_TRUE(state.ledger->hasBest());
        const double best = state.ledger->bestBound();
        // A K fit can hold every K - 1 fit; the copied class keeps it so.
        EXPECT_GE(best, previous - 1e-9 * std::fabs(previous));
        previous = best;
        // Never below its own random start, which is mode 3's run 1.
        const double ownStart = bestOfStarts(entry.first, 1, rules.seed);
        EXPECT_GE(best, ownStart - 1e-9 * std::fabs(ownStart));
        // The margin of 1e-6 is wider than the 1e-9 above, so rounding does not count as a gain:
        // an own start of -2000 must be beaten by more than 0.002.
        if (best > ownStart + 1e-6 * std::fabs(ownStart)) {
            ++byNeighbours;
            EXPECT_NE(std::string::npos, state.foundBy.find(" of K"))
                << "found by " << state.foundBy;
        }
    }
    EXPECT_GE(byNeighbours, 1) << "no K was raised by a neighbour's start";
    // (Some runs of this small network diverge: finish says a result was
    // lost, and still merges every K's best.)
    found->finish(quiet);
    // The merged files are looked for only after finish, which writes each K's best.
    for (uint32_t K = 1; K <= 6; ++K)
        EXPECT_TRUE(std::filesystem::exists(
            at("one-start/bestModel_" + korvane::studySuffix(K, 30, 30) + ".txt")))
            << K;
}

struct AgreementCase {
    const char* name;
    int agree;
    long maxRuns;
};

// The suite takes the loaded network from the fixture and its rules from the parameter row.
class ClassCountAgreement : public ClassCountSearchTest,
                            public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(ClassCountAgreement, EveryKAgreesOrStopsAtTheCap) {
    ClassCountSearchRules rules;
    rules.agreeingRuns = GetParam().agree;
    rules.maxRuns = GetParam().maxRuns;
    auto found = search(rules, "agree");
    std::ostringstream quiet;
    const korvane::ConsoleCapture capture(quiet);
    found->search(1, 5);
    for (const auto& entry : found->states()) {
        const korvane::ClassCountState& state = entry.second;
        SCOPED_TRACE("K = " + std::to_string(entry.first));
        // The count is made again from the recorded bounds with a relative tolerance: for a best
        // of -1000, bounds down to -1000.000001 are counted.
        long atBest = 0;
        for (double bound : state.bounds)
            if (state.ledger->bestBound() - bound <= 1e-9 * std::fabs(state.ledger->bestBound()))
                ++atBest;
        EXPECT_EQ(atBest, state.runsAtBest);
        // Reaching the agreement and hitting the cap exclude each other. The runs are compared
        // with at least the cap, so a K may end with more runs than that.
        if (state.runsAtBest >= GetParam().agree) {
            EXPECT_FALSE(state.hitCap);
        } else {
            EXPECT_TRUE(state.hitCap);
            EXPECT_GE(state.runs, GetParam().maxRuns);
        }
    }
}

// The last row asks for 50 agreeing runs under a cap of 12, which aims at the branch where the cap
// ends the search.
INSTANTIATE_TEST_SUITE_P(Rows, ClassCountAgreement,
                         ::testing::Values(AgreementCase{"OneRun", 1, 60},
                                           AgreementCase{"ThreeRuns", 3, 60},
                                           AgreementCase{"MoreThanTheCapAllows", 50, 12}),
                         [](const ::testing::TestParamInfo<AgreementCase>& row) {
                             // GoogleTest builds the test name from this text, so names must be
                             // unique and hold no spaces or punctuation.
                             return row.param.name;
                         });

}  // namespace
