#include "model/signed/SignedNetworkReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "format/NetworkFile.h"
#include "model/DataTypes.h"
#include "model/signed/TiePairTable.h"
#include "run/Console.h"
#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// Collects lines that were skipped (vertices outside 0..N-1, values that
// are not signs, ...), so that a file with millions of such lines is
// reported in a few lines: the total and the first line numbers. A line
// added again (a matrix row with several such entries) counts again but is
// shown once.
class SkippedLines {
public:
    void add(size_t lineNumber) {
        if (total == 0 || lineNumber != lastLine) {
            if (firstLines.size() < kShown)
                firstLines.push_back(lineNumber);
            else
                moreLines = true;
        }
        lastLine = lineNumber;
        ++total;
    }
    size_t count() const { return total; }
    void report(const char* what) const { report("Skipped", what); }
    void report(const char* verb, const std::string& what) const {
        report(console(), verb, what, "");
    }
    // "<verb> <count> <what> (lines a, b, ...<after>)<hint>" on out.
    void report(std::ostream& out, const char* verb, const std::string& what,
                const std::string& after, const std::string& hint = "") const {
        if (total == 0) return;
        out << verb << " " << total << " " << what << " (line";
        if (firstLines.size() > 1) out << "s";
        for (size_t i = 0; i < firstLines.size(); ++i)
            out << (i == 0 ? " " : ", ") << firstLines[i];
        if (moreLines) out << ", ...";
        out << after << ")" << hint << std::endl;
    }

private:
    static constexpr size_t kShown = 5;
    std::vector<size_t> firstLines;
    size_t lastLine = 0;
    bool moreLines = false;
    size_t total = 0;
};

// One field of a line, as the tokenizer would return it.
struct Field {
    const char* begin;
    const char* end;
};

// Splits [begin, end) into fields exactly as StringTokenizer does (runs of the
// delimiter count as one, delimiters at the ends are ignored), stopping once
// maxFields + 1 fields are found: callers only need to know whether a line has
// exactly the expected number. A one-character delimiter, the only kind the
// program passes, is split in place; longer ones go through the tokenizer.
size_t splitFields(const char* begin, const char* end, const std::string& delim, size_t maxFields,
                   std::vector<Field>& fields, std::string& scratch) {
    fields.clear();
    if (delim.size() == 1) {
        const char d = delim[0];
        const char* p = begin;
        while (p < end && fields.size() <= maxFields) {
            while (p < end && *p == d) ++p;
            if (p == end) break;
            const char* start = p;
            while (p < end && *p != d) ++p;
            fields.push_back(Field{start, p});
        }
        return fields.size();
    }
    StringTokenizer tokens(std::string(begin, end), delim);
    scratch.clear();
    std::vector<size_t> offsets;
    while (tokens.hasMoreTokens() && offsets.size() / 2 <= maxFields) {
        offsets.push_back(scratch.size());
        scratch += tokens.nextToken();
        offsets.push_back(scratch.size());
    }
    for (size_t i = 0; i < offsets.size(); i += 2)
        fields.push_back(Field{scratch.data() + offsets[i], scratch.data() + offsets[i + 1]});
    return fields.size();
}

// The field without the blanks around it (white space as isspace knows it).
Field withoutBlanks(Field field) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (field.begin < field.end && blank(*field.begin)) ++field.begin;
    while (field.end > field.begin && blank(field.end[-1])) --field.end;
    return field;
}

// Reads a tie value: the whole field (blanks around it allowed) must be a
// decimal integer, an optional sign and digits, or one written with a
// fraction of zeros ("1.0"); anything else ("2.5", "1e0", a word) is no
// value. A value beyond the range of int reads as INT_MAX or INT_MIN: only
// -1, 0 and 1 mean anything.
bool readTieValue(const Field& field, int& value) {
    const Field trimmed = withoutBlanks(field);
    const char* p = trimmed.begin;
    const char* end = trimmed.end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* digits = p;
    long long magnitude = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (*p - '0');
    if (p == digits) return false;
    if (p < end && *p == '.')
        for (++p; p < end && *p == '0';) ++p;
    if (p != end) return false;
    if (magnitude > INT_MAX) magnitude = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

bool isSign(int value) {
    return value == 1 || value == -1;
}

enum class VertexField { Number, BeyondInt, NotAnInteger };

// Reads a vertex field: the whole field must be a decimal integer (an
// optional sign and digits, blanks around them allowed). Unlike a tie value,
// a vertex is not read as atoi would: "1.7", "1e3" or a word would name a
// vertex the file does not mean, and a number beyond the range of int would
// wrap onto one.
VertexField readVertexField(const Field& field, int& vertex) {
    const Field trimmed = withoutBlanks(field);
    const char* p = trimmed.begin;
    const char* end = trimmed.end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end) return VertexField::NotAnInteger;
    const long long beyond = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return VertexField::NotAnInteger;
        if (magnitude < beyond) magnitude = magnitude * 10 + (*p - '0');
    }
    if (magnitude >= beyond) return VertexField::BeyondInt;
    vertex = static_cast<int>(negative ? -magnitude : magnitude);
    return VertexField::Number;
}

// Reads a line of the usual form "i<d>j<d>v" in one scan: i and j of one
// to nine digits, v the same after an optional minus sign, the fields one
// delimiter d apart and nothing else on the line. Such a line splits into
// exactly these three fields and each reads as this number, so the general
// split and conversion, which every other line goes through, would give
// the same ties; nine digits cannot overflow an int.
bool readPlainTie(const char* p, const char* end, char d, int& from, int& to, int& value) {
    auto number = [&](int& out) {
        const char* start = p;
        unsigned magnitude = 0;
        while (p < end && static_cast<unsigned>(*p - '0') <= 9) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        const ptrdiff_t length = p - start;
        out = static_cast<int>(magnitude);
        return length > 0 && length <= 9;
    };
    auto delimiter = [&] { return p < end && *p++ == d; };
    if (!number(from) || !delimiter() || !number(to) || !delimiter()) return false;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (!number(value) || p != end) return false;
    if (negative) value = -value;
    return true;
}

// Reads a file line by line in large blocks; a line is the text up to a
// newline, and a last line without one counts, as with std::getline. A line
// longer than the limit ends the reading (next() returns false and
// tooLong() is true): no more than limit + 1 bytes of one line are ever held,
// so a file without line ends (a device, a binary file) cannot fill memory.
class LineReader {
public:
    LineReader(std::ifstream& stream, size_t lineLimit)
        : file(stream), start(0), limit(lineLimit), overLimit(false) {}

    void setLimit(size_t lineLimit) { limit = lineLimit; }
    size_t lineLimit() const { return limit; }
    bool tooLong() const { return overLimit; }

    bool next(const char*& begin, const char*& end) {
        if (overLimit) return false;
        for (;;) {
            const char* data = buffer.data();
            const void* newline = std::memchr(data + start, '\n', buffer.size() - start);
            if (newline != nullptr) {
                begin = data + start;
                end = static_cast<const char*>(newline);
                if (static_cast<size_t>(end - begin) > limit) return stop();
                start = static_cast<size_t>(end - data) + 1;
                // A carriage return before the newline belongs to the line
                // end (a file with Windows line ends): the last field of the
                // line does not keep it.
                if (end > begin && end[-1] == '\r') --end;
                return true;
            }
            const size_t pending = buffer.size() - start;
            if (pending > limit) return stop();
            if (!file) {
                if (pending == 0) return false;
                begin = data + start;
                end = data + buffer.size();
                start = buffer.size();
                if (end > begin && end[-1] == '\r') --end;
                return true;
            }
            buffer.erase(0, start);
            start = 0;
            // One byte beyond the limit is enough to tell a line too long.
            const size_t wanted = std::min(kBlock, limit + 1 - pending);
            buffer.resize(pending + wanted);
            file.read(&buffer[pending], static_cast<std::streamsize>(wanted));
            buffer.resize(pending + static_cast<size_t>(file.gcount()));
        }
    }

private:
    bool stop() {
        overLimit = true;
        std::string().swap(buffer);
        start = 0;
        return false;
    }

    static constexpr size_t kBlock = 1 << 20;
    std::ifstream& file;
    std::string buffer;
    size_t start;
    size_t limit;
    bool overLimit;
};

// The longest line a network file may hold: 1 MiB, and on the rows of a
// matrix file room for N fields of 32 bytes each. No sane file comes near
// either (a tie line takes a few dozen bytes, a matrix entry two or three),
// while a file without line ends stops there.
const size_t kLongestLine = 1 << 20;
const size_t kMatrixBytesPerVertex = 32;

size_t longestMatrixRow(uint32_t N) {
    return std::max(kLongestLine, static_cast<size_t>(N) * kMatrixBytesPerVertex);
}

// Reads the vertex count of the first line. The count must fit the signed
// 32-bit range in which vertex numbers are read; text without a leading
// number reads as 0, as any number of the file does, and is reported as a
// network without vertices. A leading number with more after it ("1e3",
// "2.5", "18x") is refused: read as its leading digits it would give
// another network than the file means.
bool readVertexCount(const std::string& firstLine, const char* delim, const std::string& fileName,
                     uint32_t& count) {
    StringTokenizer tokens(firstLine, delim);
    const std::string field = tokens.nextToken();
    errno = 0;
    char* numberEnd = nullptr;
    const long long value = std::strtoll(field.c_str(), &numberEnd, 10);
    if (errno == ERANGE || value < 0 || value > INT_MAX) {
        ProblemLine() << "The number of vertices must be between 0 and " << INT_MAX << ", found "
                      << field;
        return false;
    }
    const char* rest = numberEnd;
    const char* fieldEnd = field.c_str() + field.size();  // a NUL byte is text too
    while (rest < fieldEnd && (*rest == ' ' || (*rest >= '\t' && *rest <= '\r'))) ++rest;
    if (numberEnd != field.c_str() && rest != fieldEnd) {
        std::cerr << "The network file " << fileName
                  << " cannot be read: line 1 should hold the number of vertices N, a plain "
                     "decimal integer, but its first field is "
                  << visibleText(field) << std::endl;
        return false;
    }
    count = static_cast<uint32_t>(value);
    return true;
}

void reportLongLine(const std::string& fileName, size_t lineNumber, size_t limit) {
    std::cerr << "The network file " << fileName << " cannot be read: line " << lineNumber
              << " is longer than " << limit
              << " bytes, more than any line of a network file needs (is it a network file?)"
              << std::endl;
}

// A line of blanks, tabs and carriage returns only holds nothing to skip:
// it is not reported (the empty text after the final line end is one).
bool isBlank(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r') return false;
    return true;
}

// Why a network came out without a vertex, for the message that stops it.
std::string describeMissingVertexCount(const std::string& firstLine, bool fileIsEmpty) {
    std::string found;
    if (fileIsEmpty)
        found = "the file is empty";
    else if (isBlank(firstLine.data(), firstLine.data() + firstLine.size()))
        found = "it is empty";
    else
        found = "it holds " + visibleText(firstLine);
    if (startsWithByteOrderMark(firstLine))
        found +=
            " (the line begins with a UTF-8 byte-order mark, which hides the number: save "
            "the file without it)";
    return "its first line should hold the number of vertices N, a positive integer, but " + found;
}

// The ties parsed but not yet handed to the sink: handed a block at a
// time, in file order, each marked when it makes its pair mutual. A tie
// whose ordered pair was handed before, or came earlier in the block, is
// left out and its line kept in repeats: the first line of a pair stands.
// Both questions are answered by one probe of one table of the pairs seen
// (TiePairTable), one entry per unordered pair; a block is looked up with
// its slots fetched a few ties ahead, which keeps the lookups of a large
// file from waiting on memory. In a matrix, read row by row, a tie below
// the diagonal is the last of its pair, whose entry is then dropped: the
// table holds only the pairs of the rows still to come.
class TieBlock {
public:
    TieBlock(NetworkTieSink& tieSink, SkippedLines& repeatedLines)
        : sink(tieSink), repeats(repeatedLines) {
        ties.reserve(kTies);
        lineNumbers.reserve(kTies);
    }
    void readRowsInOrder() { rowsInOrder = true; }
    void add(int from, int to, int value, size_t lineNumber) {
        ties.push_back(NetworkTie{from, to, value, false});
        lineNumbers.push_back(lineNumber);
        if (ties.size() == kTies) hand();
    }
    void hand() {
        recordPairs();
        if (!ties.empty()) sink.addTies(ties.data(), ties.size());
        count += static_cast<uint32_t>(ties.size());
        ties.clear();
        lineNumbers.clear();
    }
    uint32_t handed() const { return count; }

private:
    static constexpr size_t kTies = 1024;
    static constexpr size_t kAhead = 16;

    void recordPairs() {
        auto prefetch = [&](size_t t) {
            seen.prefetch(static_cast<uint32_t>(ties[t].from), static_cast<uint32_t>(ties[t].to));
        };
        for (size_t t = 0; t < ties.size() && t < kAhead; ++t) prefetch(t);
        size_t kept = 0;
        for (size_t t = 0; t < ties.size(); ++t) {
            if (t + kAhead < ties.size()) prefetch(t + kAhead);
            NetworkTie tie = ties[t];
            const TiePairTable::Tie recorded =
                seen.record(static_cast<uint32_t>(tie.from), static_cast<uint32_t>(tie.to),
                            tie.value == -1, rowsInOrder && tie.to < tie.from);
            if (recorded == TiePairTable::Tie::Repeated) {
                repeats.add(lineNumbers[t]);
                continue;
            }
            tie.mutual = recorded == TiePairTable::Tie::Mutual;
            ties[kept++] = tie;
        }
        ties.resize(kept);
    }

    NetworkTieSink& sink;
    SkippedLines& repeats;
    std::vector<NetworkTie> ties;
    std::vector<size_t> lineNumbers;
    TiePairTable seen;
    bool rowsInOrder = false;
    uint32_t count = 0;
};

// One reading of a network file, from its first line to the last checks.
class NetworkFileReading {
public:
    NetworkFileReading(std::ifstream& file, const std::string& name, int format, const char* delim,
                       NetworkTieSink& sink)
        : lines(file, kLongestLine),
          fileName(name),
          fileFormat(format),
          delimiter(delim),
          delimiterName(describeDelimiter(delimiter)),
          tieSink(sink),
          block(sink, repeatedPairs) {}

    bool read();
    uint32_t edges() const { return block.handed(); }

private:
    // Each false when a line was too long (reported).
    bool readSparse();
    bool readMatrix();
    // The tie of the current line, read by readPlainTie: kept, or skipped
    // and noted.
    void takePlainTie(int from, int to, int sign);
    // The tie of the current line as its fields give it, for any line that
    // readPlainTie does not read: kept, or skipped and noted.
    void takeTieFields();
    // The lines of a file of tie lines that were skipped, reported.
    void reportSkippedTieLines() const;
    // The checks once every line is read.
    bool usable() const;

    // "lines of the network file <name> <what>", for the reports on
    // standard error.
    std::string linesOfFile(const std::string& what) const {
        return "lines of the network file " + fileName + " " + what;
    }
    // kind: what holds a self-tie in the layout, "lines" or "diagonal entries".
    void reportSelfTies(const char* kind) const;
    // The current line holds something, but not the fields of the layout.
    void noteWrongFieldCount() {
        if (wrongFieldCount.count() == 0) {
            firstWrongLine.assign(begin, end);
            firstWrongLineNumber = lineNumber;
        }
        wrongFieldCount.add(lineNumber);
    }
    // The current tie line holds a value that is not a sign.
    void noteLineWithoutSign() {
        if (notSigns.count() == 0) firstNotSign.assign(begin, end);
        notSigns.add(lineNumber);
    }
    // Which other Delim or Data_Format reads the first such line, or "".
    std::string settingThatReads() const;

    LineReader lines;
    const std::string& fileName;
    const int fileFormat;
    const std::string delimiter;
    const std::string delimiterName;
    NetworkTieSink& tieSink;
    TieBlock block;
    uint32_t N = 0;
    std::string firstLine;
    bool fileIsEmpty = false;
    size_t lineNumber = 1;
    const char* begin = nullptr;
    const char* end = nullptr;
    std::vector<Field> fields;
    std::string scratch;
    SkippedLines outOfRange;
    // Lines that hold something but not the expected number of fields (a
    // wrong Delim, for one), and lines with a field that is not a number
    // (read as 0, as atoi does): both are read as the format says, and
    // reported so that a mis-written file does not pass unnoticed.
    SkippedLines wrongFieldCount;
    std::string firstWrongLine;
    size_t firstWrongLineNumber = 0;
    // Ties whose value is not a sign (a sparse line whose value is not 1 or
    // -1, a matrix entry other than 0, 1 and -1), often ratings the file
    // still holds; self-ties, which the model has no place for; and later
    // lines of an ordered pair already read. All are skipped and reported.
    SkippedLines notSigns;
    std::string firstNotSign;
    SkippedLines selfTies;
    SkippedLines repeatedPairs;
    // Ties whose sender or receiver is not a whole decimal integer: the
    // vertex they mean is unknown, so they are skipped and reported.
    SkippedLines notVertexNumbers;
    std::string firstNotVertexNumber;
    bool matrixCutShort = false;
};

bool NetworkFileReading::read() {
    fileIsEmpty = !lines.next(begin, end);
    if (lines.tooLong()) {
        reportLongLine(fileName, 1, lines.lineLimit());
        return false;
    }
    if (!fileIsEmpty) firstLine.assign(begin, end);
    if (!readVertexCount(firstLine, delimiter.c_str(), fileName, N)) return false;
    console() << "The number of vertices is " << N << std::endl;
    tieSink.startNetwork(N);
    if (fileFormat == SPARSE_FORMAT && !readSparse()) return false;
    if (fileFormat == MATRIX_FORMAT && !readMatrix()) return false;
    console() << "The number of edges is " << edges() << std::endl;
    return usable();
}

bool NetworkFileReading::readSparse() {
    console() << "SPARSE_FORMAT" << std::endl;
    const bool oneCharacterDelimiter = delimiter.size() == 1;
    const char d = oneCharacterDelimiter ? delimiter[0] : '\0';
    while (lines.next(begin, end)) {
        ++lineNumber;
        int from = 0, to = 0, sign = 0;
        if (oneCharacterDelimiter && readPlainTie(begin, end, d, from, to, sign))
            takePlainTie(from, to, sign);
        else
            takeTieFields();
    }
    block.hand();
    if (lines.tooLong()) {
        reportLongLine(fileName, lineNumber + 1, lines.lineLimit());
        return false;
    }
    reportSkippedTieLines();
    return true;
}

void NetworkFileReading::takePlainTie(int from, int to, int sign) {
    const long long n = N;
    if (from == to) {
        selfTies.add(lineNumber);
        return;
    }
    if (from >= n || to >= n) {
        outOfRange.add(lineNumber);
        return;
    }
    if (!isSign(sign)) {
        noteLineWithoutSign();
        return;
    }
    block.add(from, to, sign, lineNumber);
}

void NetworkFileReading::takeTieFields() {
    if (splitFields(begin, end, delimiter, network_file::kTieFields, fields, scratch) !=
        network_file::kTieFields) {
        if (!isBlank(begin, end)) noteWrongFieldCount();
        return;
    }
    int i = 0, j = 0;
    const VertexField sender = readVertexField(fields[0], i);
    const VertexField receiver = readVertexField(fields[1], j);
    if (sender == VertexField::NotAnInteger || receiver == VertexField::NotAnInteger) {
        if (notVertexNumbers.count() == 0) firstNotVertexNumber.assign(begin, end);
        notVertexNumbers.add(lineNumber);
        return;
    }
    if (sender == VertexField::BeyondInt || receiver == VertexField::BeyondInt) {
        outOfRange.add(lineNumber);
        return;
    }
    if (i == j) {
        selfTies.add(lineNumber);
        return;
    }
    // A tie outside the N vertices would address statistics that do
    // not exist: it is skipped and reported.
    const long long n = N;
    if (i < 0 || i >= n || j < 0 || j >= n) {
        outOfRange.add(lineNumber);
        return;
    }
    int value = 0;
    if (!readTieValue(fields[2], value) || !isSign(value)) {
        noteLineWithoutSign();
        return;
    }
    block.add(i, j, value, lineNumber);
}

void NetworkFileReading::reportSkippedTieLines() const {
    outOfRange.report("ties with a vertex number outside 0..N-1");
    // Standard output's line, as it always was, does not say which file.
    outOfRange.report(std::cerr, "Skipped",
                      "ties of the network file " + fileName +
                          " with a vertex number outside 0..N-1, N = " + std::to_string(N),
                      "");
    wrongFieldCount.report("Skipped", "lines that do not hold " +
                                          std::to_string(network_file::kTieFields) +
                                          " fields separated by " + delimiterName);
    notVertexNumbers.report(std::cerr, "Skipped",
                            "lines of the network file " + fileName +
                                " whose sender or receiver is not a plain decimal integer",
                            "; the first holds " + visibleText(firstNotVertexNumber));
    notSigns.report(std::cerr, "Skipped",
                    linesOfFile("whose value is neither 1 nor -1, the two signs of a tie"),
                    "; the first holds " + visibleText(firstNotSign),
                    ": map ratings or weights to signs (1 or -1) before the fit");
    reportSelfTies("lines");
    repeatedPairs.report(std::cerr, "Skipped",
                         linesOfFile("that repeat the sender and receiver of an earlier line, "
                                     "whose tie stands"),
                         "");
}

// Self-ties are reported in both layouts: a vertex is not tied to itself in
// the model, so such a tie is left out rather than counted.
void NetworkFileReading::reportSelfTies(const char* kind) const {
    selfTies.report(std::cerr, "Skipped",
                    std::string("self-ties of the network file ") + fileName + ", " + kind +
                        " that tie a vertex to itself, which the model leaves out",
                    "");
}

bool NetworkFileReading::readMatrix() {
    console() << "MATRIX_FORMAT" << std::endl;
    block.readRowsInOrder();
    const long long n = N;
    lines.setLimit(longestMatrixRow(N));
    long long r = 0;
    while (lines.next(begin, end)) {
        ++lineNumber;
        if (splitFields(begin, end, delimiter, N, fields, scratch) == N) {
            if (r >= n) {
                outOfRange.add(lineNumber);
            } else {
                for (uint32_t j = 0; j < N; ++j) {
                    int value = 0;
                    const bool read = readTieValue(fields[j], value);
                    if (read && value == 0) continue;
                    if (!read || !isSign(value)) {
                        if (notSigns.count() == 0)
                            firstNotSign.assign(fields[j].begin, fields[j].end);
                        notSigns.add(lineNumber);
                    } else if (r == j) {
                        selfTies.add(lineNumber);
                    } else {
                        block.add(static_cast<int>(r), static_cast<int>(j), value, lineNumber);
                    }
                }
            }
        } else if (!isBlank(begin, end)) {
            noteWrongFieldCount();
        }
        ++r;
    }
    block.hand();
    if (lines.tooLong()) {
        reportLongLine(fileName, lineNumber + 1, lines.lineLimit());
        return false;
    }
    outOfRange.report("matrix rows beyond the N rows of the network");
    outOfRange.report(std::cerr, "Skipped",
                      "matrix rows of the network file " + fileName +
                          " beyond its N = " + std::to_string(N) + " rows",
                      "");
    wrongFieldCount.report("Skipped", "matrix rows that do not hold N = " + std::to_string(N) +
                                          " fields separated by " + delimiterName);
    notSigns.report(
        std::cerr, "Skipped",
        "matrix entries of the network file " + fileName + " that are neither 0, 1 nor -1",
        "; the first is " + visibleText(firstNotSign),
        ": an entry is 0 (no tie) or the sign of a tie, 1 or -1; map ratings or "
        "weights to signs before the fit");
    reportSelfTies("diagonal entries");
    // A matrix cut short, by an interrupted download or copy most often,
    // would be fitted as a network whose last vertices send no tie.
    if (r < n) {
        std::cerr << "The network file " << fileName
                  << " is cut short: its first line gives N = " << N << " vertices, so " << N
                  << " matrix rows should follow it, but " << r << " do" << std::endl;
        matrixCutShort = true;
    }
    return true;
}

std::string NetworkFileReading::settingThatReads() const {
    const char* const lineBegin = firstWrongLine.data();
    const char* const lineEnd = lineBegin + firstWrongLine.size();
    std::vector<Field> split;
    std::string text;
    struct Reading {
        const char* delim;
        const char* setting;
    };
    const Reading delimiters[] = {{"\t", "Delim 1 (a tab)"}, {" ", "Delim 0 (a blank)"}};
    for (const Reading& other : delimiters) {
        const size_t fieldsFound =
            splitFields(lineBegin, lineEnd, other.delim, N + network_file::kTieFields, split, text);
        const bool sameDelimiter = delimiter == other.delim;
        if (fileFormat == SPARSE_FORMAT && fieldsFound == network_file::kTieFields &&
            !sameDelimiter)
            return std::string(other.setting) + " reads line " +
                   std::to_string(firstWrongLineNumber) + " as a tie";
        if (fileFormat == MATRIX_FORMAT && fieldsFound == network_file::kTieFields)
            return std::string("Data_Format 0 (one tie per line)") +
                   (sameDelimiter ? "" : std::string(" with ") + other.setting) + " reads line " +
                   std::to_string(firstWrongLineNumber) + " as a tie";
        if (fileFormat == SPARSE_FORMAT && N > network_file::kTieFields && fieldsFound == N)
            return std::string("Data_Format 1 (adjacency matrix rows)") +
                   (sameDelimiter ? "" : std::string(" with ") + other.setting) + " reads line " +
                   std::to_string(firstWrongLineNumber) + " as a matrix row";
        if (fileFormat == MATRIX_FORMAT && fieldsFound == N && !sameDelimiter)
            return std::string(other.setting) + " reads line " +
                   std::to_string(firstWrongLineNumber) + " as a matrix row";
    }
    return "";
}

bool NetworkFileReading::usable() const {
    if (matrixCutShort) return false;
    if (N == 0) {
        ProblemLine() << "The network file " << fileName
                      << " holds no vertex: " << describeMissingVertexCount(firstLine, fileIsEmpty);
        return false;
    }
    // Ties were there, but none in the layout asked for: estimating the
    // empty network instead would pass off a wrong Delim or Data_Format as
    // a result.
    if (edges() == 0 && wrongFieldCount.count() > 0) {
        ProblemLine() << "No tie could be read from the network file " << fileName << ": "
                      << wrongFieldCount.count() << " of its lines do not hold "
                      << (fileFormat == MATRIX_FORMAT ? std::string("N")
                                                      : std::to_string(network_file::kTieFields))
                      << " fields separated by " << delimiterName
                      << " and no other line holds a tie (check Delim and "
                      << "Data_Format in the configuration)";
        const std::string setting = settingThatReads();
        if (!setting.empty())
            std::cerr << "In the network file " << fileName << ", " << setting
                      << ": set it in the configuration" << std::endl;
        return false;
    }
    return true;
}

}  // namespace

bool readSignedNetwork(std::ifstream& file, const std::string& fileName, int fileFormat,
                       const char* delim, NetworkTieSink& sink) {
    return NetworkFileReading(file, fileName, fileFormat, delim, sink).read();
}

}  // namespace korvane
