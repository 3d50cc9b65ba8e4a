#include "results/ResultFiles.h"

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
#include <string>

#include "format/AtomicWrite.h"
#include "format/ResultFileNames.h"

namespace korvane {

namespace {

void setProblem(std::string* problem, const std::string& text) {
    if (problem != nullptr) *problem = text;
}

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

bool isAllDigits(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

int temporaryOwner(const std::string& name) {
    struct Pattern {
        const char* prefix;
        const char* marker;
    };
    static const Pattern patterns[] = {{korvane::kBestModelPrefix, ".txt.tmp."},
                                       {korvane::kBestBoundPrefix, ".txt.tmp."},
                                       {korvane::kBestBoundPrefix, ".txt.pending."}};
    for (const Pattern& pattern : patterns) {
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

bool processHasEnded(int pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool appendToFile(const std::string& path, const std::string& text, std::string* problem,
                  const std::string& headerWhenEmpty) {
    // Read access only serves to look at the last byte; a file that may be
    // written but not read still takes the line.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        setProblem(problem, std::strerror(errno));
        return false;
    }
    FileDescriptor descriptor(fd);
    // Appenders take turns, so that no other line lands between this one's
    // write and the cut-back of a partial write. Without file locks (some
    // network file systems) the text is appended all the same.
    lockExclusively(fd);
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    // A writer killed in its write left a line without its end: this text
    // starts on a line of its own.
    // An empty table gets its header first, in the same write and under the
    // same lock as the line: no appender can come between the two.
    const std::string whole = sized && before.st_size == 0 ? headerWhenEmpty + text
                              : sized && endsWithoutNewline(fd, before.st_size) ? "\n" + text
                                                                                : text;
    size_t toWrite = whole.size();
    const bool allowed = korvane::resultFileStepAllowed(ResultFileStep::Append, path);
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

std::string lockFileOf(const std::string& directory) {
    return directory + "/.korvane.lock";
}

DirectoryLock::DirectoryLock(const std::string& directory) : descriptor(-1), locked(false) {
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

int removeStaleTemporaryFiles(const std::string& directory) {
    DIR* listing = ::opendir(directory.c_str());
    // A directory that cannot be listed keeps its leftovers.
    if (listing == nullptr) return 0;
    const int directoryFd = ::dirfd(listing);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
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

}  // namespace korvane
