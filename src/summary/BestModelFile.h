#ifndef KORVANE_SUMMARY_BESTMODELFILE_H
#define KORVANE_SUMMARY_BESTMODELFILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "summary/ByteFile.h"

// Reading a best-model file of the estimation modes (bestModel_K_I_E.txt) as
// a stream: its labelled parameter lines at once, then its tau rows one at a
// time, so that a network of millions of vertices is read in constant memory.
// The layout is the one the engine writes (format/ModelFileLabels.h): each
// label on a line of its own, the values on the next line (posDenTheta: has
// none), then one row of K class probabilities per vertex to the end of the
// file. Values are kept as the text of the file, so that whatever is written
// from them holds exactly the values of the file.

namespace korvane {

// The parameter lines as written, one text field per value.
struct BestModelParameters {
    std::vector<std::string> alpha;             // K class proportions
    std::vector<std::string> excessTrustTheta;  // K values
    std::string negDenTheta;
    std::string negRecTheta;
    std::string posRecTheta;

    size_t numOfClasses() const { return alpha.size(); }
};

// One tau row: its K fields as written and as numbers.
struct TauRow {
    std::vector<std::string> fields;
    std::vector<double> values;
};

class BestModelReader {
public:
    // Opens the file and reads its parameter lines. Throws InputError,
    // naming the file and the line, when the file cannot be read or its
    // layout is not that of a best-model file: a label missing or out of
    // place, a value that is not a finite number, K values on the alpha line
    // and not on the excessTrustTheta line, more or fewer than one value on a
    // network-wide line.
    explicit BestModelReader(const std::string& path);

    const std::string& path() const { return path_; }
    // The file as opened first.
    const ByteFile& file() const { return file_; }
    const BestModelParameters& parameters() const { return parameters_; }

    // Reads the next tau row into row; false after the last one. A row must
    // hold K class probabilities (numbers from 0 to 1); blank lines may end
    // the file but not stand between rows; the last row, checked when the
    // end is reached, must sum to 1 (summary/TauRowScan.h). Throws
    // InputError naming the file and the line.
    bool nextRow(TauRow& row);
    // The tau rows read so far: after the last one, N.
    size_t rowsRead() const { return rowsRead_; }
    // Back to before the first tau row, in the file opened first (a best
    // model renamed into place meanwhile by a running job is not seen).
    void rewind();
    // N, with every tau row checked as nextRow checks it (the same
    // messages) but without converting its numbers (summary/TauRowScan.h):
    // for the commands that need the shape of the model and not its rows.
    // Reads from the first row, wherever nextRow has got to, and leaves the
    // rows read by nextRow as they were.
    uint64_t countRows() const;

private:
    bool readLine(std::string& line);
    [[noreturn]] void fail(const std::string& problem) const;  // at the current line

    std::string path_;
    ByteFile file_;
    std::unique_ptr<ByteFileLines> lines_;
    BestModelParameters parameters_;
    std::string line_;
    size_t lineNumber_ = 0;
    uint64_t firstRow_ = 0;
    size_t firstRowLine_ = 0;
    size_t rowsRead_ = 0;
    size_t blankLine_ = 0;       // the first of the blank lines just read, 0 if none
    uint64_t lastRowStart_ = 0;  // the offset and line of the last row read
    size_t lastRowLine_ = 0;
    bool lastRowChecked_ = false;
};

}  // namespace korvane

#endif
