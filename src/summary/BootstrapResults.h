#ifndef KORVANE_SUMMARY_BOOTSTRAPRESULTS_H
#define KORVANE_SUMMARY_BOOTSTRAPRESULTS_H

#include <string>
#include <utility>
#include <vector>

#include "format/RunTable.h"
#include "summary/RunTables.h"
#include "summary/TextFields.h"

// Reading the refits of a parametric bootstrap (the parameters<s>.txt files
// of one or more estimates directories, and from newer builds their run
// table refits.tsv) and the fitted model file that generated the samples.

namespace korvane {

// The parameters of one model in the order of the files: K class
// proportions, K excess-trust parameters, then the negative-density, the
// negative-reciprocity and the positive-reciprocity parameter.
struct ModelParameters {
    std::vector<double> alpha;
    std::vector<double> excessTrustTheta;
    double negDenTheta = 0.0;
    double negRecTheta = 0.0;
    double posRecTheta = 0.0;

    bool operator==(const ModelParameters& other) const;
};

struct SampleEstimate {
    unsigned long sampleIndex = 0;
    std::string path;
    double lowerBound = 0.0;
    double icl = 0.0;
    ModelParameters parameters;
    // The refit's row of its directory's refits.tsv: a row of its sample
    // whose bound is the file's (to the file's ten significant digits; of
    // several, the last). Without one, how the refit ended is not known.
    // Its classes fields, where it has them, reorder as many classes as the
    // parameters file has (else readBootstrapEstimates throws).
    bool hasRefitRow = false;
    run_table::Row refitRow;
};

struct FittedModel {
    unsigned long numOfVertices = 0;
    ModelParameters parameters;
};

// A sample index found in more than one directory: the first file (in the
// order of the directories given) is used, the other is left out.
struct DuplicateSample {
    unsigned long sampleIndex = 0;
    std::string usedDirectory;
    std::string ignoredDirectory;
    bool sameValues = false;
};

// The lines of a refits.tsv that were skipped.
struct RefitTableLines {
    std::string path;
    std::vector<SkippedTableLine> skipped;
};

// An estimate file that is not whole, as a kill or a full disk leaves a file
// written in place (builds before estimates were renamed into place): empty,
// its last line without its line end (a number in it may be cut), or ending
// at a line end before its sixth line. It is skipped.
struct SkippedEstimate {
    std::string path;
    size_t lineNumber = 0;  // 1-based: the line where the file is cut
    std::string reason;
};

// What readParameterFile throws for such a file.
class CutEstimateFile : public InputError {
public:
    CutEstimateFile(const std::string& filePath, size_t line, const std::string& why);
    SkippedEstimate skipped;
};

struct BootstrapEstimates {
    std::vector<SampleEstimate> samples;        // sorted by sample index; may be empty when
                                                // every file was skipped
    std::vector<SkippedEstimate> skippedFiles;  // in the order read
    std::vector<DuplicateSample> duplicates;
    std::vector<std::string> repeatedDirectories;    // given again, read once
    size_t numOfRefitTables = 0;                     // directories with a refits.tsv
    std::vector<RefitTableLines> skippedRefitLines;  // tables with skipped lines
};

// The sample index of a file name "parameters<s>.txt", or false.
bool parseParameterFileName(const std::string& fileName, unsigned long& sampleIndex);

// One estimate file: line 1 bound and ICL, then the five parameter lines,
// each ended by a line end. Throws CutEstimateFile for a file cut short (the
// lines it has hold numbers), InputError for any other damage.
SampleEstimate readParameterFile(const std::string& path, unsigned long sampleIndex);

// The seven-line fitted model file: N, K, alpha, excess-trust parameters and
// the three network-wide parameters (trailing tabs allowed).
FittedModel readFittedModel(const std::string& path);

// Every parameters file of the directories; a directory named twice (also
// under another path) is read once. A file cut short is skipped and listed;
// all other estimates must have the same number of classes; a directory
// without any parameters file is an error
// (it is usually the bootstrap output directory given instead of its
// "estimates" sub-directory, and the message says so). A directory's
// refits.tsv is read where it exists. Errors are thrown as InputError.
BootstrapEstimates readBootstrapEstimates(const std::vector<std::string>& directories);

// The fitted model of the text of its file, name standing for the file's
// path in messages.
FittedModel fittedModelOfText(const std::string& name, const std::string& text);

// What readBootstrapEstimates gives for one directory that holds a
// parameters<s>.txt of every text (sample index, the file's text) and a
// refits.tsv of refitTableText, without reading any file: the programs'
// estimates held in memory by a library caller.
BootstrapEstimates bootstrapEstimatesOfText(
    const std::string& directory,
    const std::vector<std::pair<unsigned long, std::string>>& parameterTexts,
    const std::string& refitTableText);

}  // namespace korvane

#endif
