#include "util/ResultFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool appendToFile(const std::string& path, const std::string& text) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    // One write call for the whole text: appends of one call are atomic with
    // respect to other appenders on local file systems.
    const ssize_t n = ::write(descriptor, text.data(), text.size());
    const bool whole = n == static_cast<ssize_t>(text.size());
    return ::close(descriptor) == 0 && whole;
}

bool replaceFile(const std::string& path, const std::function<void(std::ofstream&)>& writer) {
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    std::ofstream stream(temporary.c_str(), std::ios::out | std::ios::trunc);
    if (!stream.is_open()) return false;
    writer(stream);
    stream.close();
    const bool ok = !stream.fail() && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

DirectoryLock::DirectoryLock(const std::string& directory) : descriptor(-1), locked(false) {
    descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    locked = result == 0;
}

DirectoryLock::~DirectoryLock() {
    if (descriptor < 0) return;
    if (locked) ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
}
