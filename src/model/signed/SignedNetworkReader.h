#ifndef KORVANE_MODEL_SIGNED_SIGNEDNETWORKREADER_H
#define KORVANE_MODEL_SIGNED_SIGNEDNETWORKREADER_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace korvane {

// One tie of a network file, 0-based; the sender and the receiver are two
// different vertices below N, and no other tie of the file has both. The
// value is a sign, 1 or -1. mutual: the reverse tie, to -> from, came earlier
// in the file with the same sign, so that this tie makes the pair mutual.
struct NetworkTie {
    int from;
    int to;
    int value;
    bool mutual;
};

// What a network file is read into: told N once the first line is read,
// then handed every tie in file order, a block at a time.
class NetworkTieSink {
public:
    virtual ~NetworkTieSink() = default;
    virtual void startNetwork(uint32_t numOfVertices) = 0;
    virtual void addTies(const NetworkTie* ties, size_t count) = 0;
};

// Reads a signed network file (format/NetworkFile.h): N on the first line,
// then one tie per line (SPARSE_FORMAT, "sender receiver value") or N rows of
// the adjacency matrix (MATRIX_FORMAT); any other layout reads N and no tie. Lines that address
// a vertex outside 0..N-1 or do not hold the expected fields, self-ties,
// values that are not signs (a matrix entry other than 0, 1 and -1) and
// later lines of an ordered pair already read are skipped and reported in a
// few lines: the first line of a pair stands.
// Progress goes to the console, problems that make the file unreadable to
// standard error or the console. Returns false, having said why, when the
// network cannot be used: a line too long, a vertex count that is not one,
// no vertex, a matrix cut short, or lines but no tie in the layout asked
// for.
bool readSignedNetwork(std::ifstream& file, const std::string& fileName, int fileFormat,
                       const char* delim, NetworkTieSink& sink);

}  // namespace korvane

#endif
