#include "model/signed/SignedDegreeStatistics.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

#include "model/signed/SignedNetworkReader.h"
#include "run/Console.h"

namespace korvane {

namespace {

// Folds the ties of a network file into the statistics as they are read
// (the reader tells which ties make their pair mutual).
class StatisticsSink : public NetworkTieSink {
public:
    StatisticsSink(SignedDegreeStatistics& into, NetworkFileLoad& reading)
        : statistics(into), progress(reading) {}

    void startNetwork(uint32_t numOfVertices) override {
        progress.started = true;
        // Set first: a network too large to hold is reported with its size.
        statistics.numOfVertices = numOfVertices;
        statistics.excessTrustDegrees.assign(numOfVertices, 0.0);
        statistics.negDensity = statistics.negReciprocity = statistics.posReciprocity = 0;
        statistics.bothSignReceivers = 0;
        statistics.numOfEdges = 0;
        receivedSigns.assign(numOfVertices, 0);
    }

    void addTies(const NetworkTie* ties, size_t count) override {
        // The ties are folded in file order, the degree of each fetched from
        // memory a few ties ahead, while the ties before it are done.
        for (size_t t = 0; t < count && t < kAhead; ++t) prefetch(ties[t]);
        for (size_t t = 0; t < count; ++t) {
            if (t + kAhead < count) prefetch(ties[t + kAhead]);
            addTie(ties[t]);
        }
        statistics.numOfEdges += static_cast<uint32_t>(count);
    }

private:
    static constexpr size_t kAhead = 16;
    static constexpr uint8_t kPositiveReceived = 1, kNegativeReceived = 2;

    // Folds a tie received by its receiver into the statistics: its value
    // into the receiver's sum, and, when mutual (its reverse tie, of the
    // same sign, was read before it), one more mutual pair of its sign.
    void addTie(const NetworkTie& tie) {
        statistics.excessTrustDegrees[tie.to] += static_cast<double>(tie.value);
        if (tie.value == -1) {
            statistics.negDensity += 1;
            if (tie.mutual) statistics.negReciprocity += 1;
        } else if (tie.value == 1) {
            if (tie.mutual) statistics.posReciprocity += 1;
        }
        noteReceivedSign(tie);
    }

    // Counts the receiver once, when it has received both signs.
    void noteReceivedSign(const NetworkTie& tie) {
        uint8_t& signs = receivedSigns[static_cast<uint32_t>(tie.to)];
        const uint8_t before = signs;
        signs =
            static_cast<uint8_t>(signs | (tie.value > 0 ? kPositiveReceived : kNegativeReceived));
        if (signs != before && signs == (kPositiveReceived | kNegativeReceived))
            ++statistics.bothSignReceivers;
    }

    void prefetch(const NetworkTie& tie) const {
        __builtin_prefetch(&statistics.excessTrustDegrees[static_cast<uint32_t>(tie.to)]);
    }

    SignedDegreeStatistics& statistics;
    NetworkFileLoad& progress;
    // Per vertex, the signs it has received so far (one byte, dropped with
    // the sink).
    std::vector<uint8_t> receivedSigns;
};

}  // namespace

NetworkFileLoad readSignedDegreeStatistics(const char* dataFile, int fileFormat, const char* delim,
                                           SignedDegreeStatistics& statistics) {
    NetworkFileLoad reading;
    console() << "The network data file is " << dataFile << std::endl;
    std::ifstream file(dataFile, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        const int error = errno;
        console() << "Unable to open file " << dataFile << std::endl;
        std::cerr << "The network file " << dataFile
                  << " cannot be opened: " << std::strerror(error) << std::endl;
        return reading;
    }
    // A directory opens as a stream but reads nothing.
    struct stat info;
    if (::stat(dataFile, &info) == 0 && S_ISDIR(info.st_mode)) {
        ProblemLine() << "The network file " << dataFile
                      << " is a directory: Data_File must name the network file";
        return reading;
    }
    try {
        StatisticsSink sink(statistics, reading);
        reading.loaded = readSignedNetwork(file, dataFile, fileFormat, delim, sink);
    } catch (const std::bad_alloc&) {
        ProblemLine() << "Not enough memory to load a network of " << statistics.numOfVertices
                      << " vertices from " << dataFile;
        reading.loaded = false;
    }
    return reading;
}

SignedDegreeStatistics statisticsOfTies(uint32_t numOfVertices, const NetworkTie* ties,
                                        size_t count) {
    SignedDegreeStatistics statistics;
    NetworkFileLoad reading;
    StatisticsSink sink(statistics, reading);
    sink.startNetwork(numOfVertices);
    sink.addTies(ties, count);
    return statistics;
}

}  // namespace korvane
