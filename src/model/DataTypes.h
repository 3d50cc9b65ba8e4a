#ifndef KORVANE_MODEL_DATATYPES_H
#define KORVANE_MODEL_DATATYPES_H

#include <cstdint>
#include <fstream>
#include <list>
#include <set>
#include <vector>

#include "format/ConfigurationKeys.h"

namespace korvane {

typedef std::vector<uint32_t> UnsignedIntVector;  // class memberships Z, one per vertex
typedef std::vector<double> DoubleVector;
typedef std::vector<DoubleVector> DoubleMatrix;  // rows of DoubleVector, [row][column]
typedef std::vector<std::set<uint32_t> > VectorOfNodeSet;
typedef std::vector<std::set<uint32_t> > EdgeSet;

// One signed tie of a generated network; vertices are 0-based.
struct Edge {
    uint32_t sender;
    uint32_t receiver;
    int32_t value;  // +1 or -1
};
typedef std::list<Edge> EdgeList;

const int SIGNED_GRAPH = 1;
// The codes of Model_Type, Data_Format and Delim in a configuration.
const int NR_MM_EXCESS_TRUST_GRAPH = configuration::kEstimationModel;
const int BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH = configuration::kBootstrapModel;

const int SPARSE_FORMAT = configuration::kOneTiePerLine;
const int MATRIX_FORMAT = configuration::kMatrixRows;

const int BLANK_SPACE = configuration::kBlankDelimiter;
const int TAB = configuration::kTabDelimiter;

const double REL_LLH = 1e-10;
const double HARD_PERCENTAGE = 0.5;

// Writes the entries separated by single tabs, with no trailing tab and no
// line end, in the stream's current number format.
void printDoubleVector2TextFile(const DoubleVector& vector, std::ostream& outputFile);

// Writes the rows one per line, each as printDoubleVector2TextFile writes
// it, with no line end after the last.
void printDoubleMatrix2TextFile(const DoubleMatrix& rows, std::ofstream& outputFile);
// The rows of a table (width values each, row r at [r * width, r * width +
// width)) in the order rowOfLine gives, one line each, separated by line
// ends, as printDoubleMatrix2TextFile would write them: each distinct row is
// formatted once and copied for every line that holds it (the tau of a fit
// over degree groups, expanded to one line per vertex).
void printIndexedRows2TextFile(const DoubleVector& table, size_t width,
                               const std::vector<uint32_t>& rowOfLine, std::ofstream& outputFile);

// Writes the message and a line end, then every entry followed by a tab, then
// a line end, to standard output.
void printDoubleVector(const char* message, const DoubleVector& vector);

}  // namespace korvane

#endif
