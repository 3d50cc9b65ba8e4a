#ifndef KORVANE_FORMAT_ATOMICWRITE_H
#define KORVANE_FORMAT_ATOMICWRITE_H

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

// Writing a file so that a reader never sees a part of it, even after a
// crash of the machine: the text goes to a temporary name beside the final
// path, is flushed to the disk, renamed into place, and the rename is
// flushed with the directory. Header-only, so that korvane-summary writes
// its charts as the engine writes its result files without linking the
// engine.

namespace korvane {

// A test's view into the writing steps of result files, to make a step fail
// as a full disk would or to end the process at a chosen point. The hook is
// called before each step with the path it concerns (the temporary path for
// WriteTemporary and SyncTemporary, the final path for Rename and
// AfterRename, the directory for SyncDirectory, the file for Append); a step
// for which it returns false fails (an append then stops after half of its
// text, a cut write). AfterRename comes after the rename and cannot fail.
// Append is the step of util's appendToFile. Not for use outside tests.
enum class ResultFileStep {
    WriteTemporary,
    SyncTemporary,
    Rename,
    AfterRename,
    SyncDirectory,
    Append
};
typedef std::function<bool(ResultFileStep step, const std::string& path)> ResultFileHook;

// One hook for the whole program: an inline function's static is shared by
// every translation unit.
inline ResultFileHook& resultFileHookSlot() {
    static ResultFileHook hook;
    return hook;
}

inline void setResultFileHook(ResultFileHook hook) {
    resultFileHookSlot() = std::move(hook);
}

// False when a test's hook makes the step fail.
inline bool resultFileStepAllowed(ResultFileStep step, const std::string& path) {
    const ResultFileHook& hook = resultFileHookSlot();
    return !hook || hook(step, path);
}

// The problem reported for a step that a test's hook made fail.
inline constexpr const char* kInjectedFailure = "the step was made to fail by a test";

// Closes a descriptor on every way out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int opened) : fd(opened) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }
    // Closes now and tells whether the close succeeded (a network file
    // system may report a failed write only here).
    bool close() {
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

private:
    int fd;
};

// Whether TemporaryFile::write flushes the data to the disk before it
// returns. Skip leaves it to the file system: a crash of the machine after
// the rename may then leave the file empty or cut short, which only a file
// whose readers can tell (by a digest recorded elsewhere, as the prepared
// set's) may risk.
enum class DataSync { Flush, Skip };

// A file written under a temporary name in the directory of its final path
// (path + "." + marker + "." + process id, the marker "tmp" unless given) and
// renamed into place once it is complete on disk. The temporary file is
// created afresh, with the permissions given less the umask (those of an
// std::ofstream unless given): whatever a process of the same id left at
// its name is removed first, so that no file or link found there is written
// through. It is removed unless it was renamed or kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& finalPath, const std::string& marker = "tmp",
                           mode_t permissions = 0666)
        : path(finalPath),
          temporary(finalPath + "." + marker + "." + std::to_string(::getpid())),
          mode(permissions),
          created(false),
          committed(false),
          kept(false) {}
    ~TemporaryFile() { discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the temporary file, fills it through the writer, and flushes
    // it to the disk (unless sync is Skip). False when any of it fails.
    bool write(const std::function<void(std::ofstream&)>& writer, DataSync sync = DataSync::Flush);
    // Renames the written temporary file over the final path.
    bool commit();
    // Removes the temporary file now, unless it was renamed or kept.
    void discard() {
        if (created && !committed && !kept) ::unlink(temporary.c_str());
        created = false;
    }
    // Leaves the written temporary file in place when this object ends.
    void keep() { kept = true; }

    // Whether write created the temporary file (its failure then came in
    // writing, not in creating it).
    bool wasCreated() const { return created; }
    const std::string& finalPath() const { return path; }
    const std::string& temporaryPath() const { return temporary; }
    // Why the last write or commit failed ("" when none did).
    const std::string& problem() const { return lastProblem; }

private:
    std::string path;
    std::string temporary;
    std::string lastProblem;
    mode_t mode;
    bool created;
    bool committed;
    bool kept;
};

inline bool TemporaryFile::write(const std::function<void(std::ofstream&)>& writer, DataSync sync) {
    lastProblem.clear();
    ::unlink(temporary.c_str());
    errno = 0;
    FileDescriptor fresh(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fresh.get() < 0) {
        lastProblem = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    created = true;
    fresh.close();
    // Opened as it is, empty: truncating it again would make some file
    // systems start writing it out at its close (ext4's heuristic for files
    // replaced through a truncation), which a file that need not be on the
    // disk yet would wait for.
    errno = 0;
    std::ofstream stream(temporary.c_str(), std::ios::out | std::ios::in);
    if (!stream.is_open()) {
        lastProblem = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    if (!resultFileStepAllowed(ResultFileStep::WriteTemporary, temporary)) {
        lastProblem = kInjectedFailure;
        return false;
    }
    errno = 0;
    writer(stream);
    stream.flush();
    const int flushError = errno;
    stream.close();
    if (stream.fail()) {
        lastProblem = std::strerror(flushError != 0 ? flushError : (errno != 0 ? errno : EIO));
        return false;
    }
    if (sync == DataSync::Skip) return true;
    // The rename may reach the disk before the data: flush the data first,
    // so that a crash of the machine cannot leave a renamed empty file.
    FileDescriptor synced(::open(temporary.c_str(), O_WRONLY | O_CLOEXEC));
    if (synced.get() < 0) {
        lastProblem = std::strerror(errno);
        return false;
    }
    if (!resultFileStepAllowed(ResultFileStep::SyncTemporary, temporary)) {
        lastProblem = kInjectedFailure;
        return false;
    }
    if (::fsync(synced.get()) != 0 || !synced.close()) {
        lastProblem = std::strerror(errno);
        return false;
    }
    return true;
}

inline bool TemporaryFile::commit() {
    lastProblem.clear();
    if (!resultFileStepAllowed(ResultFileStep::Rename, path)) {
        lastProblem = kInjectedFailure;
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        lastProblem = std::strerror(errno);
        return false;
    }
    committed = true;
    resultFileStepAllowed(ResultFileStep::AfterRename, path);
    return true;
}

// Flushes a directory's entries (the renames made in it) to the disk.
// File systems that cannot do so count as done. False otherwise on failure;
// problem, when given, then tells why.
inline bool syncDirectory(const std::string& directory, std::string* problem = nullptr) {
    const auto fail = [problem](const std::string& why) {
        if (problem != nullptr) *problem = why;
        return false;
    };
    if (!resultFileStepAllowed(ResultFileStep::SyncDirectory, directory))
        return fail(kInjectedFailure);
    FileDescriptor descriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory that may be written but not read cannot be opened to be
    // flushed; its renames are then left to the file system.
    if (descriptor.get() < 0) {
        if (errno == EACCES) return true;
        return fail(std::strerror(errno));
    }
    if (::fsync(descriptor.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(std::strerror(errno));
    return true;
}

// The directory part of a path ("." when the path has no slash).
inline std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Replaces the file's content so that a reader never sees a partial file:
// the writer fills a temporary file, which is flushed to the disk and then
// renamed over the file, and the rename is flushed with the directory.
// Returns false when the temporary file cannot be created or written, or
// the rename fails (the old file then stays), or the directory cannot be
// flushed (the new file then stands, but a crash may undo it).
inline bool replaceFile(const std::string& path,
                        const std::function<void(std::ofstream&)>& writer) {
    TemporaryFile file(path);
    return file.write(writer) && file.commit() && syncDirectory(directoryOf(path));
}

}  // namespace korvane

#endif
