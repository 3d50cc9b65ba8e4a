/*
 * Keeps one lost path per sample, with a mutex guarding both access paths.
 */
#include "var/LostSampleFiles.h"

namespace korvane {

void LostSampleFiles::record(uint64_t sample, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    // emplace leaves an existing entry alone, so the first path stays.
    firstLost.emplace(sample, path);
}

std::string LostSampleFiles::lostFile(uint64_t sample) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = firstLost.find(sample);
    return found == firstLost.end() ? std::string() : found->second;
}

}  // namespace korvane
