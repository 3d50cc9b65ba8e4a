#include "var/signed/TieSetFiller.h"

#include <algorithm>

#include "util/Tuning.h"

namespace korvane {

void TieSetFiller::start(std::function<void()> work, size_t items) {
    helper.start(work, helperAllowed && items >= tuning::kFillerHelperItems);
}

void TieSetFiller::emptySets() {
    start([this] {
        for (std::set<uint32_t>& receivers : sets) receivers.clear();
    }, sets.size() + tiesInSets);
    tiesInSets = 0;
}

void TieSetFiller::add(std::vector<uint64_t>& blockTies) {
    finish();
    ties.swap(blockTies);
    blockTies.clear();
    tiesInSets += ties.size();
    start([this] {
        // Sorted, each tie goes in at the end of its set instead of being
        // searched for in it.
        std::sort(ties.begin(), ties.end());
        for (uint64_t tie : ties) {
            std::set<uint32_t>& receivers = sets[static_cast<uint32_t>(tie >> 32)];
            receivers.insert(receivers.end(), static_cast<uint32_t>(tie));
        }
    }, ties.size());
}

}  // namespace korvane
