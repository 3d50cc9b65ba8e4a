#ifndef KORVANE_FORMAT_PREPAREDSET_H
#define KORVANE_FORMAT_PREPAREDSET_H

#include <xxhash.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

// The three files of a prepared network, NAME.txt, NAME.vertices.tsv and
// NAME.conf, belong together: the labels of the table are those of the
// network's vertices. They are renamed into place one after the other, so an
// interrupted preparation can leave files of two preparations side by side.
// The configuration therefore records the other two, by size and content
// hash, on a comment line (it holds no tab, so the configuration reader
// takes no key from it and echoes nothing):
//
//   # korvane-prepare set: network 1234 bytes xxh3 0123456789abcdef, vertex
//   table 567 bytes xxh3 fedcba9876543210, of NAME.txt
//
// (one line). The network file and the vertex table keep their bytes. The
// configuration is renamed into place first, so that any mixture of old and
// new files holds the new configuration and one file that it does not
// record; every reader of the set (the estimation reading NAME.conf, the
// summary reading NAME.vertices.tsv) checks the files against the line and
// refuses a mixture, naming the interrupted preparation. Header-only, for
// korvane-prepare, the engine and korvane-summary alike.

namespace korvane {

// The size and the 64-bit XXH3 hash of a file's bytes.
struct FileDigest {
    uint64_t bytes = 0;
    uint64_t hash = 0;
    bool operator==(const FileDigest& other) const {
        return bytes == other.bytes && hash == other.hash;
    }
    bool operator!=(const FileDigest& other) const { return !(*this == other); }
};

// "1234 bytes xxh3 0123456789abcdef", as the set line writes it.
inline std::string describeDigest(const FileDigest& digest) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, digest.hash);
    return std::to_string(digest.bytes) + " bytes xxh3 " + hex;
}

// The digest of bytes handed over piece by piece.
class DigestState {
public:
    DigestState() : state(XXH3_createState()) {
        if (state == nullptr) throw std::bad_alloc();
        XXH3_64bits_reset(state);
    }
    ~DigestState() { XXH3_freeState(state); }
    DigestState(const DigestState&) = delete;
    DigestState& operator=(const DigestState&) = delete;

    void add(const void* data, size_t size) {
        if (size == 0) return;
        XXH3_64bits_update(state, data, size);
        bytes += size;
    }
    FileDigest digest() const { return FileDigest{bytes, XXH3_64bits_digest(state)}; }

private:
    XXH3_state_t* state;
    uint64_t bytes = 0;
};

// The digest of the file's whole content. False when it cannot be opened or
// read; problem then tells why (strerror's words).
inline bool digestFile(const std::string& path, FileDigest& digest, std::string& problem) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    DigestState state;
    std::unique_ptr<char[]> block(new char[1 << 20]);
    size_t got = 0;
    while ((got = std::fread(block.get(), 1, 1 << 20, file.get())) > 0) state.add(block.get(), got);
    if (std::ferror(file.get())) {
        problem = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    digest = state.digest();
    return true;
}

inline constexpr const char* kVertexTableSuffix = ".vertices.tsv";
inline constexpr const char* kConfigurationSuffix = ".conf";

// NAME of the network file NAME.txt (a network name without ".txt" keeps
// its whole name as NAME).
inline std::string preparedNameOf(const std::string& networkName) {
    std::string name = networkName;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        name.resize(name.size() - 4);
    return name;
}

// NAME.vertices.tsv beside NAME.txt.
inline std::string vertexTableNameOf(const std::string& networkName) {
    return preparedNameOf(networkName) + kVertexTableSuffix;
}

// NAME.conf beside NAME.txt.
inline std::string configurationNameOf(const std::string& networkName) {
    return preparedNameOf(networkName) + kConfigurationSuffix;
}

// The file name without its directory.
inline std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory part of a path, with its slash ("" when it has none).
inline std::string directoryPrefixOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What the set line of a configuration records.
struct PreparedSet {
    FileDigest network;
    FileDigest vertices;
    std::string networkName;  // the network file's name, without directory
};

inline constexpr const char* kPreparedSetPrefix = "# korvane-prepare set: ";

inline bool isPreparedSetLine(std::string_view line) {
    return line.substr(0, std::strlen(kPreparedSetPrefix)) == kPreparedSetPrefix;
}

// The set line, without its line end.
inline std::string preparedSetLine(const PreparedSet& set) {
    return std::string(kPreparedSetPrefix) + "network " + describeDigest(set.network) +
           ", vertex table " + describeDigest(set.vertices) + ", of " + set.networkName;
}

// Reads a set line (a carriage return of a Windows line end after it is
// allowed); false for any other text.
inline bool readPreparedSetLine(std::string_view line, PreparedSet& set) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto take = [&line](std::string_view text) {
        if (line.substr(0, text.size()) != text) return false;
        line.remove_prefix(text.size());
        return true;
    };
    auto number = [&line](uint64_t& value, int base, size_t digits) {
        size_t used = 0;
        value = 0;
        for (; used < line.size() && (digits == 0 || used < digits); ++used) {
            const char c = line[used];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (digit < 0) break;
            if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
                return false;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        }
        line.remove_prefix(used);
        return used > 0 && (digits == 0 || used == digits);
    };
    auto digest = [&](FileDigest& read) {
        return number(read.bytes, 10, 0) && take(" bytes xxh3 ") && number(read.hash, 16, 16);
    };
    if (!(take(kPreparedSetPrefix) && take("network ") && digest(set.network) &&
          take(", vertex table ") && digest(set.vertices) && take(", of ")) ||
        line.empty())
        return false;
    set.networkName = std::string(line);
    return true;
}

// "" when the file at path holds the content recorded; otherwise the whole
// message that refuses it, without a prefix or a line end: kind ("network
// file", "vertex table") and path name the file, configuration the file that
// holds the set line.
inline std::string preparedFileMismatch(const std::string& kind, const std::string& path,
                                        const FileDigest& recorded,
                                        const std::string& configuration) {
    FileDigest found;
    std::string problem;
    std::string what;
    if (!digestFile(path, found, problem))
        what = "it cannot be read (" + problem + ")";
    else if (found != recorded)
        what = "it has " + describeDigest(found);
    else
        return "";
    return "the " + kind + " " + path + " is not the one that korvane-prepare wrote with " +
           configuration + ": " + what + ", " + configuration + " records " +
           describeDigest(recorded) + ". The korvane-prepare run that wrote " + configuration +
           " was interrupted before its three files were all in place, or a file was changed "
           "since: run korvane-prepare again (or, to use the files as they are, delete the line '" +
           kPreparedSetPrefix + "...' from " + configuration + ")";
}

// Checks the set's network file and vertex table, in the directory given
// with its slash ("" for the working directory), against the set line of
// configuration. "" when both match; otherwise the message for the first
// that does not. A vertex table that cannot be opened passes when
// vertexTableRequired is false (a reader of the network alone does not need
// it, and one removed after the preparation is no mixture); a network file
// that cannot be read never does.
inline std::string preparedSetMismatch(const PreparedSet& set, const std::string& directory,
                                       const std::string& configuration, bool vertexTableRequired) {
    const std::string network = directory + set.networkName;
    const std::string vertices = directory + vertexTableNameOf(set.networkName);
    std::string mismatch =
        preparedFileMismatch("network file", network, set.network, configuration);
    if (!mismatch.empty()) return mismatch;
    if (!vertexTableRequired) {
        std::FILE* table = std::fopen(vertices.c_str(), "rb");
        if (table == nullptr) return "";
        std::fclose(table);
    }
    return preparedFileMismatch("vertex table", vertices, set.vertices, configuration);
}

}  // namespace korvane

#endif
