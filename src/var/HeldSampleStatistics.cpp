/*
 * Gathers a drawn sample's signed-degree statistics while its ties stream past, then parks them in
 * memory until a refit collects them. The sink forwards each tie before counting it, and its
 * result is moved out once at the end. The store works by reservation: room is claimed before
 * drawing, then either turned into a held entry or handed back. Collecting an entry compares the
 * network file's present identity with the one recorded at keeping. One mutex guards both the map
 * and the byte count.
 */
#include "var/HeldSampleStatistics.h"

#include <sys/stat.h>

#include <utility>

namespace korvane {

DegreeStatisticsSink::DegreeStatisticsSink(uint32_t numOfVertices, TieSink& nextSink)
    : next(nextSink), receivedSigns(numOfVertices, 0) {
    statistics.numOfVertices = numOfVertices;
    statistics.excessTrustDegrees.assign(numOfVertices, 0.0);
}

// Only the immediately preceding tie is remembered, so the dyad order matters. For example, 3 to 5
// with -1 followed by 5 to 3 with -1 gives negDensity 2 and negReciprocity 1.
void DegreeStatisticsSink::tie(uint32_t sender, uint32_t receiver, int32_t value) {
    next.tie(sender, receiver, value);
    const bool mutual =
        hasLast && lastSender == receiver && lastReceiver == sender && lastValue == value;
    statistics.excessTrustDegrees[receiver] += static_cast<double>(value);
    if (value < 0) {
        statistics.negDensity += 1;
        if (mutual) statistics.negReciprocity += 1;
    } else if (mutual) {
        statistics.posReciprocity += 1;
    }
    uint8_t& signs = receivedSigns[receiver];
    const uint8_t before = signs;
    signs = static_cast<uint8_t>(signs | (value > 0 ? 1 : 2));
    // Counts a receiver once, on the tie that completes both bits: +1 then -1 takes signs from 1
    // to 3, and later ties leave it at 3.
    if (signs != before && signs == 3) ++statistics.bothSignReceivers;
    ++statistics.numOfEdges;
    hasLast = true;
    lastSender = sender;
    lastReceiver = receiver;
    lastValue = value;
}

SignedDegreeStatistics DegreeStatisticsSink::take() {
    // Swapping with an empty vector releases the buffer at once, which clear() would not
    // guarantee.
    std::vector<uint8_t>().swap(receivedSigns);
    return std::move(statistics);
}

FileIdentity FileIdentity::of(const std::string& path) {
    FileIdentity identity;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return identity;
    identity.exists = true;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    identity.size = static_cast<uint64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
}

// Reserving and releasing both use this formula, so the same vertex count must be passed to each
// for the balance to return to zero.
size_t HeldSampleStatistics::bytesOf(uint32_t numOfVertices) {
    return static_cast<size_t>(numOfVertices) * SignedDegreeStatistics::kBytesPerVertex + 256;
}

bool HeldSampleStatistics::reserve(uint32_t numOfVertices) {
    std::lock_guard<std::mutex> lock(mutex);
    const size_t bytes = bytesOf(numOfVertices);
    if (used + bytes > budget) return false;
    used += bytes;
    return true;
}

void HeldSampleStatistics::keep(uint64_t sampleIndex, const std::string& filePath,
                                SignedDegreeStatistics&& statistics) {
    // The file must be fully written and closed by now, since a later write would alter its
    // identity. The lookup runs before locking, so disk access does not hold up other threads.
    Held held{std::move(statistics), FileIdentity::of(filePath)};
    std::lock_guard<std::mutex> lock(mutex);
    // A sample drawn again replaces the one before it, whose room is freed.
    const auto found = samples.find(sampleIndex);
    if (found != samples.end()) {
        used -= bytesOf(found->second.statistics.numOfVertices);
        samples.erase(found);
    }
    // Nothing is added to used here, because reserve already charged this sample.
    samples.emplace(sampleIndex, std::move(held));
}

void HeldSampleStatistics::giveUp(uint32_t numOfVertices) {
    std::lock_guard<std::mutex> lock(mutex);
    used -= bytesOf(numOfVertices);
}

bool HeldSampleStatistics::take(uint64_t sampleIndex, const std::string& filePath,
                                SignedDegreeStatistics& statistics) {
    const FileIdentity now = FileIdentity::of(filePath);
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = samples.find(sampleIndex);
    if (found == samples.end()) return false;
    const bool unchanged = found->second.file == now;
    // The entry is spent and its room freed even on a mismatch; the caller's statistics then stay
    // untouched.
    used -= bytesOf(found->second.statistics.numOfVertices);
    if (unchanged) statistics = std::move(found->second.statistics);
    samples.erase(found);
    return unchanged;
}

void HeldSampleStatistics::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    samples.clear();
    // This also forgets reservations still pending, so no drawing may be between reserve and its
    // keep or giveUp.
    used = 0;
}

}  // namespace korvane
