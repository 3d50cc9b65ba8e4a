#ifndef KORVANE_UTIL_RESULTFILES_H
#define KORVANE_UTIL_RESULTFILES_H

#include <fstream>
#include <functional>
#include <string>

// Safe writing of result files that several processes share.

// Appends text to the file (created when absent) with a single write on a
// descriptor opened for appending, so lines of concurrent writers never
// interleave. Returns false when the text could not be written whole.
bool appendToFile(const std::string& path, const std::string& text);

// Replaces the file's content so that a reader never sees a partial file:
// the writer fills a stream on a temporary name in the same directory, which
// is then renamed over the file. Returns false, leaving the old file, when the
// temporary file cannot be created or written, or the rename fails.
bool replaceFile(const std::string& path, const std::function<void(std::ofstream&)>& writer);

// The directory part of a path ("." when the path has no slash).
std::string directoryOf(const std::string& path);

// An exclusive advisory lock on a directory, held from construction to
// destruction. Processes that merge their results into the same directory
// take it around their read-compare-write.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool isLocked() const { return locked; }

private:
    int descriptor;
    bool locked;
};

#endif
