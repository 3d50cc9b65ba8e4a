#include <Rmath.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/signed/BootstrapNRMMExcessTrustModel.h"
#include "var/SamplerTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"
#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

namespace {

using korvane::Edge;
using korvane::EdgeList;
using korvane::UnsignedIntVector;
using sampler_test::ChiSquare;
using sampler_test::SamplerTest;

class ProbeBlockSampler : public korvane::EfficientExcessTrustParametricBoostrapSampler {
public:
    const double* probs(unsigned k, unsigned l) const { return dyadProbs[k][l].data(); }
};

// The block sampler as its documentation states it, step by step: per-vertex
// tie sets answer the test whether a candidate dyad was drawn, and each tie
// goes into them as it is appended.
class LiteralBlockSampler : public korvane::EfficientExcessTrustParametricBoostrapSampler {
public:
    void generateLiterally(EdgeList& Y, UnsignedIntVector& Z) {
        std::vector<double> probs(alpha.begin(), alpha.end());
        std::vector<int> sizes(numOfClasses);
        rmultinom(static_cast<int>(numOfVertices), probs.data(), static_cast<int>(numOfClasses),
                  sizes.data());
        std::vector<uint32_t> start(numOfClasses);
        Z.clear();
        for (uint32_t k = 0; k < numOfClasses; ++k) {
            start[k] = static_cast<uint32_t>(Z.size());
            Z.insert(Z.end(), static_cast<size_t>(sizes[k]), k);
        }
        Y.clear();
        currentNonzeroGraph.assign(numOfVertices, std::set<uint32_t>());
        for (uint32_t k = 0; k < numOfClasses; ++k)
            for (uint32_t l = 0; l <= k; ++l)
                block(k, l, start[k], sizes[k], start[l], sizes[l], Y);
    }

private:
    korvane::EdgeSet currentNonzeroGraph;
    void block(uint32_t k, uint32_t l, uint32_t kStart, int kN, uint32_t lStart, int lN,
               EdgeList& Y) {
        const double dyads = k == l ? 0.5 * kN * (kN - 1.0) : static_cast<double>(kN) * lN;
        const auto M = static_cast<uint64_t>(rbinom(dyads, 1 - dyadProbs[k][l][8]));
        int counts[8];
        int* dyad_ij = counts;
        for (uint64_t m = 0; m < M; ++m) {
            uint32_t i, j;
            do {
                const double u1 = runif(0, 1);
                const double u2 = runif(0, 1);
                i = kStart + static_cast<uint32_t>(std::floor(kN * u1));
                j = lStart + static_cast<uint32_t>(std::floor(lN * u2));
            } while ((k == l && i == j) || currentNonzeroGraph[i].count(j) != 0 ||
                     currentNonzeroGraph[j].count(i) != 0);
            const size_t before = Y.size();
            generateDyadicValue(k, l, dyad_ij, Y, i, j);
            auto tie = Y.end();
            for (size_t added = Y.size() - before; added > 0; --added) {
                --tie;
                currentNonzeroGraph[tie->sender].insert(tie->receiver);
            }
        }
    }
};

class ProbeDyadSampler : public korvane::ExcessTrustParametricBoostrapSampler {
public:
    const double* probs(unsigned k, unsigned l) const { return dyadProbs[k][l].data(); }
};

using sampler_test::stateOf;

// The ties of one sample by ordered vertex pair; fails on a tie drawn twice,
// a self-tie, a vertex out of range or a value other than +1 and -1.
std::map<std::pair<uint32_t, uint32_t>, int> tiesOf(const EdgeList& Y, uint32_t N) {
    std::map<std::pair<uint32_t, uint32_t>, int> ties;
    for (const Edge& edge : Y) {
        EXPECT_LT(edge.sender, N);
        EXPECT_LT(edge.receiver, N);
        EXPECT_NE(edge.sender, edge.receiver);
        EXPECT_TRUE(edge.value == 1 || edge.value == -1) << edge.value;
        EXPECT_TRUE(ties.emplace(std::make_pair(edge.sender, edge.receiver), edge.value).second)
            << "tie " << edge.sender << " -> " << edge.receiver << " drawn twice";
    }
    return ties;
}

void expectClassesInBlocks(const UnsignedIntVector& Z, uint32_t N, uint32_t K) {
    ASSERT_EQ(N, Z.size());
    for (uint32_t i = 0; i < N; ++i) {
        EXPECT_LT(Z[i], K);
        if (i > 0) {
            EXPECT_LE(Z[i - 1], Z[i]) << "vertex " << i;
        }
    }
}

class BlockSamplerTest : public SamplerTest {
protected:
    template <class Sampler>
    void load(Sampler& sampler, const std::string& text) {
        sampler_test::writeFile(path("fitted.txt"), text);
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
    }
};

const char* const TWO_CLASS_MODEL = "40\n2\n0.35\t0.65\n0.5\t-0.8\n-0.4\n0.7\n0.3\n";

TEST_F(BlockSamplerTest, TablesHoldNonEmptyStatesGivenNonEmptyAndTheEmptyProbability) {
    ProbeBlockSampler block;
    ProbeDyadSampler dyad;
    load(block, TWO_CLASS_MODEL);
    load(dyad, TWO_CLASS_MODEL);
    for (unsigned k = 0; k < 2; ++k) {
        for (unsigned l = 0; l < 2; ++l) {
            const double* p = block.probs(k, l);
            const double* full = dyad.probs(k, l);
            EXPECT_EQ(full[8], p[8]);
            double sum = 0;
            for (int s = 0; s < 8; ++s) {
                sum += p[s];
                EXPECT_NEAR(full[s] / (1 - full[8]), p[s], 1e-14) << "state " << s;
            }
            EXPECT_NEAR(1.0, sum, 1e-15);
        }
    }
}

TEST_F(BlockSamplerTest, SampleIsClassSortedWithDistinctDyads) {
    ProbeBlockSampler sampler;
    // Class 1 is empty: its blocks have no dyad and draw nothing.
    load(sampler, "50\n3\n0.3\t0\t0.7\n0.2\t5\t-0.3\n-0.5\n0.4\n0.8\n");
    set_seed(5, 9);
    EdgeList Y{Edge{0, 1, 1}};
    UnsignedIntVector Z;
    for (int sample = 0; sample < 5; ++sample) {
        sampler.generateSample(Y, Z);
        expectClassesInBlocks(Z, 50, 3);
        for (uint32_t z : Z) EXPECT_NE(1u, z);
        std::map<std::pair<uint32_t, uint32_t>, int> ties = tiesOf(Y, 50);
        EXPECT_EQ(Y.size(), ties.size());
        EXPECT_FALSE(Y.empty());
    }
}

TEST_F(BlockSamplerTest, SameSeedsGiveTheSameSamples) {
    ProbeBlockSampler sampler;
    load(sampler, TWO_CLASS_MODEL);
    auto draw = [&](unsigned seed1, unsigned seed2) {
        set_seed(seed1, seed2);
        std::vector<std::pair<UnsignedIntVector, std::vector<int>>> samples;
        EdgeList Y;
        UnsignedIntVector Z;
        for (int sample = 0; sample < 2; ++sample) {
            sampler.generateSample(Y, Z);
            std::vector<int> flat;
            for (const Edge& edge : Y) {
                flat.push_back(static_cast<int>(edge.sender));
                flat.push_back(static_cast<int>(edge.receiver));
                flat.push_back(edge.value);
            }
            samples.emplace_back(Z, flat);
        }
        return samples;
    };
    const auto first = draw(1, 2);
    EXPECT_EQ(first, draw(1, 2));
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first, draw(2, 1));
}

// The sampler finds already drawn dyads its own way; the networks, the
// classes and the tie sets left after each sample must be those of the
// step-by-step algorithm, draw for draw: crowded blocks with many redraws, an
// empty class, a full block, a sparse network of some size.
TEST_F(BlockSamplerTest, SamplesAreThoseOfTheStepByStepAlgorithm) {
    const char* const models[] = {
        TWO_CLASS_MODEL,
        "50\n3\n0.3\t0\t0.7\n0.2\t5\t-0.3\n-0.5\n0.4\n0.8\n",
        "30\n1\n1\n30\n0\n0\n30\n",
        "3000\n3\n0.5\t0.3\t0.2\n-5\t-5.5\t-6\n-10\n2\n3\n",
    };
    for (const char* model : models) {
        SCOPED_TRACE(model);
        LiteralBlockSampler fast;
        LiteralBlockSampler literal;
        load(fast, model);
        load(literal, model);
        EdgeList fastY, literalY;
        UnsignedIntVector fastZ, literalZ;
        for (int sample = 0; sample < 3; ++sample) {
            set_seed(11 + sample, 12);
            fast.generateSample(fastY, fastZ);
            set_seed(11 + sample, 12);
            literal.generateLiterally(literalY, literalZ);
            ASSERT_EQ(literalZ, fastZ) << "sample " << sample;
            ASSERT_EQ(literalY.size(), fastY.size()) << "sample " << sample;
            auto a = literalY.begin();
            for (const Edge& edge : fastY) {
                ASSERT_EQ(a->sender, edge.sender);
                ASSERT_EQ(a->receiver, edge.receiver);
                ASSERT_EQ(a->value, edge.value);
                ++a;
            }
            EXPECT_GT(fastY.size(), 0u);
        }
    }
}

// A block whose dyads are never empty draws every one of its dyads, each
// once: the placement loop must end when the block is full.
TEST_F(BlockSamplerTest, FullBlockDrawsEveryDyadOnce) {
    ProbeBlockSampler sampler;
    load(sampler, "30\n1\n1\n30\n0\n0\n30\n");
    ASSERT_EQ(1.0, 1 - sampler.probs(0, 0)[8]);
    set_seed(7, 8);
    EdgeList Y;
    UnsignedIntVector Z;
    sampler.generateSample(Y, Z);
    EXPECT_EQ(UnsignedIntVector(30, 0), Z);
    std::map<std::pair<uint32_t, uint32_t>, int> ties = tiesOf(Y, 30);
    // Mutual positive pairs dominate, so every ordered pair holds +1.
    EXPECT_EQ(30u * 29u, ties.size());
    for (const auto& tie : ties) EXPECT_EQ(1, tie.second);
}

// Non-empty dyads per block follow a binomial of 1 - p8, the states of the
// non-empty ones the renormalised table, the class sizes alpha.
TEST_F(BlockSamplerTest, StateFrequenciesFitTheRenormalisedTables) {
    ProbeBlockSampler sampler;
    load(sampler, "60\n2\n0.4\t0.6\n0.3\t-0.5\n-1.2\n0.4\n0.8\n");
    set_seed(31, 32);
    std::vector<std::vector<std::vector<double>>> states(
        2, std::vector<std::vector<double>>(2, std::vector<double>(8, 0)));
    std::vector<std::vector<std::vector<double>>> occupancy(
        2, std::vector<std::vector<double>>(2, std::vector<double>(2, 0)));
    std::vector<double> classCounts(2, 0);
    EdgeList Y;
    UnsignedIntVector Z;
    for (int sample = 0; sample < 30; ++sample) {
        sampler.generateSample(Y, Z);
        expectClassesInBlocks(Z, 60, 2);
        std::map<std::pair<uint32_t, uint32_t>, int> ties = tiesOf(Y, 60);
        for (uint32_t a = 0; a < 60; ++a) {
            classCounts[Z[a]] += 1;
            for (uint32_t b = 0; b < a; ++b) {
                // Sorted classes: the higher-numbered vertex is in the class
                // that comes first in the block pair; within a class the
                // table is symmetric.
                auto forward = ties.find({a, b});
                auto backward = ties.find({b, a});
                const int s = stateOf(forward == ties.end() ? 0 : forward->second,
                                      backward == ties.end() ? 0 : backward->second);
                occupancy[Z[a]][Z[b]][s == 8 ? 1 : 0] += 1;
                if (s != 8) states[Z[a]][Z[b]][s] += 1;
            }
        }
    }
    EXPECT_EQ(0, occupancy[0][1][0] + occupancy[0][1][1]) << "a class-0 vertex after a class-1 one";
    ChiSquare fit;
    fit.add(classCounts, {0.4, 0.6});
    for (unsigned k = 0; k < 2; ++k) {
        for (unsigned l = 0; l <= k; ++l) {
            const double* p = sampler.probs(k, l);
            fit.add(occupancy[k][l], {1 - p[8], p[8]});
            fit.add(states[k][l], std::vector<double>(p, p + 8));
        }
    }
    fit.expectFits("block sampler");
}

// A large sparse model: blocks of more than 2^32 dyads, a few ties per
// vertex. The sampler must not visit the dyads one by one to finish.
TEST_F(BlockSamplerTest, LargeSparseModelDrawsAboutTheExpectedNumberOfTies) {
    ProbeBlockSampler sampler;
    const uint32_t N = 200000;
    load(sampler, "200000\n2\n0.9\t0.1\n-12\t-12.5\n-24\n0\n0\n");
    set_seed(41, 42);
    EdgeList Y;
    UnsignedIntVector Z;
    sampler.generateSample(Y, Z);
    expectClassesInBlocks(Z, N, 2);

    uint32_t n0 = 0;
    while (n0 < N && Z[n0] == 0) ++n0;
    const double n1 = N - n0;
    const double pairs[3] = {0.5 * n0 * (n0 - 1.0), static_cast<double>(n0) * n1,
                             0.5 * n1 * (n1 - 1.0)};
    const unsigned blockK[3] = {0, 1, 1};
    const unsigned blockL[3] = {0, 0, 1};
    double mean = 0;
    double variance = 0;
    for (int b = 0; b < 3; ++b) {
        const double* p = sampler.probs(blockK[b], blockL[b]);
        double tiesPerDyad = 0;
        double squaredTies = 0;
        for (int s = 0; s < 8; ++s) {
            const int ties = korvane::dyadStateTies(s);
            tiesPerDyad += (1 - p[8]) * p[s] * ties;
            squaredTies += (1 - p[8]) * p[s] * ties * ties;
        }
        mean += pairs[b] * tiesPerDyad;
        variance += pairs[b] * (squaredTies - tiesPerDyad * tiesPerDyad);
    }
    ASSERT_GT(mean, 2.0 * N);
    EXPECT_NEAR(mean, static_cast<double>(Y.size()), 6 * std::sqrt(variance));

    std::set<std::pair<uint32_t, uint32_t>> dyads;
    std::set<std::pair<uint32_t, uint32_t>> ordered;
    for (const Edge& edge : Y) {
        ASSERT_TRUE(ordered.emplace(edge.sender, edge.receiver).second);
        dyads.emplace(std::min(edge.sender, edge.receiver), std::max(edge.sender, edge.receiver));
    }
    EXPECT_LE(dyads.size(), Y.size());
    EXPECT_GE(2 * dyads.size(), Y.size());
}

// The layout of the C library of GNU systems; a sanitizer's allocator has
// its own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Drawing large samples frees and allocates a node of the tie sets per tie.
// The refit that follows loads a sample and allocates tau, a row of a few
// doubles per vertex, in blocks of that same size: the freed nodes must have
// been merged by then, or the rows land in their scattered holes and every
// pass over tau jumps around memory.
TEST_F(BlockSamplerTest, TauRowsOfTheRefitsLieOneAfterTheOther) {
    ProbeBlockSampler sampler;
    load(sampler, "100000\n2\n0.9\t0.1\n-11\t-11.5\n-24\n0\n0\n");
    set_seed(43, 44);
    const std::string samples = path("samples");
    std::filesystem::create_directories(samples);
    testing::internal::CaptureStdout();
    sampler.generateSamples(1, 2, samples.c_str(), 10);
    korvane::BootstrapNRMMExcessTrustModel refit;
    refit.setData((samples + "/Y_1.txt").c_str(), korvane::SPARSE_FORMAT, "\t");
    refit.setModel(2, 1e-10, 1e-10, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(100000u, refit.tau.size());
    size_t adjacent = 0;
    for (size_t i = 1; i < refit.tau.size(); ++i) {
        const char* previous = reinterpret_cast<const char*>(refit.tau[i - 1].data());
        const char* here = reinterpret_cast<const char*>(refit.tau[i].data());
        if (here > previous && here - previous <= 64) ++adjacent;
    }
    EXPECT_GT(adjacent, refit.tau.size() * 9 / 10) << adjacent << " of " << refit.tau.size();
}
#endif

}  // namespace
