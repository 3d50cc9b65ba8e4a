#ifndef KORVANE_GOF_SIGNEDTIES_H
#define KORVANE_GOF_SIGNEDTIES_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A signed directed network read from a korvane network file (sparse
// format: N on line 1, then "sender receiver sign" lines) for the
// goodness-of-fit statistics, which need nothing but its ties.

namespace korvane {
namespace gof {

// A network file that cannot be used: the message names the file and,
// where there is one, the line.
class NetworkFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Tie {
    std::uint32_t from;
    std::uint32_t to;
    int sign;  // +1 or -1
};

struct SignedTies {
    std::uint32_t numOfVertices = 0;
    std::vector<Tie> ties;
};

// Lines that named no usable tie and were left out, as korvane's own
// reader leaves them out: a sign other than 1 or -1, a self-tie, a vertex
// outside 0..N-1, a (sender, receiver) pair already read, a line that is
// not three numbers. The first few line numbers are kept for the message.
struct SkippedTieLines {
    std::uint64_t count = 0;
    std::vector<std::uint64_t> firstLines;  // at most kKeptLines
    static constexpr std::size_t kKeptLines = 5;
    void add(std::uint64_t lineNumber) {
        ++count;
        if (firstLines.size() < kKeptLines) firstLines.push_back(lineNumber);
    }
};

// Reads path. Fields are separated by runs of tabs or spaces; a carriage
// return before a line end is ignored; empty lines are skipped silently.
// Throws NetworkFileError when the file cannot be read, line 1 is not a
// plain decimal N of at most 2^32 - 1, or a line is longer than 1 MiB.
// Lines that name no usable tie are counted in skipped (the first line
// of a repeated pair stands). Memory and time are linear in the ties.
SignedTies readSignedTies(const std::string& path, SkippedTieLines& skipped);

// "lines 3, 7, 9 and 2 more" for the message about skipped lines.
std::string describeSkippedLines(const SkippedTieLines& skipped);

}  // namespace gof
}  // namespace korvane

#endif
