#include "util/ResultFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ResultFileHook &hookSlot() {
    static ResultFileHook hook;
    return hook;
}

bool stepAllowed(ResultFileStep step, const std::string &path) {
    const ResultFileHook &hook = hookSlot();
    return !hook || hook(step, path);
}

void setProblem(std::string *problem, const std::string &text) {
    if (problem != nullptr) *problem = text;
}

const char *const kInjectedFailure = "the step was made to fail by a test";

// Closes a descriptor on every way out of a function.
class Descriptor {
public:
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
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

bool lockExclusively(int descriptor) {
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool endsWithoutNewline(int descriptor, off_t size) {
    if (size <= 0) return false;
    char last = '\n';
    return ::pread(descriptor, &last, 1, size - 1) == 1 && last != '\n';
}

bool isAllDigits(const std::string &text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

int temporaryOwner(const std::string &name) {
    struct Pattern {
        const char *prefix;
        const char *marker;
    };
    static const Pattern patterns[] = {
        {"bestModel_", ".txt.tmp."}, {"bestICL_", ".txt.tmp."}, {"bestICL_", ".txt.pending."}};
    for (const Pattern &pattern : patterns) {
        if (name.compare(0, std::strlen(pattern.prefix), pattern.prefix) != 0) continue;
        const size_t at = name.rfind(pattern.marker);
        if (at == std::string::npos) continue;
        const std::string digits = name.substr(at + std::strlen(pattern.marker));
        if (!isAllDigits(digits)) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        return pid > 0 && pid <= INT_MAX ? static_cast<int>(pid) : 0;
    }
    return 0;
}

bool processHasEnded(int pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

void setResultFileHook(ResultFileHook hook) { hookSlot() = std::move(hook); }

bool appendToFile(const std::string &path, const std::string &text, std::string *problem) {
    // Read access only serves to look at the last byte; a file that may be
    // written but not read still takes the line.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        setProblem(problem, std::strerror(errno));
        return false;
    }
    Descriptor descriptor(fd);
    // Appenders take turns, so that no other line lands between this one's
    // write and the cut-back of a partial write. Without file locks (some
    // network file systems) the text is appended all the same.
    lockExclusively(fd);
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    // A writer killed in its write left a line without its end: this text
    // starts on a line of its own.
    const std::string whole = sized && endsWithoutNewline(fd, before.st_size) ? "\n" + text : text;
    size_t toWrite = whole.size();
    const bool allowed = stepAllowed(ResultFileStep::Append, path);
    if (!allowed) toWrite /= 2;
    errno = 0;
    // One write call for the whole text: appends of one call are atomic with
    // respect to other appenders on local file systems.
    const ssize_t n = ::write(fd, whole.data(), toWrite);
    const int writeError = errno;
    if (allowed && n == static_cast<ssize_t>(whole.size())) {
        if (descriptor.close()) return true;
        setProblem(problem, std::strerror(errno));
        return false;
    }
    std::string reason = n < 0 || writeError != 0 ? std::strerror(writeError)
                         : allowed                ? "the disk took only part of it"
                                                  : kInjectedFailure;
    if (n > 0) {
        // With O_APPEND the offset is the end of what this write added.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        struct stat after;
        const bool lastOnFile = ::fstat(fd, &after) == 0 && after.st_size == end;
        if (end >= n && lastOnFile && ::ftruncate(fd, end - n) == 0) {
            reason += "; the " + std::to_string(n) + " bytes written of it were removed again";
        } else {
            reason += "; the " + std::to_string(n) + " bytes written of it could not be removed";
        }
    }
    setProblem(problem, reason);
    return false;
}

TemporaryFile::TemporaryFile(const std::string &finalPath, const std::string &marker)
    : path(finalPath),
      temporary(finalPath + "." + marker + "." + std::to_string(::getpid())),
      created(false),
      committed(false),
      kept(false) {}

TemporaryFile::~TemporaryFile() { discard(); }

void TemporaryFile::discard() {
    if (created && !committed && !kept) ::unlink(temporary.c_str());
    created = false;
}

bool TemporaryFile::write(const std::function<void(std::ofstream &)> &writer) {
    lastProblem.clear();
    errno = 0;
    std::ofstream stream(temporary.c_str(), std::ios::out | std::ios::trunc);
    if (!stream.is_open()) {
        lastProblem = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    created = true;
    if (!stepAllowed(ResultFileStep::WriteTemporary, temporary)) {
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
    // The rename may reach the disk before the data: flush the data first,
    // so that a crash of the machine cannot leave a renamed empty file.
    Descriptor synced(::open(temporary.c_str(), O_WRONLY | O_CLOEXEC));
    if (synced.get() < 0) {
        lastProblem = std::strerror(errno);
        return false;
    }
    if (!stepAllowed(ResultFileStep::SyncTemporary, temporary)) {
        lastProblem = kInjectedFailure;
        return false;
    }
    if (::fsync(synced.get()) != 0 || !synced.close()) {
        lastProblem = std::strerror(errno);
        return false;
    }
    return true;
}

bool TemporaryFile::commit() {
    lastProblem.clear();
    if (!stepAllowed(ResultFileStep::Rename, path)) {
        lastProblem = kInjectedFailure;
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        lastProblem = std::strerror(errno);
        return false;
    }
    committed = true;
    stepAllowed(ResultFileStep::AfterRename, path);
    return true;
}

bool syncDirectory(const std::string &directory, std::string *problem) {
    if (!stepAllowed(ResultFileStep::SyncDirectory, directory)) {
        setProblem(problem, kInjectedFailure);
        return false;
    }
    Descriptor descriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory that may be written but not read cannot be opened to be
    // flushed; its renames are then left to the file system.
    if (descriptor.get() < 0) {
        if (errno == EACCES) return true;
        setProblem(problem, std::strerror(errno));
        return false;
    }
    if (::fsync(descriptor.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        setProblem(problem, std::strerror(errno));
        return false;
    }
    return true;
}

bool replaceFile(const std::string &path, const std::function<void(std::ofstream &)> &writer) {
    TemporaryFile file(path);
    return file.write(writer) && file.commit() && syncDirectory(directoryOf(path));
}

std::string directoryOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lockFileOf(const std::string &directory) { return directory + "/.korvane.lock"; }

DirectoryLock::DirectoryLock(const std::string &directory) : descriptor(-1), locked(false) {
    const std::string lockFile = lockFileOf(directory);
    // Opened for writing: a lock on a descriptor opened for reading only may
    // not be granted by network file systems, which lock through writes.
    // Not blocking: a pipe in the lock file's place must not hold the merge
    // up (the lock itself is still waited for).
    descriptor =
        ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
        lockProblem =
            "the lock file " + lockFile + " cannot be opened for writing: " + std::strerror(errno);
        return;
    }
    locked = lockExclusively(descriptor);
    if (!locked)
        lockProblem = "the lock file " + lockFile + " cannot be locked: " + std::strerror(errno);
}

DirectoryLock::~DirectoryLock() {
    if (descriptor < 0) return;
    if (locked) ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
}

int removeStaleTemporaryFiles(const std::string &directory) {
    DIR *listing = ::opendir(directory.c_str());
    // A directory that cannot be listed keeps its leftovers.
    if (listing == nullptr) return 0;
    const int directoryFd = ::dirfd(listing);
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const int owner = temporaryOwner(name);
        if (owner == 0 || owner == ::getpid() || !processHasEnded(owner)) continue;
        struct stat info;
        if (::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(directoryFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}
