#ifndef KORVANE_SUMMARY_GOFCHART_H
#define KORVANE_SUMMARY_GOFCHART_H

#include <cstddef>
#include <string>
#include <vector>

#include "summary/GofComparison.h"

namespace korvane {

// One panel per statistic, in the order of the rows: a number as a box of
// its simulations (quartiles, whiskers at 2.5 % and 97.5 %) with the
// observed value drawn over it in red; a distribution as the band of its
// simulations between 2.5 % and 97.5 % per bin, their mean, and the
// observed counts as a red line with points. Each panel names its
// statistic and its p-value; the title names the network.
std::string gofChart(const std::vector<GofRow>& rows, const std::string& networkName,
                     std::size_t numOfSamples);

}  // namespace korvane

#endif
