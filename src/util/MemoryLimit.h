#ifndef KORVANE_UTIL_MEMORYLIMIT_H
#define KORVANE_UTIL_MEMORYLIMIT_H

#include <string>

namespace korvane {

// The memory this process can have at most: physical memory and swap,
// lowered by the limits put on the process (its address-space and data
// limits, ulimit -v and -d, and the memory.max of its control group and of
// the groups above it, which batch schedulers set).
struct MemoryLimit {
    double bytes = 0;    // 0 when nothing could be read
    std::string source;  // what sets it, for messages: "physical memory and swap", ...
};

MemoryLimit usableMemory();

// A byte count for people: "512 bytes", "3.2 MB", "1.5e+05 TB".
std::string describeBytes(double bytes);

}  // namespace korvane

#endif
