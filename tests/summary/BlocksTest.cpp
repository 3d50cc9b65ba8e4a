/*
 * Checks the shares of ties between classes at two levels: the probability functions called
 * directly, and the summary program run on files in a scratch directory. The expected shares come
 * from a separate evaluation of the model's nine weights, so the program is not compared with
 * itself. The runs start from a copied fixture, a model written here or a real fit; the printed
 * table is then split into cells, and the chart is searched for its elements by class, title or
 * text. Table rows follow the class numbers of the file while the chart orders classes by theta,
 * so a position in one is not a position in the other.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/DyadStates.h"
#include "summary/BlockShares.h"
#include "summary/SummaryTestSupport.h"
#include "summary/SvgInspection.h"

namespace {

using summarytest::countClass;
using summarytest::fixture;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::shellQuote;
using summarytest::writeText;

// The two thetas belong to the two vertices of a pair; the remaining parameters are shared by the
// whole network.
struct DyadCase {
    const char* name;
    double thetaA, thetaB;
    korvane::DyadParameters network;
};

// The summary forms the state probabilities with the largest potential taken
// out; they must be the engine's, state by state.
TEST(BlocksTest, StateProbabilitiesAreTheEngines) {
    // The cases go from equal weights to a sparse network, where the states differ by many orders
    // of magnitude and a rare one could be wrong unnoticed.
    const DyadCase cases[] = {
        {"all parameters 0", 0, 0, {0, 0, 0}},
        {"the worked example's classes",
         -2.2224838655,
         -1.7348199460,
         {-3.8100926576, 1.4716034202, 2.2343030216}},
        {"a sparse network", -9.5, -9.4, {-18.97, 1.5, 2.2}},
        {"thetas of both signs", 0.5, -3, {-1, 4, -2}},
    };
    // The tolerance is relative to each state's probability: a state of 1e-8 must agree to 1e-21,
    // where a fixed tolerance of 1e-13 would hardly test it.
    for (const DyadCase& c : cases) {
        SCOPED_TRACE(c.name);
        korvane::DyadStateProbabilities engine;
        korvane::formDyadProbabilities(c.thetaA, c.thetaB, c.network, engine);
        const korvane::DyadStateProbabilities summary =
            korvane::stableDyadProbabilities(c.thetaA, c.thetaB, c.network);
        for (int s = 0; s < korvane::kNumDyadStates; ++s)
            EXPECT_NEAR(engine[s], summary[s], 1e-13 * engine[s]) << "state " << s;
    }
    // Weights that overflow in the engine's form still give probabilities.
    const korvane::DyadStateProbabilities large =
        korvane::stableDyadProbabilities(800, 800, {0, 0, 0});
    // A double overflows at about exp(710). Here the state with both ties positive has potential
    // 1600 and the others at most 800, so with the largest taken out they weigh exp(-800) or less,
    // which underflows to 0. That leaves exactly 1 for state 7.
    double sum = 0;
    for (double p : large) sum += p;
    EXPECT_DOUBLE_EQ(1.0, sum);
    EXPECT_DOUBLE_EQ(1.0, large[7]) << "positive both ways";
}

// The shares from the table of weights of docs/model.md, written out here on its
// own: a in class k, b in class l, rows (a->b, b->a).
korvane::BlockShares documentedShares(double thetaK, double thetaL, double negDen, double negRec,
                                      double posRec) {
    // ab and ba are the signs of the two ties, 0 for none, and w is the weight before it is
    // divided by the sum of all nine.
    struct Weight {
        int ab, ba;
        double w;
    };
    // A tie takes the theta of the vertex it points to: a->b uses thetaL because b is in class l.
    // Negative ties subtract that theta and add negDen. posRec and negRec enter only when both
    // ties have the same sign; the mixed states have no such term.
    const Weight table[] = {
        {0, 0, 1},
        {1, 0, std::exp(thetaL)},
        {0, 1, std::exp(thetaK)},
        {-1, 0, std::exp(negDen - thetaL)},
        {0, -1, std::exp(negDen - thetaK)},
        {1, -1, std::exp(thetaL + negDen - thetaK)},
        {-1, 1, std::exp(negDen - thetaL + thetaK)},
        {1, 1, std::exp(thetaK + thetaL + posRec)},
        {-1, -1, std::exp(2 * negDen - thetaK - thetaL + negRec)},
    };
    // Positive and negative are shares of all pairs, but reciprocated is a share of the pairs with
    // a tie a->b, whatever the signs. Example with both thetas -1.5, negDen -3, negRec 1.5 and
    // posRec 2: gamma is 2.583, the positive weights are 0.223 + 0.050 + 0.368, and the positive
    // share is 0.248.
    double gamma = 0, positive = 0, negative = 0, tie = 0, both = 0;
    for (const Weight& row : table) {
        gamma += row.w;
        if (row.ab > 0) positive += row.w;
        if (row.ab < 0) negative += row.w;
        if (row.ab != 0) tie += row.w;
        if (row.ab != 0 && row.ba != 0) both += row.w;
    }
    return {positive / gamma, negative / gamma, both / tie};
}

TEST(BlocksTest, SharesFollowTheModelsTableForEveryOrderedPair) {
    korvane::ModelParameters parameters;
    // The proportions do not enter the expected shares, which depend on the thetas of the two
    // classes and the network-wide parameters alone.
    parameters.alpha = {0.5, 0.3, 0.2};
    parameters.excessTrustTheta = {-1.0, -1.5, 0.7};
    parameters.negDenTheta = -3.0;
    parameters.negRecTheta = 1.5;
    parameters.posRecTheta = 2.0;
    const auto shares = korvane::blockShares(parameters);
    // The size is asserted because the loops below index into the result.
    ASSERT_EQ(3u, shares.size());
    for (size_t k = 0; k < 3; ++k)
        for (size_t l = 0; l < 3; ++l) {
            SCOPED_TRACE("from class " + std::to_string(k) + " to class " + std::to_string(l));
            // The pair is ordered: shares[k][l] is for ties from k to l, and swapping the thetas
            // would give another value wherever they differ.
            const korvane::BlockShares expected = documentedShares(
                parameters.excessTrustTheta[k], parameters.excessTrustTheta[l], -3.0, 1.5, 2.0);
            EXPECT_NEAR(expected.positive, shares[k][l].positive, 1e-14);
            EXPECT_NEAR(expected.negative, shares[k][l].negative, 1e-14);
            EXPECT_NEAR(expected.reciprocated, shares[k][l].reciprocated, 1e-14);
        }
    // With every parameter 0 all nine states are equally likely.
    parameters = {};
    // The reset above removes the values set for the first part; this check needs the network-wide
    // parameters to be 0 after it.
    parameters.alpha = {1.0};
    parameters.excessTrustTheta = {0.0};
    const korvane::BlockShares even = korvane::blockShares(parameters)[0][0];
    // Three of the nine states have a positive tie a->b and three a negative one. Of those six,
    // four also have a tie b->a, which gives 4/6.
    EXPECT_DOUBLE_EQ(3.0 / 9.0, even.positive);
    EXPECT_DOUBLE_EQ(3.0 / 9.0, even.negative);
    EXPECT_DOUBLE_EQ(4.0 / 6.0, even.reciprocated);
}

// The rows of a blocks table after its header, each split at its tabs.
std::vector<std::vector<std::string>> tableRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    // The header is checked here for every caller. It is an EXPECT because GoogleTest's ASSERT
    // macros need a function that returns void; after a wrong header the rows are still returned.
    std::getline(lines, line);
    EXPECT_EQ("from_class\tto_class\tpositive\tnegative\treciprocated", line);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        // A tab at the end of a line adds no empty cell: "0", tab, "1", tab gives two cells.
        // Callers that index into a row check its size first.
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(BlocksTest, FixtureModelGivesTheTableAndAGridPerShare) {
    ScratchDirectory scratch;
    // The suffix names the study, so no note about a choice is printed and standard error must
    // stay empty.
    const summarytest::SummaryRun run = runSummary(
        scratch,
        {"blocks", "--suffix", "2_30_30", "--svg", scratch.path("blocks.svg"), fixture("icl")});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    // bestModel_2_30_30.txt: theta -1 and -1.5, negDen -3, negRec 1.5, posRec 2.
    const double theta[2] = {-1.0, -1.5};
    const auto rows = tableRows(run.out);
    ASSERT_EQ(4u, rows.size());
    for (size_t r = 0; r < 4; ++r) {
        // Rows run through the receiving class fastest: row 2 is from class 1 to class 0.
        const size_t k = r / 2, l = r % 2;
        SCOPED_TRACE(run.out);
        ASSERT_EQ(5u, rows[r].size());
        EXPECT_EQ(std::to_string(k), rows[r][0]);
        EXPECT_EQ(std::to_string(l), rows[r][1]);
        const korvane::BlockShares expected = documentedShares(theta[k], theta[l], -3, 1.5, 2);
        // The tolerance is wider than in the direct test because these numbers have been printed
        // and read back.
        EXPECT_NEAR(expected.positive, std::atof(rows[r][2].c_str()), 1e-9);
        EXPECT_NEAR(expected.negative, std::atof(rows[r][3].c_str()), 1e-9);
        EXPECT_NEAR(expected.reciprocated, std::atof(rows[r][4].c_str()), 1e-9);
    }
    const std::string svg = readText(scratch.path("blocks.svg"));
    for (const char* grid : {"block-positive", "block-negative", "block-reciprocated"})
        EXPECT_EQ(4u, countClass(svg, grid)) << grid;
    // There is one bar per class, against one cell per ordered pair in each grid.
    EXPECT_EQ(2u, countClass(svg, "class-size"));
    // Classes by theta: class 1 (-1.5) first; its cell with itself 24.8 %.
    for (const char* text :
         {"Fitted model: 2 classes, N = 4 (bestModel_2_30_30.txt)", "fill=\"white\">25</text>",
          ">0.5, \xce\xb8 = -1.5</text>", "class sizes"})
        EXPECT_NE(std::string::npos, svg.find(text)) << text;
}

struct ChoiceCase {
    const char* name;
    // The suffixes of the studies deleted from the copied fixture before the run.
    std::vector<std::string> removedStudies;
    size_t tableRows;
    std::string note;  // on standard error
};

TEST(BlocksTest, WithoutSuffixTheHighestIclIsDrawn) {
    // The fixture has studies for K = 1, 2 and 3. With all of them K = 2 is chosen and gives 2 * 2
    // = 4 rows; with only 1_30_30 left there is one row and nothing to choose.
    const ChoiceCase cases[] = {
        {"three studies",
         {},
         4,
         "korvane-summary: using the study 2_30_30: the highest ICL of the 3 studies in "},
        {"one study", {"2_30_30", "3_30_30"}, 1, ""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string directory = scratch.path("fit");
        // The run works on a copy because studies are deleted from it, and the fixture is shared
        // with other tests.
        std::filesystem::copy(fixture("icl"), directory);
        for (const std::string& suffix : c.removedStudies)
            for (const char* prefix : {"bestICL_", "bestModel_", "modelICL_"})
                std::filesystem::remove(directory + "/" + prefix + suffix + ".txt");
        const summarytest::SummaryRun run = runSummary(scratch, {"blocks", directory});
        ASSERT_EQ(0, run.status) << run.err;
        EXPECT_EQ(c.tableRows, tableRows(run.out).size());
        // An empty note means that standard error must be empty. Otherwise the note must stand at
        // its very start, and the directory name that follows it is left unchecked.
        if (c.note.empty())
            EXPECT_EQ("", run.err);
        else
            EXPECT_EQ(0u, run.err.find(c.note)) << run.err;
    }
}

struct BadBlocksCase {
    const char* name;
    // Spoils the copy of the fixture directory.
    std::function<void(const std::string& directory)> spoil;
    std::vector<std::string> options;  // before the directory
    // 2 is expected for an option that is malformed, 1 for input that cannot be used.
    int status;
    std::string messagePart;
};

// bestModel_2_30_30.txt of the fixture with one of its lines replaced.
std::function<void(const std::string&)> replaceLine(int lineNumber, const std::string& text) {
    // Both arguments are captured by value, because the returned function runs long after this
    // call and its temporaries are gone.
    return [lineNumber, text](const std::string& directory) {
        const std::string path = directory + "/bestModel_2_30_30.txt";
        std::istringstream lines(readText(path));
        std::string result, line;
        for (int n = 1; std::getline(lines, line); ++n)
            result += (n == lineNumber ? text : line) + "\n";
        writeText(path, result);
    };
}

TEST(BlocksTest, BadInputNamesTheProblemAndWritesNothing) {
    // For cases in which the options alone are at fault and the directory stays as copied.
    const auto none = [](const std::string&) {};
    const std::vector<std::string> suffix2 = {"--suffix", "2_30_30"};
    const std::vector<BadBlocksCase> cases = {
        {"suffix not K_I_E", none, {"--suffix", "2_30"}, 2, "--suffix: expected K_I_E"},
        {"suffix of no study",
         none,
         {"--suffix", "5_30_30"},
         1,
         ": no bestModel_5_30_30.txt; the suffixes there are 1_30_30, 2_30_30 and 3_30_30"},
        {"no directory",
         [](const std::string& d) { std::filesystem::remove_all(d); },
         {},
         1,
         "cannot read the directory"},
        {"more classes than a picture can show",
         [](const std::string& d) { writeText(d + "/bestModel_101_30_30.txt", "not read\n"); },
         {"--suffix", "101_30_30"},
         1,
         "101 classes; blocks shows at most 100"},
        {"an excess-trust value missing", replaceLine(4, "-1.0"), suffix2, 1,
         "bestModel_2_30_30.txt line 4: expected 2 values after 'excessTrustTheta:', found 1"},
        {"a network-wide value that is not a number", replaceLine(6, "nan"), suffix2, 1,
         "bestModel_2_30_30.txt line 6: a value that is not a finite number after "
         "'negDenTheta:'"},
        {"a class proportion outside 0 to 1", replaceLine(2, "1.5\t-0.5"), suffix2, 1,
         "bestModel_2_30_30.txt line 2: a class proportion outside 0 to 1"},
        {"parameters too large for probabilities", replaceLine(4, "1e308\t1e308"), suffix2, 1,
         "parameters too large in magnitude"},
        {"file name and content disagree",
         [](const std::string& d) {
             // The target is already in the copied fixture, and without overwrite_existing
             // copy_file would report an error instead of replacing it.
             std::filesystem::copy_file(d + "/bestModel_3_30_30.txt", d + "/bestModel_2_30_30.txt",
                                        std::filesystem::copy_options::overwrite_existing);
         },
         suffix2, 1, "3 class proportions, but the file name says K = 2"},
    };
    for (const BadBlocksCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string directory = scratch.path("fit");
        std::filesystem::copy(fixture("icl"), directory);
        // The damage is done to a fresh copy for each case, so one case cannot affect the next.
        c.spoil(directory);
        // An older chart is put in place first. Checking only that no chart exists would not show
        // whether a failed run destroys one that was there.
        writeText(scratch.path("blocks.svg"), "previous chart");
        std::vector<std::string> args = {"blocks", "--svg", scratch.path("blocks.svg")};
        // The case's options go before the directory, which must be the last argument.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(directory);
        const summarytest::SummaryRun run = runSummary(scratch, args);
        EXPECT_EQ(c.status, run.status) << run.err;
        EXPECT_EQ("", run.out);
        EXPECT_NE(std::string::npos, run.err.find(c.messagePart)) << run.err;
        EXPECT_EQ("previous chart", readText(scratch.path("blocks.svg")));
    }
}

TEST(BlocksTest, UnwritableChartPrintsNoTable) {
    ScratchDirectory scratch;
    // The parent directory does not exist, so opening the chart must fail although the model
    // itself is good.
    const std::string chart = scratch.path("no-such-dir/blocks.svg");
    const summarytest::SummaryRun run =
        runSummary(scratch, {"blocks", "--suffix", "2_30_30", "--svg", chart, fixture("icl")});
    EXPECT_EQ(1, run.status);
    // The empty output fixes the order of work: the table may be printed only once the chart has
    // been written.
    EXPECT_EQ("", run.out);
    EXPECT_EQ("korvane-summary: " + chart + ": cannot be written (No such file or directory)\n",
              run.err);
}

// A one-class fit matches the network's densities (its statistics are the
// signed in-degree sums and the negative ties): the expected shares of
// positive and negative ties are the observed ones, 56 and 47 of the
// 18 * 17 ordered pairs of the monastery.
TEST(BlocksTest, OneClassFitGivesTheObservedDensities) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("fit");
    std::filesystem::create_directory(directory);
    // The configuration names the data file by its full path, so the fit does not depend on the
    // directory the test is started from.
    writeText(scratch.path("fit.conf"), std::string("Model_Type\t1\nData_File\t") +
                                            KORVANE_TEST_DATA +
                                            "/sampson.txt\nData_Format\t0\n"
                                            "Delim\t1\n");
    // Output is discarded and input comes from /dev/null, so the engine can neither clutter the
    // test log nor wait for a key.
    const std::string command = shellQuote(KORVANE_EXE) + " 0 " +
                                shellQuote(scratch.path("fit.conf")) + " " + shellQuote(directory) +
                                " 1 1 1 >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    // No suffix is needed, as the directory holds only what this fit wrote.
    const summarytest::SummaryRun run = runSummary(scratch, {"blocks", directory});
    ASSERT_EQ(0, run.status) << run.err;
    const auto rows = tableRows(run.out);
    ASSERT_EQ(1u, rows.size());
    ASSERT_EQ(5u, rows[0].size());
    // 18 * 17 is 306 ordered pairs, so the shares are about 0.1830 and 0.1536. The tolerance
    // leaves room for a fit that stops close to its optimum and for the digits of the files.
    EXPECT_NEAR(56.0 / 306.0, std::atof(rows[0][2].c_str()), 1e-7);
    EXPECT_NEAR(47.0 / 306.0, std::atof(rows[0][3].c_str()), 1e-7);
}

// A best model of K classes with the given proportions and excess-trust
// parameters, two tau rows, in directory (its only study).
void writeModel(const std::string& directory, const std::vector<double>& alpha,
                const std::vector<double>& theta) {
    std::ostringstream text;
    // Ten digits instead of the stream's default six, so that proportions such as 1/12 still add
    // up closely to 1 when read back.
    text.precision(10);
    text << "alpha:\n";
    for (size_t c = 0; c < alpha.size(); ++c) text << (c ? "\t" : "") << alpha[c];
    text << "\nexcessTrustTheta:\n";
    for (size_t c = 0; c < theta.size(); ++c) text << (c ? "\t" : "") << theta[c];
    // The network-wide parameters are fixed, so the tests steer the shares through theta alone.
    // posDenTheta is a label without a value line.
    text << "\nnegDenTheta:\n-12\nposDenTheta:\nnegRecTheta:\n7\nposRecTheta:\n10\ntau:\n";
    // Both rows put all their weight on class 0, so each sums to 1 for any number of classes.
    for (int row = 0; row < 2; ++row)
        for (size_t c = 0; c < alpha.size(); ++c)
            text << (c ? "\t" : "") << (c == 0 ? 1 : 0) << (c + 1 == alpha.size() ? "\n" : "");
    std::filesystem::create_directories(directory);
    // The K in the name is taken from alpha, because a name that disagrees with the number of
    // proportions is refused.
    writeText(directory + "/bestModel_" + std::to_string(alpha.size()) + "_30_30.txt", text.str());
}

// The fill of the cell of a in class from and b in class to of a grid.
std::string cellFill(const std::string& svg, const std::string& grid, size_t from, size_t to) {
    // The colon closes the class number: without it, class 1 would also match class 10 to 19 in
    // the larger charts.
    const std::string title =
        "<title>a in class " + std::to_string(from) + ", b in class " + std::to_string(to) + ":";
    size_t at = svg.find("<rect class=\"" + grid + "\"");
    while (at != std::string::npos) {
        // The title is searched only up to the end of this rect, so a match belongs to this cell
        // and not to a later one.
        const size_t end = svg.find("</rect>", at);
        const std::string element = svg.substr(at, end - at);
        if (element.find(title) != std::string::npos) {
            // The 6 steps over the text fill=" and the 7 characters after it are the colour. This
            // needs fills written as # and six hex digits.
            const size_t fill = element.find("fill=\"") + 6;
            return element.substr(fill, 7);
        }
        at = svg.find("<rect class=\"" + grid + "\"", end);
    }
    // An equality check shows this text when the cell is missing. Passed on to redOf it makes stoi
    // throw, which fails the test as well.
    return "(no cell)";
}

// The red of a fill #rrggbb: 255 for white, lower as green or blue deepens.
int redOf(const std::string& fill) {
    // Characters 1 and 2 are the red part in hexadecimal: #1a9850 gives 26.
    return std::stoi(fill.substr(1, 2), nullptr, 16);
}

TEST(BlocksTest, ClassesInThetaOrderWithTheFileNumbersAndTheTableInFileOrder) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("fit");
    // The thetas are deliberately out of order: by theta the classes run 1, 2, 0, so file order
    // and chart order cannot be confused.
    writeModel(directory, {0.2, 0.5, 0.3}, {-1.0, -3.0, -2.0});
    const summarytest::SummaryRun run =
        runSummary(scratch, {"blocks", "--svg", scratch.path("b.svg"), directory});
    ASSERT_EQ(0, run.status) << run.err;
    const auto rows = tableRows(run.out);
    ASSERT_EQ(9u, rows.size());
    // The table keeps file order: row 5 is from class 1 to class 2.
    for (size_t r = 0; r < 9; ++r) {
        EXPECT_EQ(std::to_string(r / 3), rows[r][0]);
        EXPECT_EQ(std::to_string(r % 3), rows[r][1]);
    }
    const std::string svg = readText(scratch.path("b.svg"));
    // The first cells of a grid are those of class 1 (theta -3), then 2, then 0.
    const size_t first = svg.find("<rect class=\"block-positive\"");
    ASSERT_NE(std::string::npos, first);
    // The search starts at the first cell of the positive grid, so text before it cannot match.
    for (const char* pair : {"a in class 1, b in class 1:", "a in class 1, b in class 2:",
                             "a in class 1, b in class 0:", "a in class 2, b in class 1:"}) {
        const size_t at = svg.find(pair, first);
        EXPECT_NE(std::string::npos, at) << pair;
    }
    // Positions in the file stand for drawing order. Within the row of class 1 the receiving
    // classes come as 1, 2, 0, and only then does the row of class 2 begin.
    EXPECT_LT(svg.find("a in class 1, b in class 2:", first),
              svg.find("a in class 1, b in class 0:", first));
    EXPECT_LT(svg.find("a in class 1, b in class 0:", first),
              svg.find("a in class 2, b in class 1:", first));
    EXPECT_EQ(1u, countClass(svg, "order-note"));
    // The bars of the class sizes in the same order: 0.5, 0.3, 0.2.
    const size_t bars = svg.find("class=\"class-size\"");
    // The bytes ce b8 are the Greek letter theta in UTF-8. The comparison starts at the first bar,
    // so labels elsewhere in the chart do not count.
    EXPECT_LT(svg.find(">0.5, \xce\xb8 = -3</text>", bars),
              svg.find(">0.3, \xce\xb8 = -2</text>", bars));
    EXPECT_LT(svg.find(">0.3, \xce\xb8 = -2</text>", bars),
              svg.find(">0.2, \xce\xb8 = -1</text>", bars));
}

TEST(BlocksTest, EveryCellHasItsValueAtAnyK) {
    for (size_t k : {2u, 12u, 40u}) {
        SCOPED_TRACE("K = " + std::to_string(k));
        ScratchDirectory scratch;
        const std::string directory = scratch.path("fit");
        // Equal proportions and thetas 0.3 apart: for K = 40 they run from -8 to 3.7, so the cells
        // hold values of many sizes.
        std::vector<double> alpha(k, 1.0 / static_cast<double>(k)), theta;
        for (size_t c = 0; c < k; ++c) theta.push_back(-8.0 + 0.3 * static_cast<double>(c));
        writeModel(directory, alpha, theta);
        ASSERT_EQ(
            0, runSummary(scratch, {"blocks", "--svg", scratch.path("b.svg"), directory}).status);
        const std::string svg = readText(scratch.path("b.svg"));
        // Three grids of K * K cells: 12 for K = 2, 432 for K = 12 and 4800 for K = 40.
        EXPECT_EQ(3 * k * k, countClass(svg, "cell-value"));
        const double font = summarytest::attributeOfClass(svg, "cell-value", "font-size");
        EXPECT_GE(font, k <= 12 ? 10.0 : 3.0);
        // Below a readable size the chart says to zoom in.
        EXPECT_EQ(font < 7, svg.find("Zoom in to read the values.") != std::string::npos);
    }
}

// One class of a few vertices trusts far more than the rest: on a scale from
// 0 to its share every other cell would be white. On the log scale the
// cells of the large classes keep their colour, and the small class its
// own, full colour.
TEST(BlocksTest, ASmallClassDoesNotWashOutTheRest) {
    ScratchDirectory scratch;
    const std::string directory = scratch.path("fit");
    // Class 2 holds 0.04 % of the vertices and has by far the highest theta, which brings its
    // share with itself close to 1.
    writeModel(directory, {0.6, 0.3996, 0.0004}, {-9.0, -8.0, 2.0});
    const summarytest::SummaryRun run =
        runSummary(scratch, {"blocks", "--svg", scratch.path("b.svg"), directory});
    ASSERT_EQ(0, run.status) << run.err;
    const auto rows = tableRows(run.out);
    // With three classes, row 3 * from + to holds a pair: 8 is from 2 to 2, and 1 is from 0 to 1.
    const double small = std::atof(rows[8][2].c_str());  // class 2 to class 2
    const double large = std::atof(rows[1][2].c_str());  // class 0 to class 1
    // The colour checks mean something only if the shares lie far apart. Here they are nearly 1
    // and about 0.0006, well over the factor of 300; a change of the parameters that lost this gap
    // stops the test here.
    ASSERT_GT(small, 300 * large) << "the fixture's point: shares decades apart";
    const std::string svg = readText(scratch.path("b.svg"));
    // The largest share must get the end colour of the scale.
    EXPECT_EQ("#1a9850", cellFill(svg, "block-positive", 2, 2));
    // From 0 to the small class's share this cell (0.06 %) would be white
    // (red 255); here it is a fifth of the way to full colour.
    EXPECT_LT(redOf(cellFill(svg, "block-positive", 0, 1)), 225);
    // More red means paler. The share from 0 to 1 is about 0.06 % and that from 1 to 1 about 0.2
    // %, so the scale must still tell the large classes apart.
    EXPECT_GT(redOf(cellFill(svg, "block-positive", 0, 1)),
              redOf(cellFill(svg, "block-positive", 1, 1)));
    EXPECT_EQ(2u, countClass(svg, "log-scale"));  // positive and negative, not returned
}

}  // namespace
