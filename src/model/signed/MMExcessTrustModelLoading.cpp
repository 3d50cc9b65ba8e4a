// Loading of a signed network file into the excess-trust model's sufficient
// statistics. The ties are folded in while reading and never kept.
#include "model/signed/MMExcessTrustModel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

#include "util/Console.h"
#include "util/StringTokenizer.h"

namespace korvane {

namespace {

// Collects lines that were skipped because they address vertices outside
// 0..N-1, so that a file with millions of such lines is reported in a few
// lines: the total and the first line numbers.
class SkippedLines {
public:
    void add(size_t lineNumber) {
        if (firstLines.size() < kShown) firstLines.push_back(lineNumber);
        ++total;
    }
    void report(const char* what) const {
        if (total == 0) return;
        console() << "Skipped " << total << " " << what << " (line";
        if (firstLines.size() > 1) console() << "s";
        for (size_t i = 0; i < firstLines.size(); ++i)
            console() << (i == 0 ? " " : ", ") << firstLines[i];
        if (total > firstLines.size()) console() << ", ...";
        console() << ")" << std::endl;
    }

private:
    static constexpr size_t kShown = 5;
    std::vector<size_t> firstLines;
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
size_t splitFields(const char* begin, const char* end, const std::string& delim,
                   size_t maxFields, std::vector<Field>& fields, std::string& scratch) {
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

// atoi of one field: the leading number of the field alone, read as atoi
// reads it (white space skipped, optional sign, digits; a value beyond the
// range of long saturates as strtol does, then narrows to int as atoi does).
int fieldToInt(const Field& field) {
    const char* p = field.begin;
    while (p < field.end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < field.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const unsigned long limit =
        negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    unsigned long magnitude = 0;
    bool overflow = false;
    for (; p < field.end && *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (magnitude > (limit - digit) / 10) overflow = true;
        if (!overflow) magnitude = magnitude * 10 + digit;
    }
    long value;
    if (overflow)
        value = negative ? LONG_MIN : LONG_MAX;
    else
        value = negative ? static_cast<long>(0UL - magnitude) : static_cast<long>(magnitude);
    return static_cast<int>(value);
}

// Reads a file line by line in large blocks; a line is the text up to a
// newline, and a last line without one counts, as with std::getline.
class LineReader {
public:
    explicit LineReader(std::ifstream& stream) : file(stream), start(0) {}

    bool next(const char*& begin, const char*& end) {
        for (;;) {
            const char* data = buffer.data();
            const void* newline =
                std::memchr(data + start, '\n', buffer.size() - start);
            if (newline != nullptr) {
                begin = data + start;
                end = static_cast<const char*>(newline);
                start = static_cast<size_t>(end - data) + 1;
                return true;
            }
            if (!file) {
                if (start == buffer.size()) return false;
                begin = data + start;
                end = data + buffer.size();
                start = buffer.size();
                return true;
            }
            buffer.erase(0, start);
            start = 0;
            const size_t kept = buffer.size();
            buffer.resize(kept + kBlock);
            file.read(&buffer[kept], kBlock);
            buffer.resize(kept + static_cast<size_t>(file.gcount()));
        }
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    std::ifstream& file;
    std::string buffer;
    size_t start;
};

// Reads the vertex count of the first line. The count must fit the signed
// 32-bit range in which vertex numbers are read; text without a leading
// number reads as 0, as any number of the file does.
bool readVertexCount(const std::string& firstLine, const char* delim, uint32_t& count) {
    StringTokenizer tokens(firstLine, delim);
    const std::string field = tokens.nextToken();
    errno = 0;
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    if (errno == ERANGE || value < 0 || value > INT_MAX) {
        console() << "The number of vertices must be between 0 and " << INT_MAX << ", found "
                  << field << std::endl;
        return false;
    }
    count = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

void MMExcessTrustModel::setData(const char* dataFile, int fileFormat, const char* delim) {
    console() << "The network data file is " << dataFile << std::endl;
    networkLoaded = false;
    std::ifstream file(dataFile, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        console() << "Unable to open file " << dataFile << std::endl;
        return;
    }
    try {
        networkLoaded = loadNetwork(file, dataFile, fileFormat, delim);
    } catch (const std::bad_alloc&) {
        console() << "Not enough memory to load a network of " << numOfVertices
                  << " vertices from " << dataFile << std::endl;
        networkLoaded = false;
    }
}

bool MMExcessTrustModel::loadNetwork(std::ifstream& file, const std::string& fileName,
                                     int fileFormat, const char* delim) {
    LineReader lines(file);
    const char* begin = nullptr;
    const char* end = nullptr;
    std::string firstLine;
    if (lines.next(begin, end)) firstLine.assign(begin, end);
    uint32_t N = 0;
    if (!readVertexCount(firstLine, delim, N)) return false;
    numOfVertices = N;
    console() << "The number of vertices is " << numOfVertices << std::endl;

    excessTrustDegrees.assign(N, 0.0);
    negDensity = negReciprocity = posReciprocity = 0;
    PendingTies negFollowers;
    PendingTies posFollowers;
    numOfEdges = 0;
    const long long n = N;
    const std::string delimiter(delim);
    std::vector<Field> fields;
    std::string scratch;
    SkippedLines outOfRange;
    size_t lineNumber = 1;

    if (fileFormat == SPARSE_FORMAT) {
        console() << "SPARSE_FORMAT" << std::endl;
        while (lines.next(begin, end)) {
            ++lineNumber;
            if (splitFields(begin, end, delimiter, 3, fields, scratch) != 3) continue;
            const int i = fieldToInt(fields[0]);
            const int j = fieldToInt(fields[1]);
            if (i == j) continue;
            // A tie outside the N vertices would address statistics that do
            // not exist: it is skipped and reported.
            if (i < 0 || i >= n || j < 0 || j >= n) {
                outOfRange.add(lineNumber);
                continue;
            }
            const int value = fieldToInt(fields[2]);
            ++numOfEdges;
            computeNetworkStatistics(i, j, value, negFollowers, posFollowers);
        }
        outOfRange.report("ties with a vertex number outside 0..N-1");
    } else if (fileFormat == MATRIX_FORMAT) {
        console() << "MATRIX_FORMAT" << std::endl;
        long long r = 0;
        while (lines.next(begin, end)) {
            ++lineNumber;
            if (splitFields(begin, end, delimiter, N, fields, scratch) == N) {
                if (r >= n) {
                    outOfRange.add(lineNumber);
                } else {
                    for (uint32_t j = 0; j < N; ++j) {
                        const int value = fieldToInt(fields[j]);
                        if (value == 0) continue;
                        ++numOfEdges;
                        computeNetworkStatistics(static_cast<int>(r), static_cast<int>(j),
                                                 value, negFollowers, posFollowers);
                    }
                }
            }
            ++r;
        }
        outOfRange.report("matrix rows beyond the N rows of the network");
    }
    console() << "The number of edges is " << numOfEdges << std::endl;
    if (N == 0) {
        console() << "The network file " << fileName << " holds no vertex" << std::endl;
        return false;
    }
    return true;
}

void MMExcessTrustModel::computeNetworkStatistics(int i, int j, int value,
                                                  PendingTies& negFollowers,
                                                  PendingTies& posFollowers) {
    excessTrustDegrees[j] += static_cast<double>(value);
    const uint32_t from = static_cast<uint32_t>(i);
    const uint32_t to = static_cast<uint32_t>(j);
    if (value == -1) {
        negDensity += 1;
        // A pending tie j -> i of the same sign makes this pair mutual.
        if (negFollowers.erase(to, from))
            negReciprocity += 1;
        else
            negFollowers.insert(from, to);
    } else if (value == 1) {
        if (posFollowers.erase(to, from))
            posReciprocity += 1;
        else
            posFollowers.insert(from, to);
    }
}

}  // namespace korvane
