#include "summary/VertexTable.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "summary/TextFields.h"

namespace korvane {

namespace {

const char* const kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

VertexTableReader::VertexTableReader(const std::string& path) : path_(path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw InputError(path + ": no such file");
    if (std::filesystem::is_directory(path, error))
        throw InputError(path + ": is a directory, not a file");
    errno = 0;
    file_.open(path.c_str(), std::ios::binary);
    if (!file_.is_open()) throw InputError(path + ": cannot be opened for reading" + openError());
    if (!readLine(line_))
        throw InputError(path + ": empty file; a vertex table begins with the header line " +
                         quotedText(kVertexTableHeader));
    // A table saved by a spreadsheet may begin with a byte-order mark.
    if (line_.compare(0, 3, kByteOrderMark) == 0) line_.erase(0, 3);
    if (line_ != kVertexTableHeader)
        throw InputError(whereInFile(path, 1) + "expected the header line " +
                         quotedText(kVertexTableHeader) + ", found " + quotedText(line_) +
                         " (a vertex table, NAME.vertices.tsv, holds index<TAB>label lines)");
    firstVertex_ = file_.tellg();
}

bool VertexTableReader::readLine(std::string& line) {
    if (!std::getline(file_, line)) {
        if (file_.bad()) throw InputError(path_ + ": read error");
        return false;
    }
    ++lineNumber_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool VertexTableReader::next(std::string& label) {
    size_t blankLine = 0;
    while (readLine(line_)) {
        if (line_.empty()) {
            if (blankLine == 0) blankLine = lineNumber_;
            continue;
        }
        if (blankLine != 0)
            throw InputError(whereInFile(path_, blankLine) +
                             "an empty line between the vertices");
        const std::string where = whereInFile(path_, lineNumber_);
        const size_t tab = line_.find('\t');
        if (tab == std::string::npos)
            throw InputError(where + "expected index<TAB>label, found " + quotedText(line_));
        if (line_.find('\t', tab + 1) != std::string::npos)
            throw InputError(where + "more than two fields in " + quotedText(line_) +
                             " (a label cannot hold a tab)");
        const std::string index = line_.substr(0, tab);
        const std::string expected = std::to_string(verticesRead_);
        if (index != expected) {
            unsigned long found = 0;
            if (!parseUnsigned(index, found))
                throw InputError(where + "the index " + quotedText(index) +
                                 " is not a vertex number (expected " + expected + ")");
            if (found < verticesRead_)
                throw InputError(where + "vertex " + index + " again (it is on line " +
                                 std::to_string(vertexTableLine(found)) +
                                 "): every vertex has one line");
            throw InputError(where + "vertex " + index + " where vertex " + expected +
                             " is expected: the lines go from index 0 to N-1 in order, one per "
                             "vertex");
        }
        label.assign(line_, tab + 1, std::string::npos);
        ++verticesRead_;
        return true;
    }
    return false;
}

void VertexTableReader::rewind() {
    file_.clear();
    file_.seekg(firstVertex_);
    if (!file_) throw InputError(path_ + ": cannot read the file again");
    lineNumber_ = 1;
    verticesRead_ = 0;
}

size_t VertexTableReader::firstVertexWithLabel(const std::string& label) {
    const std::streampos position = file_.tellg();
    const size_t lineNumber = lineNumber_;
    const size_t verticesRead = verticesRead_;
    rewind();
    std::string candidate;
    size_t found = verticesRead - 1;
    while (verticesRead_ + 1 < verticesRead && next(candidate))
        if (candidate == label) {
            found = verticesRead_ - 1;
            break;
        }
    file_.clear();
    file_.seekg(position);
    lineNumber_ = lineNumber;
    verticesRead_ = verticesRead;
    return found;
}

}  // namespace korvane
