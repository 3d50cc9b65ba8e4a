#ifndef KORVANE_VAR_HELDSAMPLESTATISTICS_H
#define KORVANE_VAR_HELDSAMPLESTATISTICS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/signed/SignedDegreeStatistics.h"
#include "var/TieSink.h"

namespace korvane {

// Forms the statistics of a sample while its ties are drawn, and hands every
// tie on to the next sink (the sample's file). The ties of one dyad come one
// after the other, so a tie that reverses the one before it with the same
// sign closes a mutual pair.
class DegreeStatisticsSink : public TieSink {
public:
    DegreeStatisticsSink(uint32_t numOfVertices, TieSink& next);
    void tie(uint32_t sender, uint32_t receiver, int32_t value) override;
    // The statistics of the ties so far; the sink is spent.
    SignedDegreeStatistics take();

private:
    TieSink& next;
    SignedDegreeStatistics statistics;
    std::vector<uint8_t> receivedSigns;  // per vertex: bit 0 positive, bit 1 negative
    bool hasLast = false;
    uint32_t lastSender = 0, lastReceiver = 0;
    int32_t lastValue = 0;
};

// The statistics of the samples drawn and not yet refitted, so that a refit
// takes its sample from memory instead of reading its file back. Holds at
// most a budget of bytes: the samples beyond it are read from their files.
// Safe to use from several threads.
// Which file a path names and how long it is, to tell whether it changed.
struct FileIdentity {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    static FileIdentity of(const std::string& path);
    bool operator==(const FileIdentity& other) const;
};

class HeldSampleStatistics {
public:
    explicit HeldSampleStatistics(size_t budgetBytes) : budget(budgetBytes) {}

    // Whether a sample of N vertices still fits in the budget; if so, its
    // room is taken until it is kept or given up.
    bool reserve(uint32_t numOfVertices);
    // Keeps the statistics of the sample whose network file is at filePath
    // as written now.
    void keep(uint64_t sampleIndex, const std::string& filePath,
              SignedDegreeStatistics&& statistics);
    void giveUp(uint32_t numOfVertices);
    // Takes the sample's statistics out; false when none are held, or when
    // its network file is no longer the one written (removed, replaced or
    // changed in size since), which must then be read.
    bool take(uint64_t sampleIndex, const std::string& filePath,
              SignedDegreeStatistics& statistics);
    // Drops every sample held.
    void clear();

private:
    static size_t bytesOf(uint32_t numOfVertices);
    std::mutex mutex;
    const size_t budget;
    size_t used = 0;
    struct Held {
        SignedDegreeStatistics statistics;
        FileIdentity file;
    };
    std::map<uint64_t, Held> samples;
};

}  // namespace korvane

#endif
