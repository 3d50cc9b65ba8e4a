// GraphML, GML and Pajek files in, read through igraph: labels from the
// vertex attributes, signs from an edge attribute, undirected edges as ties
// both ways, edges numbered in place of lines.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prepare/PrepareTestSupport.h"

namespace {

using preparetest::contains;
using preparetest::fixture;
using preparetest::PrepareRun;

// One fixture prepared with extra arguments, and what must come out. The network is compared
// whole, while each summary entry only has to appear somewhere in standard error.
struct GraphCase {
    const char* name;
    const char* file;  // a fixture
    std::vector<std::string> arguments;
    const char* network;
    // Null leaves the vertex table uncompared; an empty string would demand an empty table.
    const char* vertices;
    std::vector<std::string> summary;
};

// GoogleTest finds this by argument-dependent look-up and prints a failing case by its name rather
// than as raw bytes.
void PrintTo(const GraphCase& c, std::ostream* out) {
    *out << c.name;
}

// A network is its vertex count, then one line per tie: from, to, sign, with vertices counted from
// 0. In signs.graphml, 5 edges less the self-tie (edge 4) and the repeat (edge 5) give 3 ties, and
// 4 vertices less the one without a tie give 3. With --repeated last, edge 1 goes instead of edge
// 5, so the pair 0, 1 turns from 1 to -1.
const GraphCase kCases[] = {
    {"GraphMLSignAttribute",
     "signs.graphml",
     {},
     "3\n0\t1\t1\n1\t2\t-1\n2\t0\t1\n",
     "index\tlabel\n0\talice\n1\tbob\n2\tcarol\n",
     {"GraphML, directed, 4 vertices, 5 edges", "labels from the vertex attribute id",
      "values from the edge attribute sign", "self-ties                1 (edge 4)",
      "repeated pairs (first stands) 1 (edge 5)", "1 vertices without a tie left out"}},
    {"GraphMLLastEdgeOfAPair",
     "signs.graphml",
     {"--repeated", "last"},
     "3\n0\t1\t-1\n1\t2\t-1\n2\t0\t1\n",
     nullptr,
     {"repeated pairs (last stands) 1 (edge 1)"}},
    {"UndirectedGmlTiesBothWays",
     "signs.gml",
     {},
     "3\n0\t1\t1\n1\t0\t1\n1\t2\t-1\n2\t1\t-1\n",
     "index\tlabel\n0\tx\n1\ty\n2\tz\n",
     {"GML, undirected (each edge a tie both ways)", "labels from the vertex attribute label",
      "reciprocated pairs       2 (both positive 1, both negative 1, mixed 0)"}},
    {"GmlLabelsFromTheIds",
     "signs.gml",
     {"--vertex-label", "id"},
     "3\n0\t1\t1\n1\t0\t1\n1\t2\t-1\n2\t1\t-1\n",
     "index\tlabel\n0\t1\n1\t2\n2\t3\n",
     {"every label is an integer"}},
    {"PajekWeightsAsSigns",
     "signs.net",
     {},
     "3\n0\t1\t-1\n1\t2\t1\n2\t0\t1\n",
     "index\tlabel\n0\tu\n1\tv\n2\tw\n",
     {"Pajek, directed, 3 vertices, 3 edges", "values from the edge attribute weight"}},
    {"PajekConstantSign",
     "signs.net",
     {"--constant-sign", "1"},
     "3\n0\t1\t1\n1\t2\t1\n2\t0\t1\n",
     nullptr,
     {"no values: every tie is positive"}},
};

class GraphFormatPrepareTest : public preparetest::PrepareTest,
                               public ::testing::WithParamInterface<GraphCase> {};

// Stops at a failed status, since the output comparisons would then only repeat the failure;
// standard error goes with it to show the reason.
TEST_P(GraphFormatPrepareTest, WritesTheNetwork) {
    const GraphCase& c = GetParam();
    const PrepareRun run = prepare(fixture(c.file), c.arguments);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(c.network, run.network) << run.err;
    if (c.vertices != nullptr) {
        EXPECT_EQ(c.vertices, run.vertices);
    }
    for (const std::string& part : c.summary)
        EXPECT_TRUE(contains(run.err, part)) << "expected \"" << part << "\" in:\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphFormatPrepareTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GraphCase>& param) {
                             return std::string(param.param.name);
                         });

// A graph file whose name says nothing is known by its first line.
TEST_F(GraphFormatPrepareTest, FormatFromTheFirstLine) {
    // The Pajek fixture is copied under a .txt name, so only its contents can give the format
    // away.
    const PrepareRun run = prepareText("graph.txt", test_files::readFile(fixture("signs.net")));
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("3\n0\t1\t-1\n1\t2\t1\n2\t0\t1\n", run.network);
    EXPECT_TRUE(contains(run.err, "Pajek, directed"));
}

}  // namespace
