#ifndef KORVANE_SUMMARY_BOOTSTRAPCHART_H
#define KORVANE_SUMMARY_BOOTSTRAPCHART_H

#include <string>
#include <vector>

#include "summary/BootstrapSummary.h"

namespace korvane {

// The chart of `korvane-summary bootstrap --svg`: a histogram of the refits
// per row of the table, with the mean, the two percentiles and, where the
// generating model is known, its value as a pointer that the mean's line
// cannot hide.
// name, where not empty, is the network's, before the title.
std::string bootstrapChart(const std::vector<ParameterSummary>& rows, size_t numOfSamples,
                           const std::string& name = "");

}  // namespace korvane

#endif
