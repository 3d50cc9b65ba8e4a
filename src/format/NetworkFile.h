#ifndef KORVANE_FORMAT_NETWORKFILE_H
#define KORVANE_FORMAT_NETWORKFILE_H

#include <cstddef>
#include <cstdint>

#include "format/ConfigurationKeys.h"

// A signed network file, the Data_File of a configuration:
//
//   N                            line 1: the number of vertices, 0 to INT_MAX
//   sender D receiver D value    Data_Format 0: one tie per line, to the end
//
// or, with Data_Format 1, N lines of N entries each: line i + 2 holds the
// ties that vertex i sends, entry j that to vertex j (0 for none). Vertices
// are numbered from 0 to N-1 and a value is the sign of a tie, 1 or -1. D is
// the delimiter that Delim selects, a tab (Delim 1) or a blank (any other
// value); runs of it count as one. Which lines the engine skips, and which
// make it refuse the file, model/signed/SignedNetworkReader.h tells.
//
// korvane-prepare and the bootstrap's samples (Y_s.txt) write one tie per
// line separated by tabs, each line ended by "\n"; the writers below make
// those lines.

namespace korvane {
namespace network_file {

// The fields of a tie line.
inline constexpr size_t kTieFields = 3;

// The layout korvane writes, and the configuration codes that read it.
inline constexpr char kWrittenDelimiter = '\t';
inline constexpr const char* kWrittenDelimiterText = "\t";
inline constexpr int kWrittenFormat = configuration::kOneTiePerLine;
inline constexpr int kWrittenDelim = configuration::kTabDelimiter;

// Each writer takes lines, anything that writes integers with number(n)
// and single characters with separator(c) (util/IntegerLines.h, for one).

// Line 1: "N".
template <class Lines>
void writeVertexCountLine(Lines& lines, uint64_t numOfVertices) {
    lines.number(numOfVertices);
    lines.separator('\n');
}

// A tie line: "sender<TAB>receiver<TAB>sign".
template <class Lines>
void writeTieLine(Lines& lines, uint32_t sender, uint32_t receiver, int32_t sign) {
    lines.number(sender);
    lines.separator(kWrittenDelimiter);
    lines.number(receiver);
    lines.separator(kWrittenDelimiter);
    lines.number(sign);
    lines.separator('\n');
}

}  // namespace network_file
}  // namespace korvane

#endif
