#ifndef KORVANE_SUMMARY_CHARTFILE_H
#define KORVANE_SUMMARY_CHARTFILE_H

#include <fstream>
#include <string>

#include "format/AtomicWrite.h"
#include "summary/TextFields.h"

namespace korvane {

// Writes a chart whole or not at all, as the estimation modes write their
// result files: an existing chart is never left half replaced. Throws
// InputError, with the reason, when it cannot be written.
inline void writeChartFile(const std::string& path, const std::string& svg) {
    TemporaryFile file(path);
    std::string problem;
    if (!file.write([&svg](std::ofstream& out) { out << svg; }) || !file.commit())
        problem = file.problem();
    else if (syncDirectory(directoryOf(path), &problem))
        return;
    throw InputError(path + ": cannot be written (" + problem + ")");
}

}  // namespace korvane

#endif
