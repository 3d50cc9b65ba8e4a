#ifndef KORVANE_SUMMARY_SUMMARYCOMMANDS_H
#define KORVANE_SUMMARY_SUMMARYCOMMANDS_H

#include <ostream>
#include <string>
#include <vector>

// The subcommands of korvane-summary, apart from the command line so
// that tests can run them in-process. Each reads all of its input and
// computes the whole table before it writes anything: on a bad input file it
// prints one message naming the file to err, writes no table and no chart,
// and returns 1. The chart is written to a temporary file that is renamed
// into place, so a failed run never leaves part of one.

namespace korvane {

const int SUMMARY_OK = 0;
const int SUMMARY_INPUT_ERROR = 1;  // unreadable or malformed file, unwritable chart
const int SUMMARY_USAGE_ERROR = 2;  // bad command line

struct IclOptions {
    std::string outputDirectory;
    std::string svgPath;  // empty: no chart
};

struct BootstrapOptions {
    std::vector<std::string> estimateDirectories;
    std::string fittedModelPath;  // empty: no bias
    std::string svgPath;          // empty: no charts
};

// The model-choice table of an estimation output directory on out; warnings
// (a per-run bound above the stored best) on err.
int runIclSummary(const IclOptions& options, std::ostream& out, std::ostream& err);

// The bootstrap table on out; duplicate sample indices and left-out
// non-finite values are reported on err.
int runBootstrapSummary(const BootstrapOptions& options, std::ostream& out, std::ostream& err);

struct BlocksOptions {
    std::string outputDirectory;
    std::string suffix;   // K_I_E; empty: the study with the highest ICL
    std::string svgPath;  // empty: no chart
};

// The expected shares between the classes of one best model on out (one
// row per ordered pair of classes), and its K x K chart. Which study was
// chosen, when the directory holds several and no suffix is given, is said
// on err. A suffix that is not K_I_E is a usage error.
int runBlocksSummary(const BlocksOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvane

#endif
