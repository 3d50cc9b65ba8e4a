#ifndef KORVANE_SUMMARY_ESTIMATIONRESULTS_H
#define KORVANE_SUMMARY_ESTIMATIONRESULTS_H

#include <string>
#include <vector>

#include "format/ModelFileLabels.h"
#include "format/RunTable.h"
#include "summary/ByteFile.h"
#include "summary/RunTables.h"

// Reading the result files of the estimation modes from one output
// directory. Every study there (one class count, iteration limit and E-step
// limit, the suffix K_I_E of the file names) has a best-bound file
// bestICL_K_I_E.txt, a best-model file bestModel_K_I_E.txt and a per-run file
// modelICL_K_I_E.txt (format/ResultFileNames.h, shared with the writer), and
// from newer builds a run table runs_K_I_E.tsv (format/RunTable.h).

namespace korvane {

struct StudySuffix {
    unsigned numOfClasses = 0;
    unsigned maxIterations = 0;
    unsigned maxESteps = 0;

    std::string text() const;  // "K_I_E"
};

struct RunBound {
    unsigned long run = 0;
    double bound = 0.0;
};

// A line of a per-run file that begins with a run number but is not a whole
// "run<TAB>bound" line: what an append cut short by a full disk leaves, on
// its own or with a later line appended onto it. It is skipped.
struct SkippedRunLine {
    size_t lineNumber = 0;  // 1-based
    std::string text;
    bool unterminated = false;  // the last line of the file, without its line end
};

// A run number found again with another bound. Runs are reproducible, so a
// run number counts once; equal bounds are the same run and are not
// reported.
struct RepeatedRun {
    unsigned long run = 0;
    size_t keptLine = 0;  // 1-based lines of the bound that counts and of the other
    size_t droppedLine = 0;
    std::string keptBound;  // as written in the file
    std::string droppedBound;
};

struct RunBoundsFile {
    std::vector<RunBound> runs;  // one per run number, in the order first met
    std::vector<SkippedRunLine> skipped;
    std::vector<RepeatedRun> repeatedWithOtherBound;
};

// What the ICL needs from a best-model file: N is the number of tau rows,
// K the number of class proportions.
struct BestModelShape {
    unsigned numOfVertices = 0;
    unsigned numOfClasses = 0;
};

struct StudyResults {
    StudySuffix suffix;
    double bestBound = 0.0;
    BestModelShape model;
    std::vector<RunBound> runs;  // one per run number, in file order
    std::vector<SkippedRunLine> skippedRunLines;
    std::vector<RepeatedRun> repeatedRuns;
    // The run table, where the directory has one for the study.
    bool hasRunTable = false;
    std::vector<run_table::Row> tableRows;  // every whole row, in file order
    std::vector<SkippedTableLine> skippedTableLines;
    // A merge interrupted between its renames (summary/InterruptedMerge.h):
    // bestBound is then its pending bound; what standard error is told.
    std::string interruptedMerge;
};

// The suffix of a result file name with the given prefix ("bestICL_", ...),
// or false when the name is not such a file (temporary files of a writer in
// progress, logs, anything else).
bool parseResultFileName(const std::string& fileName, const std::string& prefix,
                         StudySuffix& suffix);

// The number in a best-bound file.
double readBestBound(const std::string& path);
// The bound written as field on line lineNumber (1-based) of the best-bound
// file path: a finite number that can be a lower bound (isPossibleBound; a
// positive one comes from a fit whose arithmetic overflowed). Throws
// InputError naming the file and the line otherwise. Every reader of a
// best-bound file takes its number through this.
double parseBestBound(const std::string& path, size_t lineNumber, const std::string& field);
// The lines "run<TAB>bound" of a per-run file; empty lines are skipped.
// Every line the writer leaves, whole or cut short, begins with a run
// number: a line that does not is an InputError (not a per-run file), one
// that does but holds more or less than a run and a bound, or whose bound is
// not a number, is a fragment, skipped and listed, as is a last line without
// its line end. A run number met again counts once: with two different
// bounds, the one that is a longer form of the other (the other was cut
// short), else the higher, counts; the best-bound file keeps the highest
// bound ever found, so this keeps runs_at_best in step with it.
RunBoundsFile readRunBounds(const std::string& path);
// N and K of a best-model file; checks its labelled layout and its tau rows
// as every reader of a best model does (K class probabilities in every row,
// a last row not cut). The rows are counted and checked without converting
// their numbers (summary/TauRowScan.h): a best model of 10^7 vertices takes
// a fraction of a second and little memory.
BestModelShape readBestModelShape(const std::string& path);

// The labels of a best-model file as the ICL's reader finds them: each
// label in the order the model writer puts them, the first line after the
// previous label that holds it alone (lines between them are not looked
// at), and the line after each label, which holds its values unless it is
// the next label.
struct BestModelLabels {
    size_t labelLine[model_file_label::kCount] = {};  // 0-based
    std::string lineAfter[model_file_label::kCount];
    uint64_t rowsOffset = 0;  // of the line after 'tau:'

    // Whether label l (not the last) has a line of values before the next.
    bool hasValueLine(int l) const { return labelLine[l] + 1 < labelLine[l + 1]; }
};

// N and K of the best-model file opened as file, and its labels. Throws
// InputError as readBestModelShape.
BestModelShape readBestModelShape(const ByteFile& file, BestModelLabels& labels);

// Every study of the directory, sorted by K, then iteration limit, then
// E-step limit. A study counts when any of its three files is there; a
// missing partner file is an error naming it, as is a directory without any
// result file. A study's run table is read where it exists (it is no
// partner file: older builds wrote none). Errors are thrown as InputError.
// A study with a per-run file but neither best file had no run that could
// be a best (each was refused and reported by its job: a bound that cannot
// be a result, parameters past 1000 in magnitude, a per-run line that could
// not be written): it has no ICL and is left out, its per-run file named in
// leftOut when given; a directory of such studies only is an error.
std::vector<StudyResults> readEstimationDirectory(const std::string& directory,
                                                  std::vector<std::string>* leftOut = nullptr);

}  // namespace korvane

#endif
