#ifndef KORVANE_SUMMARY_VERTEXTABLE_H
#define KORVANE_SUMMARY_VERTEXTABLE_H

#include <fstream>
#include <string>

// Reading a vertex table NAME.vertices.tsv, the labels of a network's
// vertices that korvane-prepare writes beside the network file: a header
// line "index<TAB>label", then one line "i<TAB>label" per vertex, i from 0
// to N-1 in order. A label is any text without a tab or a line end (it may
// be empty). The table is read as a stream, one label at a time.

namespace korvane {

inline constexpr const char* kVertexTableHeader = "index\tlabel";

class VertexTableReader {
public:
    // Opens the table and checks its header line. Throws InputError naming
    // the file (and the line) when it cannot be read or the header differs.
    explicit VertexTableReader(const std::string& path);

    const std::string& path() const { return path_; }

    // The label of the next vertex; false at the end of the table. Throws
    // InputError, naming the file and the line, when the line is not
    // "index<TAB>label" or its index is not the next one (a repeated index,
    // a vertex left out, lines out of order).
    bool next(std::string& label);
    // The vertices read so far: after the last one, the table's N.
    size_t verticesRead() const { return verticesRead_; }
    // Back to the first vertex, in the file opened first.
    void rewind();

    // The first vertex with this label, looked for from the start of the
    // table up to the vertex last read (which it is when no earlier one has
    // the label); the table then goes on from where it was.
    size_t firstVertexWithLabel(const std::string& label);

private:
    bool readLine(std::string& line);

    std::string path_;
    std::ifstream file_;
    std::string line_;
    size_t lineNumber_ = 0;
    std::streampos firstVertex_;
    size_t verticesRead_ = 0;
};

// The line of the table that holds vertex index (the header is line 1).
inline size_t vertexTableLine(size_t index) { return index + 2; }

}  // namespace korvane

#endif
