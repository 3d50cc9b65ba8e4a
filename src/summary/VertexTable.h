#ifndef KORVANE_SUMMARY_VERTEXTABLE_H
#define KORVANE_SUMMARY_VERTEXTABLE_H

#include <fstream>
#include <string>

// Reading a vertex table NAME.vertices.tsv (format/VertexTable.h), the
// labels of a network's vertices that korvane-prepare writes beside the
// network file, as a stream, one label at a time.

namespace korvane {

class VertexTableReader {
public:
    // Opens the table and checks its header line. Throws InputError naming
    // the file (and the line) when it cannot be read or the header differs.
    explicit VertexTableReader(const std::string& path);

    const std::string& path() const { return path_; }

    // The label of the next vertex; false at the end of the table. Throws
    // InputError, naming the file and the line, when the line is not
    // "index<TAB>label" or its index is not the next one (a repeated index,
    // a vertex left out, lines out of order), a quoted label is not closed
    // or is followed by more text, or a label holds a NUL byte.
    bool next(std::string& label);
    // The line on which the vertex last read begins.
    size_t vertexLine() const { return vertexLine_; }
    // The vertices read so far: after the last one, the table's N.
    size_t verticesRead() const { return verticesRead_; }
    // Back to the first vertex, in the file opened first.
    void rewind();

    // The first vertex with this label, looked for from the start of the
    // table up to the vertex last read (which it is when no earlier one has
    // the label), and the line it begins on; the table then goes on from
    // where it was.
    size_t firstVertexWithLabel(const std::string& label, size_t* line = nullptr);

private:
    bool readLine(std::string& line);
    void readQuotedLabel(size_t tab, std::string& label);
    // The line on which vertex index (read before) begins.
    size_t lineOfVertex(size_t index);

    std::string path_;
    std::ifstream file_;
    std::string line_;
    size_t lineNumber_ = 0;
    size_t vertexLine_ = 0;
    std::streampos firstVertex_;
    size_t verticesRead_ = 0;
};

// The check of a vertex table against the configuration beside it: when
// NAME.conf, beside a table NAME.vertices.tsv, records the files of a
// preparation (format/PreparedSet.h) and the table or the network file
// NAME.txt is not one of them, throws InputError with a message that names
// the interrupted preparation. A table without such a configuration passes.
void checkPreparedSetOf(const std::string& vertexTablePath);

}  // namespace korvane

#endif
