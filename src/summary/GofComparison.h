#ifndef KORVANE_SUMMARY_GOFCOMPARISON_H
#define KORVANE_SUMMARY_GOFCOMPARISON_H

#include <cstdint>
#include <string>
#include <vector>

#include "gof/NetworkStatistics.h"
#include "summary/TsvTable.h"

// The observed network's statistics beside those of the networks simulated
// from a fit: one row per number, and per value (or bin) of each
// distribution, with the simulations' mean, 2.5 % and 97.5 % quantiles and a
// two-sided Monte Carlo p-value.

namespace korvane {

struct GofRow {
    std::string statistic;
    std::string value;  // the bin of a distribution ("3", "16..31"); "NA" for a number
    bool distribution = false;
    std::string unit;  // what a distribution counts: vertices or ties
    double observed = 0;
    std::vector<double> simulated;  // one per simulation, NaNs left out
    double mean = 0, low = 0, high = 0, pValue = 0;
};

// The bin of a distribution's value: every value from -15 to 15 alone,
// then powers of two (16..31, 32..63, ..., and -31..-16 below): degree
// distributions with a long tail still give a short table.
std::int64_t binOf(std::int64_t value);
std::string binLabel(std::int64_t bin);

// min(1, 2 min(1 + #{sim <= obs}, 1 + #{sim >= obs}) / (n + 1)): the
// observation counted as one more draw; NaN without simulations or for a
// NaN observation.
double monteCarloPValue(double observed, const std::vector<double>& simulated);

// The rows of every statistic; the distributions over the union of the
// bins of the observed network and of the simulations (a bin absent from a
// network counts 0 there).
std::vector<GofRow> compareStatistics(const gof::NetworkStatistics& observed,
                                      const std::vector<gof::NetworkStatistics>& simulated);

// Columns statistic, value, observed, mean, q2.5, q97.5, p_value, n.
TsvTable gofTable(const std::vector<GofRow>& rows);

}  // namespace korvane

#endif
