/*
 * Streams the labels of a vertex table, one vertex for each successful call of next, and refuses a
 * table whose indices do not run 0, 1, 2 and on. The constructor opens the file, checks the header
 * and notes where the vertices begin; next then reads a line into line_, and readQuotedLabel reads
 * on when a quoted label spans lines. lineNumber_, vertexLine_ and verticesRead_ move along with
 * the file position, so the two lookups of earlier vertices save them, rewind, search and put them
 * back. checkPreparedSetOf stands apart and checks a table against the configuration file beside
 * it.
 */
#include "summary/VertexTable.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "format/PreparedSet.h"
#include "format/VertexTable.h"
#include "summary/TextFields.h"

namespace korvane {

namespace {

const char* const kByteOrderMark = "\xEF\xBB\xBF";
using vertex_table::kQuote;
using vertex_table::kSeparator;

}  // namespace

VertexTableReader::VertexTableReader(const std::string& path) : path_(path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw InputError(path + ": no such file");
    if (std::filesystem::is_directory(path, error))
        throw InputError(path + ": is a directory, not a file");
    errno = 0;
    // Binary mode leaves line ends untranslated, so the code below sees each carriage return and
    // decides itself whether it is text.
    file_.open(path.c_str(), std::ios::binary);
    if (!file_.is_open()) throw InputError(path + ": cannot be opened for reading" + openError());
    if (!readLine(line_))
        throw InputError(path + ": empty file; a vertex table begins with the header line " +
                         quotedText(vertex_table::kHeader));
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    // A table saved by a spreadsheet may begin with a byte-order mark.
    if (line_.compare(0, 3, kByteOrderMark) == 0) line_.erase(0, 3);
    if (line_ != vertex_table::kHeader)
        throw InputError(whereInFile(path, 1) + "expected the header line " +
                         quotedText(vertex_table::kHeader) + ", found " + quotedText(line_) +
                         " (a vertex table, NAME.vertices.tsv, holds index<TAB>label lines)");
    firstVertex_ = file_.tellg();
}

// A line without its newline; a carriage return before the newline stays,
// since inside a quoted label it is text.
bool VertexTableReader::readLine(std::string& line) {
    if (!std::getline(file_, line)) {
        if (file_.bad()) throw InputError(path_ + ": read error");
        return false;
    }
    ++lineNumber_;
    return true;
}

// The label in quotes after the tab of line_: up to the quote that closes
// it, each doubled quote one quote, each line end inside it one newline.
void VertexTableReader::readQuotedLabel(size_t tab, std::string& label) {
    label.clear();
    size_t at = tab + 2;  // after the opening quote
    for (;;) {
        // For "a""b" the search stops after a, sees a second quote, adds one and goes on behind
        // the pair; it stops again after b, where nothing follows, and the label is a"b.
        const size_t quote = line_.find(kQuote, at);
        if (quote == std::string::npos) {
            label.append(line_, at, std::string::npos);
            label += '\n';
            // This overwrites line_ and moves lineNumber_ on, so the message takes vertexLine_,
            // the line with the opening quote, which may lie far above.
            if (!readLine(line_))
                throw InputError(whereInFile(path_, vertexLine_) +
                                 "the quoted label that begins here is never closed");
            at = 0;
            continue;
        }
        label.append(line_, at, quote - at);
        if (quote + 1 < line_.size() && line_[quote + 1] == kQuote) {
            label += kQuote;
            at = quote + 2;
            continue;
        }
        // A lone carriage return is part of the line end here, since next leaves it on lines that
        // hold a quote.
        const std::string after = line_.substr(quote + 1);
        if (!after.empty() && after != "\r")
            throw InputError(whereInFile(path_, lineNumber_) +
                             "text after the quote that closes "
                             "the label: " +
                             quotedText(after) +
                             " (a double quote inside a quoted label is written twice)");
        return;
    }
}

bool VertexTableReader::next(std::string& label) {
    size_t blankLine = 0;
    while (readLine(line_)) {
        // On a line with a quote the carriage return may lie inside a label that goes on in the
        // next line, so it stays for the code below to judge.
        if (!line_.empty() && line_.back() == '\r' && line_.find(kQuote) == std::string::npos)
            line_.pop_back();
        if (line_.empty()) {
            // An empty line is an error once a vertex follows it; at the end of the file the loop
            // just runs out. The first of several is the one reported.
            if (blankLine == 0) blankLine = lineNumber_;
            continue;
        }
        if (blankLine != 0)
            throw InputError(whereInFile(path_, blankLine) + "an empty line between the vertices");
        vertexLine_ = lineNumber_;
        // Built before readQuotedLabel can move lineNumber_, so the messages below name the line
        // where the vertex begins.
        const std::string where = whereInFile(path_, lineNumber_);
        const size_t tab = line_.find(kSeparator);
        if (tab == std::string::npos)
            throw InputError(where + "expected index<TAB>label, found " + quotedText(line_));
        const std::string index = line_.substr(0, tab);
        // Compared as text, so 007 is refused for vertex 7 although it is the same number.
        const std::string expected = std::to_string(verticesRead_);
        if (index != expected) {
            unsigned long found = 0;
            if (!parseUnsigned(index, found))
                throw InputError(where + "the index " + quotedText(index) +
                                 " is not a vertex number (expected " + expected + ")");
            // Vertices 0 to verticesRead_ - 1 have been accepted, so a smaller index is a repeat,
            // and lineOfVertex finds the earlier line by reading the file again.
            if (found < verticesRead_)
                throw InputError(where + "vertex " + index + " again (it is on line " +
                                 std::to_string(lineOfVertex(found)) +
                                 "): every vertex has one line");
            throw InputError(where + "vertex " + index + " where vertex " + expected +
                             " is expected: the lines go from index 0 to N-1 in order, one per "
                             "vertex");
        }
        if (tab + 1 < line_.size() && line_[tab + 1] == kQuote) {
            readQuotedLabel(tab, label);
        } else {
            // A carriage return is still here when the label has a quote further in, as in 5"
            // pipe, where the quote is plain text.
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            if (line_.find(kSeparator, tab + 1) != std::string::npos)
                throw InputError(where + "more than two fields in " + quotedText(line_) +
                                 " (a label that holds a tab is written in double quotes)");
            label.assign(line_, tab + 1, std::string::npos);
        }
        if (label.find('\0') != std::string::npos)
            throw InputError(where + "the label of vertex " + index + ", " + quotedText(label) +
                             ", holds a NUL byte, which no table can carry");
        if (label.find('\r') != std::string::npos)
            throw InputError(where + "the label of vertex " + index + ", " + quotedText(label) +
                             ", holds a carriage return, which R's read.delim would read back "
                             "from the members table as a line end");
        // Raised after the checks, so a refused line does not count as read, though label may
        // already hold its text.
        ++verticesRead_;
        return true;
    }
    return false;
}

void VertexTableReader::rewind() {
    // Reading to the end leaves the stream in a failed state, in which seekg would not move it.
    file_.clear();
    file_.seekg(firstVertex_);
    if (!file_) throw InputError(path_ + ": cannot read the file again");
    lineNumber_ = 1;
    vertexLine_ = 0;
    verticesRead_ = 0;
}

// Reads from the first vertex until verticesRead_ is index + 1, so index 2 takes three calls of
// next, and vertexLine_ is then the answer. The index must be one already read. line_ is not put
// back, so callers cannot go on using it.
size_t VertexTableReader::lineOfVertex(size_t index) {
    const std::streampos position = file_.tellg();
    const size_t lineNumber = lineNumber_;
    const size_t vertexLine = vertexLine_;
    const size_t verticesRead = verticesRead_;
    rewind();
    std::string label;
    while (verticesRead_ <= index && next(label)) {
    }
    const size_t found = vertexLine_;
    file_.clear();
    file_.seekg(position);
    lineNumber_ = lineNumber;
    vertexLine_ = vertexLine;
    verticesRead_ = verticesRead;
    return found;
}

// Gives the first vertex with this label among those before the last one read, or that last one
// when none has it. At least one vertex must have been read, since verticesRead - 1 would wrap
// around at 0. A call rereads the table from its start, so its cost grows with the number of
// vertices read.
size_t VertexTableReader::firstVertexWithLabel(const std::string& label, size_t* line) {
    const std::streampos position = file_.tellg();
    const size_t lineNumber = lineNumber_;
    const size_t vertexLine = vertexLine_;
    const size_t verticesRead = verticesRead_;
    rewind();
    std::string candidate;
    size_t found = verticesRead - 1;
    size_t foundLine = vertexLine;
    // With 5 vertices read, the loop takes 0 to 3 at most and leaves out 4, the answer it starts
    // from.
    while (verticesRead_ + 1 < verticesRead && next(candidate))
        if (candidate == label) {
            found = verticesRead_ - 1;
            foundLine = vertexLine_;
            break;
        }
    // Back to the saved place, so that the caller can go on with next after the last vertex it
    // had.
    file_.clear();
    file_.seekg(position);
    lineNumber_ = lineNumber;
    vertexLine_ = vertexLine;
    verticesRead_ = verticesRead;
    if (line != nullptr) *line = foundLine;
    return found;
}

void checkPreparedSetOf(const std::string& vertexTablePath) {
    const std::string suffix = kVertexTableSuffix;
    // A path without the suffix, or one that is nothing but the suffix, gives no configuration
    // name and is not checked.
    if (vertexTablePath.size() <= suffix.size() ||
        vertexTablePath.compare(vertexTablePath.size() - suffix.size(), suffix.size(), suffix) != 0)
        return;
    const std::string configuration =
        vertexTablePath.substr(0, vertexTablePath.size() - suffix.size()) + kConfigurationSuffix;
    std::ifstream file(configuration.c_str(), std::ios::binary);
    // A table without a readable configuration beside it is accepted as it is.
    if (!file.is_open()) return;
    std::string line, setLine;
    // The whole file is read, so the last such line counts when there are several.
    while (std::getline(file, line))
        if (isPreparedSetLine(line)) setLine = line;
    PreparedSet set;
    // The set counts when its network name leads to this very file name; one that belongs to
    // another table says nothing about this one.
    if (setLine.empty() || !readPreparedSetLine(setLine, set) ||
        vertexTableNameOf(set.networkName) != fileNameOf(vertexTablePath))
        return;
    const std::string mismatch =
        preparedSetMismatch(set, directoryPrefixOf(vertexTablePath), configuration, true);
    if (!mismatch.empty()) throw InputError(mismatch);
}

}  // namespace korvane
