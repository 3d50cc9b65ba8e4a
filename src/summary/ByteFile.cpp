/*
 * Opens a result file once and serves bytes from it at explicit offsets, and on top of that cuts
 * the bytes into lines. The constructor turns every failure into an InputError that names the
 * path. The line reader keeps one block in memory and refills it through readAt, so it holds a
 * reference to the file and must not outlive it.
 */
#include "summary/ByteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "summary/TextFields.h"

namespace korvane {

namespace {

const size_t LINE_BLOCK = 64 * 1024;

}  // namespace

ByteFile::ByteFile(const std::string& path) : path_(path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw InputError(path + ": no such file");
        throw InputError(path + ": cannot be opened for reading (" + std::strerror(errno) + ")");
    }
    // Opening a directory read-only succeeds on POSIX, so without this test the failure would come
    // only at the first read.
    if (S_ISDIR(status.st_mode)) throw InputError(path + ": is a directory, not a file");
    do {
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0)
        throw InputError(path + ": cannot be opened for reading (" + std::strerror(errno) + ")");
    if (::fstat(descriptor_, &status) != 0) {
        // close may change errno, so the reason is saved first; the destructor does not run when a
        // constructor throws, hence the close here.
        const int error = errno;
        ::close(descriptor_);
        throw InputError(path + ": cannot be opened for reading (" + std::strerror(error) + ")");
    }
    size_ = S_ISREG(status.st_mode) ? static_cast<uint64_t>(status.st_size) : 0;
}

ByteFile::~ByteFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

size_t ByteFile::readAt(uint64_t offset, char* buffer, size_t count) const {
    size_t done = 0;
    // pread may return fewer bytes than asked before the end, so only a return of 0 ends the loop
    // early. It leaves the descriptor's own position alone, which lets threads share it.
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor_, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw InputError(path_ + ": read error (" + std::strerror(errno) + ")");
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

ByteFileLines::ByteFileLines(const ByteFile& file, uint64_t offset)
    : file_(file), block_(LINE_BLOCK), blockOffset_(offset) {}

bool ByteFileLines::fill() {
    // Moving the block offset by what was consumed before resetting position_ keeps offset()
    // unchanged across a refill.
    blockOffset_ += position_;
    position_ = 0;
    filled_ = file_.readAt(blockOffset_, block_.data(), block_.size());
    return filled_ > 0;
}

bool ByteFileLines::next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (position_ == filled_ && !fill()) {
            if (!any) return false;
            lastLineEnded_ = false;
            break;
        }
        any = true;
        const char* start = block_.data() + position_;
        const void* newline = std::memchr(start, '\n', filled_ - position_);
        if (newline == nullptr) {
            line.append(start, filled_ - position_);
            position_ = filled_;
            continue;
        }
        const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - start);
        line.append(start, length);
        position_ += length + 1;
        lastLineEnded_ = true;
        break;
    }
    // Done on the joined line, since a carriage return may end one block and its newline begin the
    // next.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace korvane
