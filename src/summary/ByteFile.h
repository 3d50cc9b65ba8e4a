#ifndef KORVANE_SUMMARY_BYTEFILE_H
#define KORVANE_SUMMARY_BYTEFILE_H

#include <cstdint>
#include <string>
#include <vector>

// A result file read by offset, so that several threads can read parts of
// one file at once, and its lines read one at a time from any offset. A
// best-model file of millions of vertices is read this way: its few
// parameter lines as lines, its tau rows in blocks by several threads
// (summary/TauRowScan.h), all from the one file opened first (a best model
// renamed into place meanwhile by a running job is not seen).

namespace korvane {

class ByteFile {
public:
    // Throws InputError: no such file, a directory, cannot be opened.
    explicit ByteFile(const std::string& path);
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    const std::string& path() const { return path_; }
    // The size when the file was opened.
    uint64_t size() const { return size_; }
    // Reads up to count bytes at offset into buffer and returns how many
    // were read: fewer only at the end of the file. Safe to call from
    // several threads at once. Throws InputError on a read error.
    size_t readAt(uint64_t offset, char* buffer, size_t count) const;

private:
    std::string path_;
    int descriptor_ = -1;
    uint64_t size_ = 0;
};

// The lines of a ByteFile from an offset on, as std::getline reads them: a
// line ends at a newline, which it does not keep, nor one carriage return
// before it; a last line without a newline is a line too.
class ByteFileLines {
public:
    explicit ByteFileLines(const ByteFile& file, uint64_t offset = 0);

    // The next line into line; false at the end of the file.
    bool next(std::string& line);
    // The offset of the next line (after the last one read).
    uint64_t offset() const { return blockOffset_ + position_; }
    // Whether the last line read ended with a newline.
    bool lastLineEnded() const { return lastLineEnded_; }

private:
    bool fill();  // reads the block at offset(); false at the end

    const ByteFile& file_;
    std::vector<char> block_;
    uint64_t blockOffset_ = 0;
    size_t position_ = 0;  // in block_
    size_t filled_ = 0;    // bytes of block_ read
    bool lastLineEnded_ = true;
};

}  // namespace korvane

#endif
