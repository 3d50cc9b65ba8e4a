#ifndef KORVANE_VAR_LOSTSAMPLEFILES_H
#define KORVANE_VAR_LOSTSAMPLEFILES_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace korvane {

// The samples of a bootstrap whose files could not be written completely (a
// full disk, a file-size limit), each with the first such file. The thread
// that writes the files records a loss before it announces the sample as
// written, and a refit asks before it loads its sample: a cut file must not
// be refitted as if it were the sample.
class LostSampleFiles {
public:
    void record(uint64_t sample, const std::string& path);
    // The first file of the sample that was lost; empty when none was.
    std::string lostFile(uint64_t sample) const;

private:
    mutable std::mutex mutex;
    std::map<uint64_t, std::string> firstLost;
};

}  // namespace korvane

#endif
