#ifndef KORVANE_FORMAT_PENDINGBOUND_H
#define KORVANE_FORMAT_PENDINGBOUND_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The bound of a best model that a merge has put in place but whose bound
// does not stand beside it yet: a merge writes it, before it renames its
// model into place, to bestICL_S.txt.pending, a name fixed per suffix, so
// that the next merge finds it under the directory's lock without listing
// the directory. It holds the bound and the size and CRC-32 of the model it
// belongs to, so that every reader tells a bound of the model in place
// (a merge stopped, or whose rename failed, between its two renames) from
// one whose model never landed (a merge stopped before, or one in progress).
//
//   line 1  the bound, as bestICL_S.txt is to hold it
//   line 2  "model <bytes> bytes crc32 <8 lower-case hex digits>"
//
// Header-only, so that korvane-summary reads it as the engine writes it.

namespace korvane {

inline constexpr const char* kPendingBoundExtension = ".pending";

// bestICL_S.txt.pending for the best bound file bestICL_S.txt.
inline std::string pendingBoundPath(const std::string& boundPath) {
    return boundPath + kPendingBoundExtension;
}

struct ModelFingerprint {
    uint64_t bytes = 0;
    uint32_t crc = 0;
    bool operator==(const ModelFingerprint& other) const {
        return bytes == other.bytes && crc == other.crc;
    }
    bool operator!=(const ModelFingerprint& other) const { return !(*this == other); }
};

// The fingerprint of size bytes read through readAt(offset, buffer, count),
// which returns the bytes read (fewer only at the end) or throws.
template <class ReadAt>
ModelFingerprint fingerprintOf(uint64_t size, ReadAt readAt) {
    std::vector<char> block(1 << 20);
    uLong crc = ::crc32(0L, Z_NULL, 0);
    uint64_t offset = 0;
    while (offset < size) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(block.size(), size - offset));
        const size_t got = readAt(offset, block.data(), wanted);
        if (got == 0) break;
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(got));
        offset += got;
    }
    ModelFingerprint fingerprint;
    fingerprint.bytes = offset;
    fingerprint.crc = static_cast<uint32_t>(crc);
    return fingerprint;
}

// The fingerprint of the file at path. False when it cannot be opened or
// read; error then holds errno (ENOENT: no such file).
inline bool fingerprintOfFile(const std::string& path, ModelFingerprint& fingerprint, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        error = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    error = 0;
    fingerprint = fingerprintOf(static_cast<uint64_t>(info.st_size),
                                [&](uint64_t offset, char* buffer, size_t count) -> size_t {
                                    for (;;) {
                                        const ssize_t n =
                                            ::pread(fd, buffer, count, static_cast<off_t>(offset));
                                        if (n >= 0) return static_cast<size_t>(n);
                                        if (errno == EINTR) continue;
                                        error = errno;
                                        return 0;
                                    }
                                });
    ::close(fd);
    if (error == 0 && fingerprint.bytes != static_cast<uint64_t>(info.st_size)) error = EIO;
    return error == 0;
}

inline std::string pendingBoundText(const std::string& bound, const ModelFingerprint& model) {
    char line[96];
    std::snprintf(line, sizeof line, "model %llu bytes crc32 %08lx\n",
                  static_cast<unsigned long long>(model.bytes),
                  static_cast<unsigned long>(model.crc));
    return bound + "\n" + line;
}

struct PendingBound {
    std::string bound;  // as bestICL_S.txt is to hold it
    double value = 0;
    ModelFingerprint model;
};

// False when the text is not a whole pending bound (one cut short by a
// writer stopped while writing it, or anything else).
inline bool parsePendingBound(const std::string& text, PendingBound& pending) {
    const size_t firstEnd = text.find('\n');
    if (firstEnd == std::string::npos || firstEnd == 0) return false;
    pending.bound = text.substr(0, firstEnd);
    const char* bound = pending.bound.c_str();
    char* end = nullptr;
    errno = 0;
    pending.value = std::strtod(bound, &end);
    if (end != bound + pending.bound.size() || errno == ERANGE || !std::isfinite(pending.value) ||
        std::isspace(static_cast<unsigned char>(bound[0])))
        return false;
    const std::string second = text.substr(firstEnd + 1);
    unsigned long long bytes = 0;
    unsigned long crc = 0;
    int used = 0;
    if (std::sscanf(second.c_str(), "model %llu bytes crc32 %8lx\n%n", &bytes, &crc, &used) != 2 ||
        static_cast<size_t>(used) != second.size() ||
        pendingBoundText(pending.bound, ModelFingerprint{bytes, static_cast<uint32_t>(crc)}) !=
            text)
        return false;
    pending.model.bytes = bytes;
    pending.model.crc = static_cast<uint32_t>(crc);
    return true;
}

// The pending bound file as found, before it is judged against a model.
struct PendingBoundFile {
    enum Kind {
        Absent,
        Unreadable,  // there, but it cannot be read: problem says why
        Malformed,   // not a whole pending bound
        Whole,
    };
    Kind kind = Absent;
    PendingBound pending;
    std::string problem;
};

inline PendingBoundFile readPendingBoundFile(const std::string& path) {
    PendingBoundFile file;
    // Not blocking: a pipe in its place must not hold a merge or a reader up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            file.kind = PendingBoundFile::Unreadable;
            file.problem = std::strerror(errno);
        }
        return file;
    }
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        file.kind = PendingBoundFile::Unreadable;
        file.problem = !known                  ? std::strerror(errno)
                       : S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                               : "not a regular file";
        ::close(fd);
        return file;
    }
    // A pending bound is two short lines; anything longer is no such file.
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.kind = PendingBoundFile::Unreadable;
            file.problem = std::strerror(errno);
            ::close(fd);
            return file;
        }
        if (n == 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    file.kind = text.size() <= 4096 && parsePendingBound(text, file.pending)
                    ? PendingBoundFile::Whole
                    : PendingBoundFile::Malformed;
    return file;
}

}  // namespace korvane

#endif
