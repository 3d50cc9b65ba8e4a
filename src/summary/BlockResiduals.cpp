/*
 * Compares a network with the blocks of a fitted model. The class list from mostProbableClasses,
 * indexed by vertex, lets blockCounts tally pairs and ties per ordered class pair, and
 * blockResidualsTable sets those counts beside the expected ones. Shares and counts must use the
 * same class numbering, since they are matched by index alone.
 */
#include "summary/BlockResiduals.h"

#include <cmath>
#include <limits>

namespace korvane {

// Reading starts wherever the reader stands, so one that has already given rows must be rewound
// first, or entry i would not belong to vertex i.
std::vector<std::uint32_t> mostProbableClasses(BestModelReader& model) {
    std::vector<std::uint32_t> classes;
    TauRow row;
    while (model.nextRow(row)) {
        std::size_t best = 0;
        // The strict > keeps the lowest of equal classes: 0.4, 0.4, 0.2 gives class 0.
        for (std::size_t k = 1; k < row.values.size(); ++k)
            if (row.values[k] > row.values[best]) best = k;
        classes.push_back(static_cast<std::uint32_t>(best));
    }
    return classes;
}

std::vector<std::vector<BlockCounts>> blockCounts(const std::vector<std::uint32_t>& classOf,
                                                  std::size_t numOfClasses,
                                                  const gof::SignedTies& network) {
    std::vector<std::uint64_t> sizes(numOfClasses, 0);
    for (std::uint32_t k : classOf) ++sizes[k];
    std::vector<std::vector<BlockCounts>> counts(numOfClasses,
                                                 std::vector<BlockCounts>(numOfClasses));
    // Classes of 3 and 2 vertices give 6 and 2 pairs within them and 6 each way between, 20 in
    // all, which is 5 * 4.
    for (std::size_t k = 0; k < numOfClasses; ++k)
        for (std::size_t l = 0; l < numOfClasses; ++l)
            counts[k][l].pairs =
                k == l ? sizes[k] * (sizes[k] == 0 ? 0 : sizes[k] - 1) : sizes[k] * sizes[l];
    for (const gof::Tie& tie : network.ties) {
        BlockCounts& cell = counts[classOf[tie.from]][classOf[tie.to]];
        if (tie.sign > 0)
            ++cell.positive;
        else
            ++cell.negative;
    }
    return counts;
}

namespace {

double residual(std::uint64_t observed, double expected) {
    // Written as a negated test so that a NaN expectation is caught along with 0, which would
    // divide by zero.
    if (!(expected > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    // 12 ties observed where 9 are expected give (12 - 9) / 3 = 1.
    return (static_cast<double>(observed) - expected) / std::sqrt(expected);
}

}  // namespace

TsvTable blockResidualsTable(const std::vector<std::vector<BlockShares>>& shares,
                             const std::vector<std::vector<BlockCounts>>& counts) {
    const TsvTable base = blockSharesTable(shares);
    TsvTable table({"from_class", "to_class", "positive", "negative", "reciprocated", "pairs",
                    "observed_positive", "expected_positive", "residual_positive",
                    "observed_negative", "expected_negative", "residual_negative"});
    // Runs in step with the rows of blockSharesTable, the sender's class the slower: with 3
    // classes, from 1 and to 2 is row 5.
    std::size_t r = 0;
    for (std::size_t from = 0; from < shares.size(); ++from)
        for (std::size_t to = 0; to < shares[from].size(); ++to, ++r) {
            const BlockCounts& cell = counts[from][to];
            const double pairs = static_cast<double>(cell.pairs);
            const double expectedPositive = pairs * shares[from][to].positive;
            const double expectedNegative = pairs * shares[from][to].negative;
            std::vector<std::string> cells = base.row(r);
            cells.insert(cells.end(),
                         {std::to_string(cell.pairs), std::to_string(cell.positive),
                          formatNumber(expectedPositive),
                          formatNumber(residual(cell.positive, expectedPositive)),
                          std::to_string(cell.negative), formatNumber(expectedNegative),
                          formatNumber(residual(cell.negative, expectedNegative))});
            table.addRow(std::move(cells));
        }
    return table;
}

}  // namespace korvane
