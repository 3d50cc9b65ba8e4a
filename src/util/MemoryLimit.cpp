/*
 * Finds the smallest of several memory bounds and formats byte counts as text. usableMemory starts
 * from an unknown limit of 0 and passes it through each source in turn; lowerTo keeps the smaller
 * value together with its source, so a source that can't be read changes nothing.
 */
#include "util/MemoryLimit.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace korvane {

namespace {

void lowerTo(MemoryLimit& limit, double bytes, const std::string& source) {
    // Values of zero or less are ignored, so text that atof can't parse sets no limit; on a tie
    // the earlier source stays.
    if (bytes > 0 && (limit.bytes <= 0 || bytes < limit.bytes)) {
        limit.bytes = bytes;
        limit.source = source;
    }
}

void lowerToResourceLimit(MemoryLimit& limit, int resource, const std::string& source) {
    struct rlimit bound;
    if (::getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY)
        lowerTo(limit, static_cast<double>(bound.rlim_cur), source);
}

// The unified control-group hierarchy: the process's group is the line
// "0::/path" of /proc/self/cgroup; every group on the way up may set a
// memory.max ("max" when it sets none).
void lowerToControlGroups(MemoryLimit& limit) {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::string path;
    while (std::getline(groups, line))
        if (line.compare(0, 3, "0::") == 0) path = line.substr(3);
    if (path.empty()) return;
    while (true) {
        // The root's path is dropped here to avoid a double slash before memory.max.
        std::ifstream maximum("/sys/fs/cgroup" + (path == "/" ? std::string() : path) +
                              "/memory.max");
        std::string value;
        if (maximum >> value && value != "max")
            lowerTo(limit, std::atof(value.c_str()), "the memory.max of the control group " + path);
        if (path == "/" || path.empty()) break;
        const std::string::size_type slash = path.find_last_of('/');
        // "/a/b" becomes "/a", then "/", which is read as well before the loop ends.
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

}  // namespace

MemoryLimit usableMemory() {
    MemoryLimit limit;
    struct sysinfo system;
    // Both totals count units of mem_unit bytes, hence the product.
    if (::sysinfo(&system) == 0)
        lowerTo(limit,
                (static_cast<double>(system.totalram) + static_cast<double>(system.totalswap)) *
                    system.mem_unit,
                "physical memory and swap");
    lowerToResourceLimit(limit, RLIMIT_AS, "the address-space limit (ulimit -v)");
    lowerToResourceLimit(limit, RLIMIT_DATA, "the data-size limit (ulimit -d)");
    lowerToControlGroups(limit);
    return limit;
}

std::string describeBytes(double bytes) {
    std::ostringstream text;
    if (bytes < 1024) {
        text << static_cast<long long>(bytes) << " bytes";
        return text.str();
    }
    const char* units[] = {"KB", "MB", "GB", "TB"};
    int unit = 0;
    bytes /= 1024;
    while (unit < 3 && bytes >= 1024) {
        bytes /= 1024;
        ++unit;
    }
    // 3355443 bytes were divided twice to 3.2 and print as "3.2 MB"; 150000 TB takes two digits
    // and prints as "1.5e+05 TB".
    text.precision(bytes < 1e5 ? 3 : 2);
    text << bytes << " " << units[unit];
    return text.str();
}

}  // namespace korvane
