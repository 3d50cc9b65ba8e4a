// The goodness-of-fit statistics against counts made another way: by hand on
// a four-vertex network that has every kind of dyad, and by brute force over
// the N x N sign matrix (every pair, every triple) on Sampson's monastery and
// on random networks with ties both ways.

#include <cmath>
#include <cstdint>
#include <map>
#include <random>

#include "TestFiles.h"
#include "gof/NetworkStatistics.h"
#include "gof/SignedTies.h"

namespace korvane {
namespace gof {
namespace {

// Keys the values by name, so that comparisons and lookups do not depend on the order in which
// networkStatistics() lists them. If a name came twice, the later value would replace the earlier
// one.
std::map<std::string, double> scalarsOf(const NetworkStatistics& s) {
    std::map<std::string, double> m;
    for (const ScalarStatistic& x : s.scalars) m[x.name] = x.value;
    return m;
}

std::map<std::string, Histogram> distributionsOf(const NetworkStatistics& s) {
    std::map<std::string, Histogram> m;
    for (const DistributionStatistic& x : s.distributions) m[x.name] = x.histogram;
    return m;
}

// The statistics counted from the definitions over the sign matrix.
struct BruteForce {
    std::map<std::string, double> scalars;
    std::map<std::string, Histogram> distributions;
};

// Builds the sign matrix once and counts everything from it in plain loops, at a cost that grows
// with the cube of N, so it suits small networks. The counts go into maps under the library's own
// names, which lets expectSameAsBruteForce() match them one to one.
BruteForce bruteForce(const SignedTies& network) {
    const int n = static_cast<int>(network.numOfVertices);
    std::vector<std::vector<int>> y(n, std::vector<int>(n, 0));
    // y[a][b] is the sign of the tie from a to b, and 0 where there is none. One cell holds one
    // tie, so the list must not repeat an ordered pair: a repeat would replace the earlier sign
    // here.
    for (const Tie& t : network.ties) y[t.from][t.to] = t.sign;
    // Undirected sign: +1 all ties positive, -1 all negative, 0 mixed, 2 none.
    auto und = [&](int a, int b) {
        // A one-way tie decides the sign of its pair alone: x = 1, z = 0 gives 1, and x = 0, z =
        // -1 gives -1. Two equal ties give a sum of 2 or -2 and so their common sign. The code 2
        // for no tie keeps an empty pair apart from a mixed one, which is 0.
        const int x = y[a][b], z = y[b][a];
        if (x == 0 && z == 0) return 2;
        if (x != 0 && z != 0 && x != z) return 0;
        return x + z > 0 ? 1 : -1;
    };
    BruteForce r;
    // The slots of census are 0 empty, 1 positive only, 2 negative only, 3 mutual positive, 4
    // mutual negative and 5 mixed.
    double census[6] = {0, 0, 0, 0, 0, 0}, pos = 0, neg = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (y[a][b] > 0) ++pos;
            if (y[a][b] < 0) ++neg;
            // Ties are directed and counted over both orders of a pair, above this line. Dyads are
            // undirected, so the rest runs for a < b only, or each would count twice.
            if (b <= a) continue;
            const int x = y[a][b], z = y[b][a];
            if (x == 0 && z == 0)
                ++census[0];
            else if (x == 0 || z == 0)
                ++census[x + z > 0 ? 1 : 2];
            else if (x == z)
                ++census[x > 0 ? 3 : 4];
            else
                ++census[5];
        }
    // tri is indexed by the number of negative sides, from 0 for three positive pairs to 3 for
    // three negative ones.
    double tri[4] = {0, 0, 0, 0}, triads = 0, balanced = 0, status = 0;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) {
                const int s1 = und(a, b), s2 = und(b, c), s3 = und(a, c);
                // An empty pair leaves the triple open, so it counts neither as a triangle nor as
                // a triad.
                if (s1 == 2 || s2 == 2 || s3 == 2) continue;
                // A mixed pair has no single sign, so its triple is no signed triangle. The triple
                // still goes on to the triads below, where each directed tie brings its own sign.
                if (s1 != 0 && s2 != 0 && s3 != 0) ++tri[(s1 < 0) + (s2 < 0) + (s3 < 0)];
                // Every directed tie of each pair; "above" by the status rule.
                const int v[3] = {a, b, c};
                const int pairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
                // The outer index is the pair, the inner one its one or two directed ties. The
                // upper vertex is stored as a position 0 to 2 in v, not as a vertex number,
                // because it later indexes up.
                std::vector<std::vector<std::pair<int, int>>> choices(3);  // (upper, sign)
                for (int p = 0; p < 3; ++p) {
                    const int i = pairs[p][0], j = pairs[p][1];
                    // A positive tie puts its receiver above, a negative one its sender. So 0 -> 1
                    // with sign 1 stores position 1, and with sign -1 position 0.
                    if (y[v[i]][v[j]] != 0)
                        choices[p].push_back({y[v[i]][v[j]] > 0 ? j : i, y[v[i]][v[j]]});
                    if (y[v[j]][v[i]] != 0)
                        choices[p].push_back({y[v[j]][v[i]] > 0 ? i : j, y[v[j]][v[i]]});
                }
                // A triad takes one directed tie from each pair, so a triple with k reciprocated
                // pairs gives 2^k triads, from 1 up to 8.
                for (auto& x : choices[0])
                    for (auto& w : choices[1])
                        for (auto& z : choices[2]) {
                            ++triads;
                            // The product of the signs is positive when the number of negative
                            // ties is even.
                            if (x.second * w.second * z.second > 0) ++balanced;
                            int up[3] = {0, 0, 0};
                            ++up[x.first];
                            ++up[w.first];
                            ++up[z.first];
                            // Three pairs hand out three upper places. One place for each vertex
                            // means that the order runs in a circle; otherwise the counts are 2, 1
                            // and 0, a ranking without contradiction, and the triad agrees with
                            // status.
                            if (!(up[0] == 1 && up[1] == 1 && up[2] == 1)) ++status;
                        }
            }
    const double all = tri[0] + tri[1] + tri[2] + tri[3];
    // Matched to scalarStatisticNames() by position alone, so the order here must follow that
    // list, and a name added there needs its value at the same place. The balance ratio is the
    // share of triangles with an even number of negative sides, and NaN when there are no
    // triangles.
    const double values[] = {pos,
                             neg,
                             census[0],
                             census[1],
                             census[2],
                             census[3],
                             census[4],
                             census[5],
                             tri[0],
                             tri[1],
                             tri[2],
                             tri[3],
                             all > 0 ? (tri[0] + tri[2]) / all : std::nan(""),
                             triads,
                             balanced,
                             status};
    const std::vector<std::string>& names = scalarStatisticNames();
    for (std::size_t i = 0; i < names.size(); ++i) r.scalars[names[i]] = values[i];

    std::vector<std::int64_t> pin(n), pout(n), nin(n), nout(n), sum(n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (y[a][b] > 0) ++pout[a], ++pin[b];
            if (y[a][b] < 0) ++nout[a], ++nin[b];
        }
    // The sum of the signs a vertex receives: two positive ties and one negative one give 1. It
    // can be negative, unlike the degrees.
    for (int a = 0; a < n; ++a) sum[a] = pin[a] - nin[a];
    std::vector<std::int64_t> fp, ep, fn, en;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            const int s = und(a, b);
            // Only pairs with one clear sign enter the shared friend and enemy lists; mixed and
            // empty pairs are in none of them.
            if (s != 1 && s != -1) continue;
            std::int64_t f = 0, e = 0;
            for (int c = 0; c < n; ++c) {
                if (c == a || c == b) continue;
                // A shared friend or enemy needs a clear sign towards both ends, so a mixed pair
                // on either side does not count.
                if (und(a, c) == 1 && und(b, c) == 1) ++f;
                if (und(a, c) == -1 && und(b, c) == -1) ++e;
            }
            (s > 0 ? fp : fn).push_back(f);
            (s > 0 ? ep : en).push_back(e);
        }
    // Matched by position to distributionStatisticNames(), under the same rule as the scalars
    // above.
    const std::vector<std::vector<std::int64_t>*> lists = {&pin, &pout, &nin, &nout, &sum,
                                                           &fp,  &ep,   &fn,  &en};
    const std::vector<std::string>& dnames = distributionStatisticNames();
    for (std::size_t i = 0; i < dnames.size(); ++i)
        r.distributions[dnames[i]] = histogramOf(*lists[i]);
    return r;
}

void expectSameAsBruteForce(const SignedTies& network, const std::string& label) {
    const NetworkStatistics s = networkStatistics(network);
    const BruteForce expected = bruteForce(network);
    for (const auto& [name, value] : scalarsOf(s)) {
        // NaN compares unequal even to itself, so an undefined balance ratio needs its own check.
        // The other values can be compared exactly, since counts this small have no rounding in a
        // double.
        if (std::isnan(expected.scalars.at(name)))
            EXPECT_TRUE(std::isnan(value)) << label << " " << name;
        else
            EXPECT_EQ(expected.scalars.at(name), value) << label << " " << name;
    }
    // Comparing whole maps also catches a distribution that is missing or has an extra name.
    EXPECT_EQ(expected.distributions, distributionsOf(s)) << label;
}

// One vertex pair of each kind: 0-1 mutual positive, 1-2 positive only, 2-0
// negative only, 0-3 mixed, 2-3 mutual negative, 1-3 empty.
const char* const kFourVertices =
    "4\n0\t1\t1\n1\t0\t1\n1\t2\t1\n2\t0\t-1\n0\t3\t-1\n3\t0\t1\n2\t3\t-1\n3\t2\t-1\n";

TEST(NetworkStatisticsTest, HandCountedFourVertexNetwork) {
    const std::string dir = test_files::makeScratchDirectory("gof-four");
    test_files::writeFile(dir + "/four.txt", kFourVertices);
    SkippedTieLines skipped;
    const SignedTies network = readSignedTies(dir + "/four.txt", skipped);
    EXPECT_EQ(0u, skipped.count);
    const NetworkStatistics s = networkStatistics(network);
    // Triple 0-1-2 is the one triangle, with signs +, +, -, so the balance ratio is 0 / 1. Its
    // reciprocated pair 0-1 makes 2 triads. Triple 0-2-3 has a mixed pair and is no triangle, but
    // its two reciprocated pairs make 4 triads, which gives 6 in all. The 2 balanced ones use the
    // positive tie 3 -> 0. Of the 4 in 0-2-3, 2 run in a circle, which leaves 4 triads that agree
    // with status.
    const std::map<std::string, double> expected = {
        {"ties_positive", 4},         {"ties_negative", 4},
        {"dyads_empty", 1},           {"dyads_positive_only", 1},
        {"dyads_negative_only", 1},   {"dyads_mutual_positive", 1},
        {"dyads_mutual_negative", 1}, {"dyads_mixed", 1},
        {"triangles_ppp", 0},         {"triangles_ppn", 1},
        {"triangles_pnn", 0},         {"triangles_nnn", 0},
        {"balance_ratio", 0},         {"triads", 6},
        {"triads_balanced", 2},       {"triads_status", 4},
    };
    EXPECT_EQ(expected, scalarsOf(s));
    // For received_sign_sum, vertices 0 to 3 get 1, 1, 0 and -2. Among the negative pairs, 0-2
    // shares the friend 1 and 2-3 shares none.
    const std::map<std::string, Histogram> distributions = {
        {"positive_in_degree", {{0, 1}, {1, 2}, {2, 1}}},
        {"positive_out_degree", {{0, 1}, {1, 2}, {2, 1}}},
        {"negative_in_degree", {{0, 1}, {1, 2}, {2, 1}}},
        {"negative_out_degree", {{0, 1}, {1, 2}, {2, 1}}},
        {"received_sign_sum", {{-2, 1}, {0, 1}, {1, 2}}},
        {"shared_friends_positive", {{0, 2}}},
        {"shared_enemies_positive", {{0, 2}}},
        {"shared_friends_negative", {{0, 1}, {1, 1}}},
        {"shared_enemies_negative", {{0, 2}}},
    };
    EXPECT_EQ(distributions, distributionsOf(s));
    expectSameAsBruteForce(network, "four vertices");
    test_files::removeTree(dir);
}

TEST(NetworkStatisticsTest, SampsonAndRandomNetworksAgreeWithBruteForce) {
    SkippedTieLines skipped;
    const SignedTies sampson =
        readSignedTies(std::string(KORVANE_TEST_DATA) + "/sampson.txt", skipped);
    EXPECT_EQ(0u, skipped.count);
    ASSERT_EQ(18u, sampson.numOfVertices);
    expectSameAsBruteForce(sampson, "sampson");
    // Sampson's monastery has triangles of every sign; the check is not idle.
    const std::map<std::string, double> s = scalarsOf(networkStatistics(sampson));
    EXPECT_GT(s.at("triangles_ppp"), 0);
    EXPECT_GT(s.at("triangles_pnn") + s.at("triangles_nnn"), 0);

    // Dense and sparse random networks: many reciprocated, mixed and
    // triangle-closing ties; a vertex without ties; N = 1 and N = 0.
    std::mt19937 random(29);
    for (int trial = 0; trial < 12; ++trial) {
        SignedTies network;
        // Trials 0 and 1 give N = 0 and N = 1; from trial 2 on N grows from 11 to 38.
        network.numOfVertices = trial < 2 ? trial : 5 + trial * 3;
        const double density = trial % 2 == 0 ? 0.5 : 0.12;
        std::uniform_real_distribution<double> u(0, 1);
        // Stopping one short leaves the last vertex without ties. Written as a + 1 < N, the test
        // also holds for N = 0, where an unsigned N - 1 would wrap around.
        for (std::uint32_t a = 0; a + 1 < network.numOfVertices; ++a)
            for (std::uint32_t b = 0; b + 1 < network.numOfVertices; ++b)
                if (a != b && u(random) < density)
                    network.ties.push_back({a, b, u(random) < 0.6 ? 1 : -1});
        expectSameAsBruteForce(network, "random network " + std::to_string(trial));
    }
}

TEST(NetworkStatisticsTest, ReaderSkipsWhatKorvaneSkipsAndRefusesWhatIsNoNetwork) {
    const std::string dir = test_files::makeScratchDirectory("gof-read");
    // Skipped: sign 0, sign 2, a word, a self-tie, vertex 5 of N = 5, a
    // repeat of 0 -> 1 (with another sign), a short line. Read: +1, 1.0 and
    // spaces, a CR LF line end, and the reverse of 0 -> 1.
    test_files::writeFile(dir + "/mixed.txt",
                          "5\r\n0\t1\t1\r\n1 0  1.0\n0\t2\t0\n0\t3\t2\n0\t4\tyes\n2\t2\t1\n"
                          "0\t5\t1\n0\t1\t-1\n3\t4\n\n3\t4\t+1\n");
    SkippedTieLines skipped;
    const SignedTies network = readSignedTies(dir + "/mixed.txt", skipped);
    EXPECT_EQ(5u, network.numOfVertices);
    ASSERT_EQ(3u, network.ties.size());
    // The first tie keeps its sign +1: the later repeat with -1 is dropped and does not overwrite
    // it.
    EXPECT_EQ(1, network.ties[0].sign);
    EXPECT_EQ(7u, skipped.count);
    EXPECT_EQ("line 4, 5, 6, 7, 8 and 2 more", describeSkippedLines(skipped));

    // Two cases sit just past a limit: 4294967296 is 2^32, one more than 32 bits hold, and the
    // long line has 2^20 + 1 characters.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } refused[] = {
        {"empty.txt", "", "empty"},
        {"header.txt", "N\n0\t1\t1\n", "line 1 must hold N"},
        {"float.txt", "1e3\n0\t1\t1\n", "line 1 must hold N"},
        {"huge.txt", "4294967296\n", "line 1 must hold N"},
        {"long.txt", "3\n" + std::string((1 << 20) + 1, '1') + "\n", "line 2 is longer than 1 MiB"},
    };
    for (const auto& c : refused) {
        test_files::writeFile(dir + "/" + c.name, c.text);
        SkippedTieLines ignored;
        try {
            readSignedTies(dir + "/" + c.name, ignored);
            // Reached only when the reader did not throw. The loop then goes on, so one run shows
            // every file that was wrongly accepted.
            ADD_FAILURE() << c.name << " was read";
        } catch (const NetworkFileError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.message))
                << c.name << ": " << error.what();
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.name));
        }
    }
    SkippedTieLines ignored;
    EXPECT_THROW(readSignedTies(dir + "/missing.txt", ignored), NetworkFileError);
    EXPECT_THROW(readSignedTies(dir, ignored), NetworkFileError);  // a directory
    test_files::removeTree(dir);
}

}  // namespace
}  // namespace gof
}  // namespace korvane
