/*
 * Reads a network file line by line into a list of ties, then removes repeated pairs.
 * readSignedTies splits each line with splitBlank and checks the fields with parseIndex and
 * parseSign; a faulty size or a failed read throws, while a faulty tie line is only recorded in
 * skipped. Repeats are found at the end by sorting indices, so the ties returned keep their file
 * order.
 */
#include "gof/SignedTies.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace korvane {
namespace gof {

namespace {

constexpr std::size_t kLongestLine = std::size_t(1) << 20;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The blank-separated fields of a line.
void splitBlank(const std::string& line, std::vector<std::string>& fields) {
    // The caller passes the same vector for each line.
    fields.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Blanks at the end of a line leave start at its end, which must not add an empty field.
        if (i > start) fields.emplace_back(line, start, i - start);
    }
}

// A plain decimal integer without sign, at most limit (below 2^32).
bool parseIndex(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    // Leading zeros pass, a sign or a point does not. With limit 4, "12" fails at its second
    // digit.
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // value <= limit < 2^32 before each step: no overflow.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit) return false;
    }
    return true;
}

// 1 or -1 as korvane reads a sign: an integer, "+1" and "1.0" too.
bool parseSign(const std::string& text, int& sign) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older value would
    // reject a good sign.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno != 0) return false;
    if (value == 1.0)
        sign = 1;
    else if (value == -1.0)
        sign = -1;
    else
        return false;
    return true;
}

}  // namespace

SignedTies readSignedTies(const std::string& path, SkippedTieLines& skipped) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw NetworkFileError(path + ": cannot be opened (" + std::strerror(errno) + ")");
    SignedTies network;
    std::string line;
    std::vector<std::string> fields;
    std::uint64_t lineNumber = 0;
    bool haveSize = false;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (line.size() > kLongestLine)
            throw NetworkFileError(path + ": line " + std::to_string(lineNumber) +
                                   " is longer than 1 MiB: not a network file");
        splitBlank(line, fields);
        if (!haveSize) {
            std::uint64_t n = 0;
            if (fields.size() != 1 ||
                !parseIndex(fields[0], std::numeric_limits<std::uint32_t>::max(), n))
                throw NetworkFileError(path +
                                       ": line 1 must hold N, the number of vertices, as a "
                                       "plain decimal integer");
            network.numOfVertices = static_cast<std::uint32_t>(n);
            haveSize = true;
            continue;
        }
        if (fields.empty()) continue;
        std::uint64_t from = 0, to = 0;
        int sign = 0;
        // N - 1ull is the highest vertex. With N = 0 it wraps to 2^64 - 1 and bounds nothing, so
        // the test for 0 is what rejects the line.
        if (fields.size() != 3 || !parseIndex(fields[0], network.numOfVertices - 1ull, from) ||
            network.numOfVertices == 0 ||
            !parseIndex(fields[1], network.numOfVertices - 1ull, to) ||
            !parseSign(fields[2], sign) || from == to) {
            skipped.add(lineNumber);
            continue;
        }
        network.ties.push_back(
            {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), sign});
    }
    // getline ends the loop both at the end of the file and on a read error. This test comes
    // before haveSize so that a failed read is not reported as an empty file.
    if (file.bad()) throw NetworkFileError(path + ": read error (" + std::strerror(errno) + ")");
    if (!haveSize) throw NetworkFileError(path + ": empty; line 1 must hold N");

    // Repeated pairs: the first line stands. A stable sort keeps file order
    // within a pair; the line numbers of the repeats are not kept (the
    // count is what matters), so the tie's index stands in for them.
    std::vector<std::uint32_t> order(network.ties.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Tie& x = network.ties[a];
        const Tie& y = network.ties[b];
        return x.from != y.from ? x.from < y.from : x.to < y.to;
    });
    std::vector<bool> repeat(network.ties.size(), false);
    bool anyRepeat = false;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Tie& x = network.ties[order[i - 1]];
        const Tie& y = network.ties[order[i]];
        if (x.from == y.from && x.to == y.to) {
            // Pairs (2,1), (0,3), (2,1) sort to indices 1, 0, 2, and index 2 is marked. Signs are
            // not compared: a repeat with the other sign goes too.
            repeat[order[i]] = true;
            anyRepeat = true;
        }
    }
    if (anyRepeat) {
        std::vector<Tie> kept;
        kept.reserve(network.ties.size());
        for (std::size_t i = 0; i < network.ties.size(); ++i) {
            if (repeat[i]) {
                ++skipped.count;  // line unknown here: counted, not listed
                continue;
            }
            kept.push_back(network.ties[i]);
        }
        network.ties.swap(kept);
    }
    return network;
}

std::string describeSkippedLines(const SkippedTieLines& skipped) {
    std::string text;
    for (std::size_t i = 0; i < skipped.firstLines.size(); ++i) {
        text += i == 0 ? "line " : ", ";
        text += std::to_string(skipped.firstLines[i]);
    }
    const std::uint64_t rest = skipped.count - skipped.firstLines.size();
    if (rest > 0) text += (text.empty() ? "" : " and ") + std::to_string(rest) + " more";
    return text;
}

}  // namespace gof
}  // namespace korvane
