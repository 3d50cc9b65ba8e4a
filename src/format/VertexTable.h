#ifndef KORVANE_FORMAT_VERTEXTABLE_H
#define KORVANE_FORMAT_VERTEXTABLE_H

#include <string_view>

// The vertex table NAME.vertices.tsv, the labels of a network's vertices,
// which korvane-prepare writes beside the network file and korvane-summary
// reads to label its tables:
//
//   index<TAB>label      the header line
//   i<TAB>label          one line per vertex, i from 0 to N-1 in order
//
// A label that holds a tab, a line end or a double quote is written in
// double quotes, its quotes doubled (RFC 4180), and may run over several
// lines; any other label is the rest of the line, as it is (it may be
// empty). A label never holds a NUL byte. Lines end with "\n".

namespace korvane {
namespace vertex_table {

inline constexpr const char* kHeader = "index\tlabel";
inline constexpr char kSeparator = '\t';
inline constexpr char kQuote = '"';

// Whether the label is written in double quotes.
inline bool needsQuotes(std::string_view label) {
    return label.find_first_of("\t\r\n\"") != std::string_view::npos;
}

}  // namespace vertex_table
}  // namespace korvane

#endif
