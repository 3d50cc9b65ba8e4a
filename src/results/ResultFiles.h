#ifndef KORVANE_RESULTS_RESULTFILES_H
#define KORVANE_RESULTS_RESULTFILES_H

#include <string>

namespace korvane {

// Safe sharing of result files among several processes: appends that never
// interleave, the lock of a directory's merges, and the clean-up of
// temporary files left by dead writers. The atomic replacement of a file is
// format/AtomicWrite.h, whose test hook covers the appends too
// (ResultFileStep::Append).

// Appends text to the file (created when absent) with a single write on a
// descriptor opened for appending, so lines of concurrent writers never
// interleave. Appenders of one file take turns through a lock on it: a text
// that cannot be written whole (a full disk) is cut back off, so the file
// keeps its length from before, and a file left without a final newline (by
// a writer killed while appending) gets one before the text. Returns false
// when the text could not be written whole; problem, when given, then tells
// why. headerWhenEmpty (a table's header line) goes before the text when the
// file is empty, so a table has its header once, first, however many
// processes append to it.
bool appendToFile(const std::string& path, const std::string& text, std::string* problem = nullptr,
                  const std::string& headerWhenEmpty = std::string());

// The file, inside a directory, that processes merging their results into
// that directory lock. It is created when absent and never removed: a
// process that removed it could not know that no other one waits on it.
std::string lockFileOf(const std::string& directory);

// An exclusive advisory lock on the directory's lock file, held from
// construction to destruction. Processes that merge their results into the
// same directory take it around their read-compare-write.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool isLocked() const { return locked; }
    // Why the lock could not be taken ("" when it was).
    const std::string& problem() const { return lockProblem; }

private:
    int descriptor;
    bool locked;
    std::string lockProblem;
};

// The process id in a best file's temporary name (bestModel_*.txt.tmp.PID,
// bestICL_*.txt.tmp.PID or bestICL_*.txt.pending.PID), or 0 for any other name.
int temporaryOwner(const std::string& name);

// Whether the process of that id has ended (as far as this machine can tell).
bool processHasEnded(int pid);

// Removes the temporary files of best files (the names above, regular files
// only) in the directory whose process no longer exists on this machine. Meant to be called under
// the directory's lock, which every writer of such files holds while they exist. Returns the number
// of files removed.
int removeStaleTemporaryFiles(const std::string& directory);

}  // namespace korvane

#endif
