#ifndef KORVANE_SUMMARY_TAUROWSCAN_H
#define KORVANE_SUMMARY_TAUROWSCAN_H

#include <cstdint>
#include <string>

#include "summary/ByteFile.h"

// Counting the tau rows of a best-model file without converting its
// numbers: the ICL, the fitted model file, the parameters and the blocks
// need N, the number of rows, and none of the values. The rows are checked
// byte by byte by a small automaton that knows the form of a number (sign,
// digits, point, exponent, nan, inf), in blocks read by several threads, so
// that 10^7 rows of 10 classes (1.3 GB) take a fifth of a second. A line the
// automaton does not take at once (a number in another notation, a row of
// another width, a word) is checked again the slow way, field by field, and
// the first bad line of the file is reported as the line-by-line reader
// would report it: same checks, same words, same line.

namespace korvane {

// Which rows are good, and how a bad one is worded: as the ICL's reader
// reads them (a number of any value, a row of another width; blank lines
// anywhere are skipped), or as the streaming reader of BestModelReader does
// (a finite number, a row of another width, and blank lines only at the
// end).
enum class TauRowRule { Numbers, FiniteNumbers };

// The rows of K fields from offset (the start of line firstLineNumber,
// 1-based, the line after 'tau:') to the end of the file. Throws InputError
// naming the file and the line of the first bad line.
uint64_t countTauRows(const ByteFile& file, uint64_t offset, uint64_t firstLineNumber,
                      size_t numOfClasses, TauRowRule rule);

// The same in the given number of lanes (ranges of the rows, each from a
// line start), scanned by the given number of threads: the counts and the
// messages do not depend on them. The one above chooses them from the size
// of the rows and scanThreads().
uint64_t countTauRows(const ByteFile& file, uint64_t offset, uint64_t firstLineNumber,
                      size_t numOfClasses, TauRowRule rule, uint64_t lanes, unsigned threads);

// The threads a scan uses: the cores this process may run on, at most the
// environment variable KORVANE_THREADS when it holds a positive number.
unsigned scanThreads();

}  // namespace korvane

#endif
