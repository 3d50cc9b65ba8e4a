#ifndef KORVANE_SUMMARY_TAUROWSCAN_H
#define KORVANE_SUMMARY_TAUROWSCAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "summary/ByteFile.h"

// Counting the tau rows of a best-model file without converting its
// numbers: the ICL, the fitted model file, the parameters and the blocks
// need N, the number of rows, and none of the values. The rows are checked
// byte by byte by a small automaton that knows the form of a class
// probability as the engine writes it (0 or 1, a point, digits), in blocks
// read by several threads, so that 10^7 rows of 10 classes (1.3 GB) take a
// fifth of a second. A line the automaton does not take at once (a number
// in another notation, a row of another width, a word) is checked again the
// slow way, field by field, and the first bad line of the file is reported
// as the line-by-line reader (BestModelReader) reports it: same checks, same
// words, same line. Every command that reads a best model refuses the same
// files with the same message.
//
// The rules: every row holds K class probabilities (numbers from 0 to 1);
// blank lines may end the file but not stand between rows; and the last row,
// where a file cut short ends, sums to 1 to the decimals it is written with
// (a row cut inside its last number does not).

namespace korvane {

inline constexpr const char* kBlankLineBetweenTauRows =
    "a blank line between the tau rows (not a file written by korvane)";

// The rows of K fields from offset (the start of line firstLineNumber,
// 1-based, the line after 'tau:') to the end of the file. Throws InputError
// naming the file and the line of the first bad line.
uint64_t countTauRows(const ByteFile& file, uint64_t offset, uint64_t firstLineNumber,
                      size_t numOfClasses);

// The same in the given number of lanes (ranges of the rows, each from a
// line start), scanned by the given number of threads: the counts and the
// messages do not depend on them. The one above chooses them from the size
// of the rows and scanThreads().
uint64_t countTauRows(const ByteFile& file, uint64_t offset, uint64_t firstLineNumber,
                      size_t numOfClasses, uint64_t lanes, unsigned threads);

// The threads a scan uses: the cores this process may run on, at most the
// environment variable KORVANE_THREADS when it holds a positive number.
unsigned scanThreads();

// The checks of one row, shared with the line-by-line reader.
// Whether text is a class probability, a number from 0 to 1, into value.
bool parseTauValue(const std::string& text, double& value);
// Why tau value k (0-based) of a row, written as text, is not one.
std::string tauValueProblem(size_t k, const std::string& text);
// Why a row of count values is not one of numOfClasses.
std::string tauRowWidthProblem(size_t count, size_t numOfClasses);
// Why the last row of a file, its fields each a class probability, shows
// that the file was cut inside it: its values do not sum to 1 within the
// rounding of the decimals they are written with. Empty when it is whole.
std::string lastTauRowProblem(const std::vector<std::string>& fields);

}  // namespace korvane

#endif
