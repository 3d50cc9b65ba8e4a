// Loading of a signed network file into the excess-trust model's sufficient
// statistics. The ties are folded in while reading and never kept.
#include "model/signed/MMExcessTrustModel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <new>
#include <vector>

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
        std::cout << "Skipped " << total << " " << what << " (line";
        if (firstLines.size() > 1) std::cout << "s";
        for (size_t i = 0; i < firstLines.size(); ++i)
            std::cout << (i == 0 ? " " : ", ") << firstLines[i];
        if (total > firstLines.size()) std::cout << ", ...";
        std::cout << ")" << std::endl;
    }

private:
    static constexpr size_t kShown = 5;
    std::vector<size_t> firstLines;
    size_t total = 0;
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
        std::cout << "The number of vertices must be between 0 and " << INT_MAX << ", found "
                  << field << std::endl;
        return false;
    }
    count = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

void MMExcessTrustModel::setData(const char* dataFile, int fileFormat, const char* delim) {
    std::cout << "The network data file is " << dataFile << std::endl;
    networkLoaded = false;
    std::ifstream file(dataFile);
    if (!file.is_open()) {
        std::cout << "Unable to open file " << dataFile << std::endl;
        return;
    }
    try {
        networkLoaded = loadNetwork(file, dataFile, fileFormat, delim);
    } catch (const std::bad_alloc&) {
        std::cout << "Not enough memory to load a network of " << numOfVertices
                  << " vertices from " << dataFile << std::endl;
        networkLoaded = false;
    }
}

bool MMExcessTrustModel::loadNetwork(std::ifstream& file, const std::string& fileName,
                                     int fileFormat, const char* delim) {
    std::string line;
    std::getline(file, line);
    uint32_t N = 0;
    if (!readVertexCount(line, delim, N)) return false;
    numOfVertices = N;
    std::cout << "The number of vertices is " << numOfVertices << std::endl;

    excessTrustDegrees.assign(N, 0.0);
    negDensity = negReciprocity = posReciprocity = 0;
    VectorOfNodeSet negFollowers(N);
    VectorOfNodeSet posFollowers(N);
    numOfEdges = 0;
    const long long n = N;
    SkippedLines outOfRange;
    size_t lineNumber = 1;

    if (fileFormat == SPARSE_FORMAT) {
        std::cout << "SPARSE_FORMAT" << std::endl;
        while (std::getline(file, line)) {
            ++lineNumber;
            StringTokenizer tokens(line, delim);
            if (tokens.countTokens() != 3) continue;
            const int i = tokens.nextIntToken();
            const int j = tokens.nextIntToken();
            if (i == j) continue;
            // A tie outside the N vertices would address statistics that do
            // not exist: it is skipped and reported.
            if (i < 0 || i >= n || j < 0 || j >= n) {
                outOfRange.add(lineNumber);
                continue;
            }
            const int value = tokens.nextIntToken();
            ++numOfEdges;
            computeNetworkStatistics(i, j, value, negFollowers, posFollowers);
        }
        outOfRange.report("ties with a vertex number outside 0..N-1");
    } else if (fileFormat == MATRIX_FORMAT) {
        std::cout << "MATRIX_FORMAT" << std::endl;
        long long r = 0;
        while (std::getline(file, line)) {
            ++lineNumber;
            StringTokenizer tokens(line, delim);
            if (tokens.countTokens() == static_cast<int>(N)) {
                if (r >= n) {
                    outOfRange.add(lineNumber);
                } else {
                    for (uint32_t j = 0; j < N; ++j) {
                        const int value = tokens.nextIntToken();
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
    std::cout << "The number of edges is " << numOfEdges << std::endl;
    if (N == 0) {
        std::cout << "The network file " << fileName << " holds no vertex" << std::endl;
        return false;
    }
    return true;
}

void MMExcessTrustModel::computeNetworkStatistics(int i, int j, int value,
                                                  VectorOfNodeSet& negFollowers,
                                                  VectorOfNodeSet& posFollowers) {
    excessTrustDegrees[j] += static_cast<double>(value);
    const uint32_t from = static_cast<uint32_t>(i);
    const uint32_t to = static_cast<uint32_t>(j);
    if (value == -1) {
        negDensity += 1;
        // j is pending in i's set when j sent i an unmatched negative tie.
        if (negFollowers[from].erase(to) > 0)
            negReciprocity += 1;
        else
            negFollowers[to].insert(from);
    } else if (value == 1) {
        if (posFollowers[from].erase(to) > 0)
            posReciprocity += 1;
        else
            posFollowers[to].insert(from);
    }
}

}  // namespace korvane
