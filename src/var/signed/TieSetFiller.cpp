#include "var/signed/TieSetFiller.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace korvane {

TieSetFiller::~TieSetFiller() {
    if (helper.joinable()) helper.join();
}

void TieSetFiller::finish() {
    if (helper.joinable()) helper.join();
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

void TieSetFiller::start(std::function<void()> work, size_t items) {
    finish();
    if (helperAllowed && items >= kHelperItems) {
        try {
            helper = std::thread([this, work] {
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the work is done here.
        }
    }
    work();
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
