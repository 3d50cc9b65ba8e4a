/*
 * Turns the statistics of the observed network and of the simulations into rows, and the rows into
 * a table. compareStatistics makes a row for each scalar and for each bin of a distribution,
 * collects the simulated values in it and lets summarise derive the rest. Statistics are matched
 * by position, so each simulation must list them in the same order as the observed network.
 */
#include "summary/GofComparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "summary/Statistics.h"

namespace korvane {

namespace {
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kExactBins = 15;

// Needs observed and simulated to be filled in already.
void summarise(GofRow& row) {
    row.mean = mean(row.simulated);
    row.low = percentile(row.simulated, 0.025);
    row.high = percentile(row.simulated, 0.975);
    row.pValue = monteCarloPValue(row.observed, row.simulated);
}

// The counts of a histogram summed by bin.
std::vector<std::pair<std::int64_t, double>> binned(const gof::Histogram& histogram) {
    std::vector<std::pair<std::int64_t, double>> bins;
    for (const auto& [value, count] : histogram) {
        const std::int64_t bin = binOf(value);
        // Only the last bin is compared, so the histogram must yield its values in ascending
        // order; otherwise a bin could appear twice. countIn relies on the same order for its
        // binary search.
        if (bins.empty() || bins.back().first != bin) bins.push_back({bin, 0.0});
        bins.back().second += static_cast<double>(count);
    }
    return bins;
}

double countIn(const std::vector<std::pair<std::int64_t, double>>& bins, std::int64_t bin) {
    const auto it = std::lower_bound(bins.begin(), bins.end(), bin,
                                     [](const std::pair<std::int64_t, double>& entry,
                                        std::int64_t b) { return entry.first < b; });
    return it != bins.end() && it->first == bin ? it->second : 0.0;
}

// The lowest value of the bin of a non-negative value beyond the exact ones.
std::int64_t powerOfTwoFloor(std::int64_t value) {
    // Doubles while the result stays within value: 40 goes 1, 2, 4, 8, 16, 32 and stops, as 32 is
    // more than 40 / 2. Comparing with half the value avoids an overflow for large ones.
    std::int64_t floor = 1;
    while (floor <= value / 2) floor *= 2;
    return floor;
}

}  // namespace

std::int64_t binOf(std::int64_t value) {
    if (value >= -kExactBins && value <= kExactBins) return value;
    if (value > 0) return powerOfTwoFloor(value);
    // -16 .. -31 share the bin -16, named by its value nearest 0.
    return value == std::numeric_limits<std::int64_t>::min()
               ? std::numeric_limits<std::int64_t>::min()
               : -powerOfTwoFloor(-value);
}

std::string binLabel(std::int64_t bin) {
    if (bin >= -kExactBins && bin <= kExactBins) return std::to_string(bin);
    if (bin > 0) return std::to_string(bin) + ".." + std::to_string(2 * bin - 1);
    // Bin -16 gives 2 * -16 + 1 = -31 and so the label -31..-16.
    return std::to_string(2 * bin + 1) + ".." + std::to_string(bin);
}

double monteCarloPValue(double observed, const std::vector<double>& simulated) {
    if (simulated.empty() || std::isnan(observed)) return NOT_A_NUMBER;
    std::size_t atMost = 0, atLeast = 0;
    // A simulation equal to the observed value counts on both sides. With 99 simulations, 97 below
    // and 2 above the observed value, the smaller count is 2, the tail 3 / 100 and the p-value
    // 0.06. If all are equal, the doubled tail is 2 and is cut to 1.
    for (double value : simulated) {
        if (value <= observed) ++atMost;
        if (value >= observed) ++atLeast;
    }
    const double n = static_cast<double>(simulated.size());
    const double tail = static_cast<double>(std::min(atMost, atLeast) + 1) / (n + 1);
    return std::min(1.0, 2 * tail);
}

std::vector<GofRow> compareStatistics(const gof::NetworkStatistics& observed,
                                      const std::vector<gof::NetworkStatistics>& simulated) {
    std::vector<GofRow> rows;
    for (std::size_t i = 0; i < observed.scalars.size(); ++i) {
        GofRow row;
        row.statistic = observed.scalars[i].name;
        row.value = "NA";
        row.observed = observed.scalars[i].value;
        // A simulation whose value is NaN is left out, so n in the table can be smaller than the
        // number of samples.
        for (const gof::NetworkStatistics& s : simulated)
            if (!std::isnan(s.scalars[i].value)) row.simulated.push_back(s.scalars[i].value);
        summarise(row);
        rows.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < observed.distributions.size(); ++i) {
        const auto seen = binned(observed.distributions[i].histogram);
        std::vector<std::vector<std::pair<std::int64_t, double>>> sims;
        // The set merges the bins of all networks without duplicates and in ascending order, which
        // becomes the order of the rows and of the chart's x axis.
        std::set<std::int64_t> bins;
        for (const auto& entry : seen) bins.insert(entry.first);
        for (const gof::NetworkStatistics& s : simulated) {
            sims.push_back(binned(s.distributions[i].histogram));
            for (const auto& entry : sims.back()) bins.insert(entry.first);
        }
        for (std::int64_t bin : bins) {
            GofRow row;
            row.statistic = observed.distributions[i].name;
            row.value = binLabel(bin);
            row.distribution = true;
            row.unit = observed.distributions[i].unit;
            row.observed = countIn(seen, bin);
            // Each simulation adds a value, 0 where it lacks the bin, so the mean and quantiles
            // cover all samples.
            for (const auto& sim : sims) row.simulated.push_back(countIn(sim, bin));
            summarise(row);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

TsvTable gofTable(const std::vector<GofRow>& rows) {
    TsvTable table({"statistic", "value", "observed", "mean", "q2.5", "q97.5", "p_value", "n"});
    for (const GofRow& row : rows)
        table.addRow({row.statistic, row.value, formatNumber(row.observed), formatNumber(row.mean),
                      formatNumber(row.low), formatNumber(row.high), formatNumber(row.pValue),
                      std::to_string(row.simulated.size())});
    return table;
}

}  // namespace korvane
