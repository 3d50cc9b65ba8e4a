#ifndef KORVANE_SUMMARY_GOFCOMMAND_H
#define KORVANE_SUMMARY_GOFCOMMAND_H

#include <ostream>
#include <string>

#include "summary/SummaryCommands.h"

// korvane-summary gof: the observed network's goodness-of-fit statistics
// against those of the samples a bootstrap (mode 2) drew from the fit.

namespace korvane {

struct GofOptions {
    std::string networkPath;
    std::string samplesDirectory;  // holds Y_<s>.txt (OUTDIR/samples of mode 2)
    std::string svgPath;           // empty: no chart
    ChartName name;                // without --name: the network file's name
    int threads = 0;               // 0: the cores, capped by KORVANE_THREADS
};

// The table on out; lines of the observed network that name no tie, and
// the count of samples and the time taken, on err. A sample that cannot be
// read, holds a line that names no tie (korvane writes none), or has
// another N than the network is an input error: nothing is written.
int runGofSummary(const GofOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvane

#endif
