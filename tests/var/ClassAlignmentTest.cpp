// Matching a refit's classes to the generating ones: the matching against an
// enumeration of every permutation, the identity kept on ties, the moving of
// the class-indexed values, and the refits.tsv fields of a matching.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/RunRecord.h"
#include "format/ClassMatchFields.h"
#include "var/ClassAlignment.h"

namespace {

using korvane::ClassMatching;
using korvane::DoubleMatrix;
using korvane::DoubleVector;
using korvane::UnsignedIntVector;

// sum_i tau[i][refitClass[Z[i]]], summed per generating class first as the
// matching sums it, so that equal matchings give equal sums to the last bit.
double matchedCount(const DoubleMatrix& tau, const UnsignedIntVector& Z,
                    const std::vector<uint32_t>& refitClass) {
    const size_t K = refitClass.size();
    DoubleVector perClass(K, 0.0);
    for (size_t i = 0; i < Z.size(); ++i) perClass[Z[i]] += tau[i][refitClass[Z[i]]];
    double sum = 0.0;
    for (double value : perClass) sum += value;
    return sum;
}

std::vector<uint32_t> identity(uint32_t K) {
    std::vector<uint32_t> order(K);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

// The best sum over all K! permutations.
double bestByEnumeration(const DoubleMatrix& tau, const UnsignedIntVector& Z, uint32_t K) {
    std::vector<uint32_t> order = identity(K);
    double best = -1.0;
    do {
        best = std::max(best, matchedCount(tau, Z, order));
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

struct MatchCase {
    std::string name;
    uint32_t K;
    DoubleMatrix tau;
    UnsignedIntVector Z;
    std::vector<uint32_t> expected;  // the matching where the case knows it, else empty
};

DoubleVector oneHot(uint32_t K, uint32_t k) {
    DoubleVector row(K, 0.0);
    row[k] = 1.0;
    return row;
}

// N vertices in random generating classes; each row of tau puts a random
// weight (from minWeight to 1) on the class planted[Z[i]] and spreads the
// rest at random. minWeight 0 gives rows without structure.
MatchCase randomCase(uint32_t K, size_t N, unsigned seed, double minWeight) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<uint32_t> planted = identity(K);
    std::shuffle(planted.begin(), planted.end(), random);
    MatchCase c{"random K=" + std::to_string(K) + " N=" + std::to_string(N) +
                    " seed=" + std::to_string(seed) + " weight>=" + std::to_string(minWeight),
                K,
                {},
                {},
                {}};
    for (size_t i = 0; i < N; ++i) {
        const uint32_t z = static_cast<uint32_t>(random() % K);
        DoubleVector row(K);
        double rest = 0.0;
        for (double& value : row) rest += value = unit(random);
        const double weight = minWeight + (1.0 - minWeight) * unit(random);
        for (double& value : row) value *= (1.0 - weight) / rest;
        row[planted[z]] += weight;
        c.Z.push_back(z);
        c.tau.push_back(row);
    }
    return c;
}

std::vector<MatchCase> matchCases() {
    std::vector<MatchCase> cases;
    const UnsignedIntVector six = {0, 1, 2, 2, 1, 0};
    {
        MatchCase c{"identity", 3, {}, six, {0, 1, 2}};
        for (uint32_t z : six) c.tau.push_back(oneHot(3, z));
        cases.push_back(c);
    }
    {
        // The refit's class (l+1) mod 3 holds generating class l.
        MatchCase c{"full swap", 3, {}, six, {1, 2, 0}};
        for (uint32_t z : six) c.tau.push_back(oneHot(3, (z + 1) % 3));
        cases.push_back(c);
    }
    // Barely better swapped than kept: a weak matching, still the best one.
    cases.push_back({"weak ambiguous",
                     2,
                     {{0.45, 0.55}, {0.45, 0.55}, {0.55, 0.45}, {0.55, 0.45}},
                     {0, 0, 1, 1},
                     {1, 0}});
    // Generating class 2 holds no vertex: it gets the refit's class left over.
    cases.push_back({"empty class",
                     3,
                     {{0.1, 0.1, 0.8}, {0.2, 0.0, 0.8}, {0.7, 0.2, 0.1}, {0.9, 0.1, 0.0}},
                     {0, 0, 1, 1},
                     {2, 0, 1}});
    // Every permutation ties.
    cases.push_back({"uniform rows tie",
                     4,
                     DoubleMatrix(5, DoubleVector(4, 0.25)),
                     {0, 1, 2, 3, 3},
                     {0, 1, 2, 3}});
    // Swapped and kept are equal in exact arithmetic; in doubles the swap
    // sums one unit in the last place higher (checked below), which must not
    // reorder.
    cases.push_back({"rounding tie",
                     2,
                     {{0.1, 1.0 - 0.1}, {0.1, 1.0 - 0.1}, {0.15, 1.0 - 0.15}, {0.05, 1.0 - 0.05}},
                     {0, 0, 1, 1},
                     {0, 1}});
    cases.push_back({"one class", 1, {{1.0}, {1.0}}, {0, 0}, {0}});
    unsigned seed = 1;
    for (uint32_t K = 2; K <= 6; ++K) {
        cases.push_back(randomCase(K, 4 * K, seed++, 0.6));  // clear, planted
        cases.push_back(randomCase(K, 3 * K, seed++, 0.0));  // no structure
        cases.push_back(randomCase(K, 2, seed++, 0.0));      // most classes empty
    }
    return cases;
}

TEST(ClassAlignmentTest, MatchingIsTheBestPermutationAndKeepsTheIdentityOnTies) {
    {
        // The premise of the rounding tie.
        const DoubleMatrix tau = {{0.1, 0.9}, {0.1, 0.9}, {0.15, 0.85}, {0.05, 0.95}};
        ASSERT_GT(matchedCount(tau, {0, 0, 1, 1}, {1, 0}), matchedCount(tau, {0, 0, 1, 1}, {0, 1}));
    }
    for (const MatchCase& c : matchCases()) {
        SCOPED_TRACE(c.name);
        const ClassMatching matching = korvane::matchClasses(c.tau, c.Z, c.K);
        ASSERT_EQ(c.K, matching.refitClass.size());
        ASSERT_TRUE(korvane::class_fields::isPermutation(matching.refitClass));
        const double N = static_cast<double>(c.Z.size());
        const double best = bestByEnumeration(c.tau, c.Z, c.K);
        const double found = matchedCount(c.tau, c.Z, matching.refitClass);
        EXPECT_NEAR(best, found, 1e-9 * N);
        const bool identityIsBest = matchedCount(c.tau, c.Z, identity(c.K)) >= best - 1e-12 * N;
        EXPECT_EQ(!identityIsBest, matching.reordered);
        EXPECT_EQ(matching.reordered, matching.refitClass != identity(c.K));
        if (!c.expected.empty()) {
            EXPECT_EQ(c.expected, matching.refitClass);
        }
        EXPECT_NEAR(found / N, matching.agreement, 1e-12);
    }
}

// Many classes, each known only from its vertices: the planted matching is
// found whole, and once applied the model needs no reordering.
TEST(ClassAlignmentTest, LargeKFindsThePlantedMatchingAndReorderingMakesItTheIdentity) {
    const uint32_t K = 250;
    const size_t N = 4 * K;
    std::mt19937 random(20240611);
    std::vector<uint32_t> planted = identity(K);
    std::shuffle(planted.begin(), planted.end(), random);
    UnsignedIntVector Z(N);
    DoubleMatrix tau(N, DoubleVector(K, 0.1 / (K - 1)));
    for (size_t i = 0; i < N; ++i) {
        Z[i] = static_cast<uint32_t>(i % K);
        tau[i][planted[Z[i]]] = 0.9;
    }
    const ClassMatching matching = korvane::matchClasses(tau, Z, K);
    EXPECT_TRUE(matching.reordered);
    EXPECT_EQ(planted, matching.refitClass);
    EXPECT_NEAR(0.9, matching.agreement, 1e-12);

    DoubleVector alpha(K), theta(K);
    for (uint32_t k = 0; k < K; ++k) alpha[k] = theta[k] = k;
    korvane::reorderClasses(matching, alpha, theta, tau);
    const ClassMatching again = korvane::matchClasses(tau, Z, K);
    EXPECT_FALSE(again.reordered);
    EXPECT_NEAR(matching.agreement, again.agreement, 1e-12);
}

TEST(ClassAlignmentTest, ReorderingMovesEveryClassIndexedValueTogether) {
    ClassMatching matching;
    matching.refitClass = {2, 0, 1};
    matching.reordered = true;
    DoubleVector alpha = {0.2, 0.3, 0.5};
    DoubleVector theta = {-1.0, 0.0, 1.0};
    DoubleMatrix tau = {{0.1, 0.2, 0.7}, {0.6, 0.3, 0.1}};
    korvane::reorderClasses(matching, alpha, theta, tau);
    EXPECT_EQ(DoubleVector({0.5, 0.2, 0.3}), alpha);
    EXPECT_EQ(DoubleVector({1.0, -1.0, 0.0}), theta);
    EXPECT_EQ(DoubleMatrix({{0.7, 0.1, 0.2}, {0.1, 0.6, 0.3}}), tau);

    // A model whose tau was taken still has its parameters moved.
    DoubleMatrix none;
    korvane::reorderClasses(matching, alpha, theta, none);
    EXPECT_EQ(DoubleVector({0.3, 0.5, 0.2}), alpha);
    EXPECT_TRUE(none.empty());
}

TEST(ClassAlignmentTest, InputsThatDoNotFitAreRefusedWithWhatWasExpected) {
    const auto message = [](const auto& call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "no error";
    };
    const DoubleMatrix tau = {{0.5, 0.5}, {1.0, 0.0}};
    struct Case {
        const char* name;
        std::string found;
        const char* expected;
    };
    ClassMatching swap;
    swap.refitClass = {1, 0};
    ClassMatching repeated;
    repeated.refitClass = {1, 1};
    DoubleVector two = {1.0, 2.0}, three = {1.0, 2.0, 3.0};
    DoubleMatrix rows = tau, wideRows = {{0.2, 0.3, 0.5}};
    const Case cases[] = {
        {"no classes", message([&] {
             korvane::matchClasses(tau, {0, 0}, 0);
         }),
         "expected K >= 1"},
        {"no vertices", message([&] { korvane::matchClasses({}, {}, 2); }),
         "expected at least one vertex"},
        {"rows", message([&] {
             korvane::matchClasses(tau, {0, 1, 1}, 2);
         }),
         "expected tau with a row per vertex (3 memberships), found 2 rows"},
        {"row width", message([&] {
             korvane::matchClasses(tau, {0, 1}, 3);
         }),
         "expected 3 probabilities in row 0 of tau, found 2"},
        {"class", message([&] {
             korvane::matchClasses(tau, {0, 2}, 2);
         }),
         "expected the class of vertex 1 below K = 2, found 2"},
        {"not finite", message([&] {
             korvane::matchClasses({{0.5, NAN}}, {0}, 2);
         }),
         "expected finite probabilities"},
        {"parameters", message([&] { korvane::reorderClasses(swap, three, two, rows); }),
         "expected 2 class proportions for the matching's classes, found 3"},
        {"tau columns", message([&] { korvane::reorderClasses(swap, two, two, wideRows); }),
         "expected 2 probabilities in each row of tau"},
        {"not a permutation", message([&] { korvane::reorderClasses(repeated, two, two, rows); }),
         "expected refitClass to be a permutation of 0..2-1"},
    };
    for (const Case& c : cases)
        EXPECT_NE(std::string::npos, c.found.find(c.expected)) << c.name << ": " << c.found;
    // Nothing moved by a refused reordering.
    EXPECT_EQ(DoubleVector({1.0, 2.0}), two);
}

TEST(ClassAlignmentTest, RefitLineEndsWithTheMatchingFields) {
    korvane::RunRecord record;
    record.run = 3;
    record.bound = -120.5;
    record.fit.iterations = 12;
    record.fit.ending = korvane::FitOutcome::Ending::Converged;
    record.fit.largestChange = 1e-7;
    record.fit.relativeBoundChange = 2e-11;
    record.cpuSeconds = 0.25;
    const std::string start = "3\t-120.5000000000\t12\tconverged\t1e-07\t2e-11\t0.250\t-\t";
    ClassMatching kept;
    kept.refitClass = {0, 1, 2};
    kept.agreement = 0.97;
    ClassMatching reordered;
    reordered.refitClass = {2, 0, 1};
    reordered.agreement = 0.8123456789;
    reordered.reordered = true;
    EXPECT_EQ(start + "-\tNA\n", korvane::refitTableLine(record, 10, nullptr));
    EXPECT_EQ(start + "kept\t0.970000\n", korvane::refitTableLine(record, 10, &kept));
    EXPECT_EQ(start + "reordered:2,0,1\t0.812346\n",
              korvane::refitTableLine(record, 10, &reordered));
    // What the summary reads back.
    korvane::class_fields::ClassFields fields;
    ASSERT_TRUE(korvane::class_fields::parseClassFields(
        korvane::classesField(&reordered), korvane::agreementField(&reordered), fields));
    EXPECT_EQ(reordered.refitClass, fields.refitClass);
    EXPECT_EQ(0.812346, fields.agreement);
}

}  // namespace
