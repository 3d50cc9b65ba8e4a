#ifndef KORVANE_SUMMARY_SUMMARYCOMMANDS_H
#define KORVANE_SUMMARY_SUMMARYCOMMANDS_H

#include <ostream>
#include <string>
#include <vector>

#include "summary/BootstrapResults.h"
#include "summary/BootstrapSummary.h"

// The subcommands of korvane-summary, apart from the command line so
// that tests can run them in-process. Each checks all of its input before it
// writes anything (members, which streams, reads its files through once to
// check them): on a bad input file it prints one message naming the file to
// err, writes no table and no chart, and returns 1. The chart is written to
// a temporary file that is renamed
// into place, so a failed run never leaves part of one.

namespace korvane {

const int SUMMARY_OK = 0;
const int SUMMARY_INPUT_ERROR = 1;  // unreadable or malformed file, unwritable chart
const int SUMMARY_USAGE_ERROR = 2;  // bad command line

// The network's name in a chart's title: --name, where given (an empty
// one keeps the plain title), else the network column of the directory's
// study.tsv where it has one (icl, blocks).
struct ChartName {
    bool given = false;
    std::string name;
};

struct IclOptions {
    std::string outputDirectory;
    std::string svgPath;  // empty: no chart
    ChartName name;
};

struct BootstrapOptions {
    std::vector<std::string> estimateDirectories;
    std::string fittedModelPath;  // empty: no bias
    std::string svgPath;          // empty: no charts
    ChartName name;               // --name only: no study.tsv here
};

struct MembersOptions {
    std::string outputDirectory;
    std::string suffix;           // empty: the directory's only study
    std::string vertexTablePath;  // empty: no labels, the label column holds the index
};

struct ParamsOptions {
    std::string outputDirectory;
    std::string suffix;  // empty: every study of the directory
};

struct FittedOptions {
    std::string bestModelPath;
};

// The model-choice table of an estimation output directory on out; warnings
// (a per-run bound above the stored best) on err.
int runIclSummary(const IclOptions& options, std::ostream& out, std::ostream& err);

// The bootstrap table on out; duplicate sample indices and left-out
// non-finite values are reported on err.
int runBootstrapSummary(const BootstrapOptions& options, std::ostream& out, std::ostream& err);

// The two steps of runBootstrapSummary once the estimates are read, for
// estimates held in memory (BootstrapResults.h, bootstrapEstimatesOfText):
// the skipped files reported on err, and an InputError when no estimate is
// left;
void checkBootstrapEstimates(const BootstrapEstimates& estimates, std::ostream& err);
// then the rows and the table's text, what is noted of the estimates on err;
// with the generating model (read from generatingPath) its values and the
// bias. Throws InputError when the model has another number of classes.
struct BootstrapReport {
    std::vector<ParameterSummary> rows;
    std::string table;
};
BootstrapReport reportBootstrap(const BootstrapEstimates& estimates, const FittedModel* generating,
                                const std::string& generatingPath, std::ostream& err);

struct BlocksOptions {
    std::string outputDirectory;
    std::string suffix;   // K_I_E; empty: the study with the highest ICL
    std::string svgPath;  // empty: no chart
    ChartName name;
    std::string networkPath;  // empty: no observed ties
};

// The expected shares between the classes of one best model on out (one
// row per ordered pair of classes), and its K x K chart. Which study was
// chosen, when the directory holds several and no suffix is given, is said
// on err. A suffix that is not K_I_E is a usage error. With a network file,
// its observed ties between the classes and their residuals (BlockResiduals.h)
// follow the shares; a network of another N is refused.
int runBlocksSummary(const BlocksOptions& options, std::ostream& out, std::ostream& err);

// The memberships table of one best model on out. Both input files are
// read through once to check them and once to write the table, row by row.
int runMembersSummary(const MembersOptions& options, std::ostream& out, std::ostream& err);

// The long table of the parameters of every best model of the directory on
// out; a study without a best-bound file is reported on err (its bound NA).
int runParamsSummary(const ParamsOptions& options, std::ostream& out, std::ostream& err);

// The fitted model file of mode 2 for a best-model file, on out.
int runFittedModel(const FittedOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvane

#endif
