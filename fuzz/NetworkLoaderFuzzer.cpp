// The network loader, in both layouts and with both delimiters: the first
// byte chooses the layout and the delimiter, the rest is the file. Besides
// memory errors it compares the loaded statistics with a plain reading of
// the same file by the format's rules (tokenizer, atoi, ordered sets), so
// that the loader's block reads, in-place splitting and pending-tie table
// cannot drift from the format.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/signed/NRMMExcessTrustModel.h"
#include "util/StringTokenizer.h"

using korvane::StringTokenizer;

namespace {

// A header N beyond this is not loaded: the loader allocates N counts before
// it reads a tie, which is the designed behaviour for big networks and
// would only measure the machine here.
const long long kLargestN = 100000;

struct Statistics {
    bool usable = false;
    uint32_t vertices = 0;
    uint32_t edges = 0;
    std::vector<double> degrees;
    double negDensity = 0, negReciprocity = 0, posReciprocity = 0;
};

struct Pending {
    std::vector<std::set<uint32_t>> neg, pos;
    std::set<std::pair<uint32_t, uint32_t>> read;  // ordered pairs with a tie
};

// Folds the tie i -> j, unless that ordered pair already has one: the
// first line of a pair stands.
void fold(Statistics& s, Pending& p, int i, int j, int value) {
    if (!p.read.insert({static_cast<uint32_t>(i), static_cast<uint32_t>(j)}).second) return;
    ++s.edges;
    s.degrees[static_cast<size_t>(j)] += value;
    if (value == -1) {
        s.negDensity += 1;
        if (p.neg[static_cast<size_t>(i)].erase(static_cast<uint32_t>(j)))
            s.negReciprocity += 1;
        else
            p.neg[static_cast<size_t>(j)].insert(static_cast<uint32_t>(i));
    } else if (value == 1) {
        if (p.pos[static_cast<size_t>(i)].erase(static_cast<uint32_t>(j)))
            s.posReciprocity += 1;
        else
            p.pos[static_cast<size_t>(j)].insert(static_cast<uint32_t>(i));
    }
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of a tie field: blanks around it allowed, a decimal integer
// with an optional sign, or one with a fraction of zeros ("1.0"). Only -1, 0
// and 1 are values of a signed network; anything else reads as 2.
int tieValue(const std::string& field) {
    static const std::regex integer("[ \t\n\v\f\r]*([+-]?)0*([0-9]+)(\\.0*)?[ \t\n\v\f\r]*");
    std::smatch match;
    if (!std::regex_match(field, match, integer)) return 2;
    const std::string digits = match[2].str();
    if (digits != "0" && digits != "1") return 2;
    const int magnitude = digits == "1" ? 1 : 0;
    return match[1].str() == "-" ? -magnitude : magnitude;
}

// A field that is a decimal integer as a whole (blanks around it allowed),
// read by strtoll; false for anything else.
bool readWhole(const std::string& field, long long& value) {
    const char* text = field.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    if (end == text) return false;
    // Beyond int a vertex is out of range whatever its value, also when
    // both vertices of a line are.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) value = LLONG_MIN;
    const char* fieldEnd = text + field.size();  // a NUL byte is text too
    while (end < fieldEnd && isSpace(*end)) ++end;
    return end == fieldEnd;
}

// The format's rules, read the plain way: lines up to a newline (a carriage
// return before it belongs to the line end) of at most 1 MiB (32 bytes per
// vertex on matrix rows, if more), fields by the tokenizer, N and the vertex
// fields whole integers by strtoll, tie values by atoi; ties naming no vertex
// or one outside 0..N-1 and matrix rows beyond N are skipped; no vertex, a
// first field with more than a number, fewer matrix rows than N, or no tie
// while some line was in the wrong layout, leaves the network unusable.
Statistics readPlainly(const std::string& text, int format, const char* delim) {
    Statistics s;
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    std::vector<size_t> lengths;  // with the carriage return
    while (std::getline(in, line)) {
        lengths.push_back(line.size());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const size_t kLongest = 1 << 20;
    if (!lengths.empty() && lengths[0] > kLongest) return s;
    const std::string first = lines.empty() ? std::string() : lines[0];
    const std::string field = StringTokenizer(first, delim).nextToken();
    errno = 0;
    char* numberEnd = nullptr;
    const long long n = std::strtoll(field.c_str(), &numberEnd, 10);
    if (errno == ERANGE || n < 0 || n > INT_MAX) return s;
    long long whole = 0;
    if (numberEnd != field.c_str() && !readWhole(field, whole)) return s;
    const size_t longest = format == korvane::MATRIX_FORMAT
                               ? std::max(kLongest, static_cast<size_t>(n) * 32)
                               : kLongest;
    for (size_t length : lengths)
        if (length > longest) return s;
    s.vertices = static_cast<uint32_t>(n);
    s.degrees.assign(s.vertices, 0.0);
    Pending p;
    p.neg.resize(s.vertices);
    p.pos.resize(s.vertices);
    size_t wrongLayout = 0;
    for (size_t l = 1; l < lines.size(); ++l) {
        StringTokenizer tokens(lines[l], delim);
        if (format == korvane::SPARSE_FORMAT) {
            if (tokens.countTokens() != 3) {
                if (!isBlank(lines[l])) ++wrongLayout;
                continue;
            }
            long long i = 0, j = 0;
            if (!readWhole(tokens.nextToken(), i) || !readWhole(tokens.nextToken(), j)) continue;
            if (i == j && i != LLONG_MIN) continue;
            if (i < 0 || i >= n || j < 0 || j >= n) continue;
            const int value = tieValue(tokens.nextToken());
            if (value != 1 && value != -1) continue;
            fold(s, p, static_cast<int>(i), static_cast<int>(j), value);
        } else if (format == korvane::MATRIX_FORMAT) {
            const long long r = static_cast<long long>(l) - 1;
            if (tokens.countTokens() != n) {
                if (!isBlank(lines[l])) ++wrongLayout;
                continue;
            }
            if (r >= n) continue;
            for (long long j = 0; j < n; ++j) {
                const int value = tieValue(tokens.nextToken());
                if (value != 1 && value != -1) continue;
                if (j == r) continue;  // a self-tie
                fold(s, p, static_cast<int>(r), static_cast<int>(j), value);
            }
        }
    }
    const bool cutShort =
        format == korvane::MATRIX_FORMAT && static_cast<long long>(lines.size()) - 1 < n;
    s.usable = s.vertices > 0 && !cutShort && !(s.edges == 0 && wrongLayout > 0);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int format = data[0] & 1 ? korvane::MATRIX_FORMAT : korvane::SPARSE_FORMAT;
    const char* delim = data[0] & 2 ? " " : "\t";
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string firstLine = text.substr(0, text.find('\n'));
    const long long declared = std::atoll(StringTokenizer(firstLine, delim).nextToken().c_str());
    if (declared > kLargestN) return 0;
    // A matrix row is only read when it has N fields: a large N with short
    // rows reads nothing, and costs N per row in the plain reading.
    if (format == korvane::MATRIX_FORMAT && declared > 2000) return 0;

    const std::string path = fuzz::writeScratchFile("network.txt", text);
    korvane::NRMMExcessTrustModel model;
    fuzz::runQuietly([&] { model.setData(path.c_str(), format, delim); });

    const Statistics expected = readPlainly(text, format, delim);
    if (model.hasNetwork() != expected.usable) fuzz::fail("the network's usability differs");
    if (!expected.usable) return 0;
    if (model.numOfVertices != expected.vertices) fuzz::fail("N differs");
    if (model.numOfEdges != expected.edges) fuzz::fail("the number of ties differs");
    if (model.excessTrustDegrees != expected.degrees) fuzz::fail("the degrees differ");
    if (model.negDensity != expected.negDensity ||
        model.negReciprocity != expected.negReciprocity ||
        model.posReciprocity != expected.posReciprocity)
        fuzz::fail("the network counts differ");
    return 0;
}
