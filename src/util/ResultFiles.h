#ifndef KORVANE_UTIL_RESULTFILES_H
#define KORVANE_UTIL_RESULTFILES_H

#include <fstream>
#include <functional>
#include <string>

// Safe writing of result files that several processes share.

// Appends text to the file (created when absent) with a single write on a
// descriptor opened for appending, so lines of concurrent writers never
// interleave. Appenders of one file take turns through a lock on it: a text
// that cannot be written whole (a full disk) is cut back off, so the file
// keeps its length from before, and a file left without a final newline (by
// a writer killed while appending) gets one before the text. Returns false
// when the text could not be written whole; problem, when given, then tells
// why.
bool appendToFile(const std::string &path, const std::string &text, std::string *problem = nullptr);

// A file written under a temporary name in the directory of its final path
// (path + "." + marker + "." + process id, the marker "tmp" unless given) and
// renamed into place once it is complete on disk. The temporary file is
// removed unless it was renamed or kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &path, const std::string &marker = "tmp");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Creates the temporary file, fills it through the writer, and flushes
    // it to the disk. False when any of it fails.
    bool write(const std::function<void(std::ofstream &)> &writer);
    // Renames the written temporary file over the final path.
    bool commit();
    // Removes the temporary file now, unless it was renamed or kept.
    void discard();
    // Leaves the written temporary file in place when this object ends.
    void keep() { kept = true; }

    const std::string &finalPath() const { return path; }
    const std::string &temporaryPath() const { return temporary; }
    // Why the last write or commit failed ("" when none did).
    const std::string &problem() const { return lastProblem; }

private:
    std::string path;
    std::string temporary;
    std::string lastProblem;
    bool created;
    bool committed;
    bool kept;
};

// Flushes a directory's entries (the renames made in it) to the disk.
// File systems that cannot do so count as done. False otherwise on failure;
// problem, when given, then tells why.
bool syncDirectory(const std::string &directory, std::string *problem = nullptr);

// Replaces the file's content so that a reader never sees a partial file:
// the writer fills a temporary file, which is flushed to the disk and then
// renamed over the file. Returns false, leaving the old file, when the
// temporary file cannot be created or written, or the rename fails.
bool replaceFile(const std::string &path, const std::function<void(std::ofstream &)> &writer);

// The directory part of a path ("." when the path has no slash).
std::string directoryOf(const std::string &path);

// The file, inside a directory, that processes merging their results into
// that directory lock. It is created when absent and never removed: a
// process that removed it could not know that no other one waits on it.
std::string lockFileOf(const std::string &directory);

// An exclusive advisory lock on the directory's lock file, held from
// construction to destruction. Processes that merge their results into the
// same directory take it around their read-compare-write.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string &directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;
    bool isLocked() const { return locked; }
    // Why the lock could not be taken ("" when it was).
    const std::string &problem() const { return lockProblem; }

private:
    int descriptor;
    bool locked;
    std::string lockProblem;
};

// The process id in a best file's temporary name (bestModel_*.txt.tmp.PID,
// bestICL_*.txt.tmp.PID or bestICL_*.txt.pending.PID), or 0 for any other name.
int temporaryOwner(const std::string &name);

// Whether the process of that id has ended (as far as this machine can tell).
bool processHasEnded(int pid);

// Removes the temporary files of best files (the names above, regular files
// only) in the directory whose process no longer exists on this machine. Meant to be called under the directory's
// lock, which every writer of such files holds while they exist. Returns the
// number of files removed.
int removeStaleTemporaryFiles(const std::string &directory);

// A test's view into the writing steps above, to make a step fail as a full
// disk would or to end the process at a chosen point. The hook is called
// before each step with the path it concerns (the temporary path for
// WriteTemporary and SyncTemporary, the final path for Rename and
// AfterRename, the directory for SyncDirectory, the file for Append); a step
// for which it returns false fails (an append then stops after half of its
// text, a cut write). AfterRename comes after the rename and cannot fail.
// Not for use outside tests.
enum class ResultFileStep {
    WriteTemporary,
    SyncTemporary,
    Rename,
    AfterRename,
    SyncDirectory,
    Append
};
typedef std::function<bool(ResultFileStep step, const std::string &path)> ResultFileHook;
void setResultFileHook(ResultFileHook hook);

#endif
