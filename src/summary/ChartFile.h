#ifndef KORVANE_SUMMARY_CHARTFILE_H
#define KORVANE_SUMMARY_CHARTFILE_H

#include <fstream>
#include <string>

#include "format/AtomicWrite.h"
#include "summary/TextFields.h"

namespace korvane {

// Writes a chart whole or not at all, as the estimation modes write their
// result files: an existing chart is never left half replaced. Throws
// InputError when it cannot be written.
inline void writeChartFile(const std::string& path, const std::string& svg) {
    if (!replaceFile(path, [&svg](std::ofstream& file) { file << svg; }))
        throw InputError(path + ": cannot be written");
}

}  // namespace korvane

#endif
