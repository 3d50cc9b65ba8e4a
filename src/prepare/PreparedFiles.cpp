#include "prepare/PreparedFiles.h"

#include <csv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "format/AtomicWrite.h"
#include "format/PreparedSet.h"
#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

std::string directoryOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat x, y;
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// A file written under a temporary name beside its final one, flushed to
// the disk before it is renamed into place, and removed on destruction
// unless it was renamed. The digest of its bytes is taken as they are
// written. Each step asks the test hook of format/AtomicWrite.h first.
class PendingFile {
public:
    static constexpr size_t kLineRoom = 64;  // the most room() gives

    explicit PendingFile(const std::string& finalName) : target(finalName) {
        std::vector<char> pattern(finalName.begin(), finalName.end());
        const char suffix[] = ".tmp.XXXXXX";
        pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) fail("cannot create a file beside " + target);
        temporary = pattern.data();
        ::fchmod(descriptor, 0644 & ~currentUmask());
        file = ::fdopen(descriptor, "w");
        // A constructor that throws runs no destructor: the file is removed
        // here.
        if (file == nullptr) {
            const int error = errno;
            ::close(descriptor);
            std::remove(temporary.c_str());
            errno = error;
            fail("cannot write " + temporary);
        }
        if (!resultFileStepAllowed(ResultFileStep::WriteTemporary, temporary)) {
            std::fclose(file);
            std::remove(temporary.c_str());
            failInjected("cannot write " + target);
        }
        buffer.reset(new char[kBuffer]);  // untouched pages cost no memory
    }
    ~PendingFile() {
        if (file != nullptr) std::fclose(file);
        if (!renamed && !temporary.empty()) std::remove(temporary.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void put(std::string_view text) {
        if (text.size() > kBuffer - used) {
            flush();
            if (text.size() > kBuffer) {
                write(text.data(), text.size());
                return;
            }
        }
        std::memcpy(buffer.get() + used, text.data(), text.size());
        used += text.size();
    }
    void put(uint64_t number) {
        char* end = room(kNumberRoom);
        used =
            static_cast<size_t>(std::to_chars(end, end + kNumberRoom, number).ptr - buffer.get());
    }
    // Room for n bytes (n at most kLineRoom) after what is written;
    // keep(end) takes those before end.
    char* room(size_t n) {
        if (n > kBuffer - used) flush();
        return buffer.get() + used;
    }
    void keep(const char* end) { used = static_cast<size_t>(end - buffer.get()); }
    // Writes the rest; with sync, flushes the file to the disk, so that a
    // crash of the machine after the rename cannot leave it empty.
    void close(bool sync) {
        flush();
        if (std::fflush(file) != 0) fail("cannot write " + target);
        if (sync) {
            if (!resultFileStepAllowed(ResultFileStep::SyncTemporary, temporary))
                failInjected("cannot write " + target);
            if (::fsync(::fileno(file)) != 0 && errno != EINVAL && errno != ENOTSUP)
                fail("cannot write " + target);
        }
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0) fail("cannot write " + target);
    }
    // The digest of every byte written; after close().
    FileDigest digest() const { return written.digest(); }
    // Renames the file into place; after, tells the caller's failure what
    // stands.
    void rename(const std::string& standing) {
        if (!resultFileStepAllowed(ResultFileStep::Rename, target))
            failInjected("cannot rename " + temporary + " to " + target, standing);
        if (std::rename(temporary.c_str(), target.c_str()) != 0)
            fail("cannot rename " + temporary + " to " + target, standing);
        renamed = true;
        resultFileStepAllowed(ResultFileStep::AfterRename, target);
    }

private:
    static constexpr size_t kBuffer = 1 << 20;
    static constexpr size_t kNumberRoom = 24;

    static mode_t currentUmask() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }
    void write(const char* data, size_t size) {
        if (size == 0) return;
        if (std::fwrite(data, 1, size, file) != size) fail("cannot write " + target);
        written.add(data, size);
    }
    void flush() {
        write(buffer.get(), used);
        used = 0;
    }
    [[noreturn]] void fail(const std::string& what, const std::string& standing = "") const {
        throw OutputError(what + ": " + std::strerror(errno) + standing);
    }
    [[noreturn]] void failInjected(const std::string& what,
                                   const std::string& standing = "") const {
        throw OutputError(what + ": " + kInjectedFailure + standing);
    }

    std::string target;
    std::string temporary;
    std::FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;  // kBuffer bytes, the first used of them written
    size_t used = 0;
    DigestState written;
    bool renamed = false;
};

bool needsQuotes(std::string_view label) {
    return label.find_first_of("\t\r\n\"") != std::string_view::npos;
}

void writeNetwork(PendingFile& file, const PreparedNetwork& network) {
    file.put(network.vertexCount());
    file.put("\n");
    // A line at a time, "sender<TAB>receiver<TAB>value\n", straight into
    // the file's buffer.
    for (const RawTie& tie : network.ties) {
        char* end = file.room(PendingFile::kLineRoom);
        end = std::to_chars(end, end + 10, tie.source).ptr;
        *end++ = '\t';
        end = std::to_chars(end, end + 10, tie.target).ptr;
        if (tie.value > 0) {
            std::memcpy(end, "\t1\n", 3);
            end += 3;
        } else {
            std::memcpy(end, "\t-1\n", 4);
            end += 4;
        }
        file.keep(end);
    }
}

void writeVertices(PendingFile& file, const PreparedNetwork& network, const VertexLabels& labels) {
    file.put("index\tlabel\n");
    std::vector<char> quoted;
    for (uint32_t v = 0; v < network.vertexCount(); ++v) {
        file.put(v);
        file.put("\t");
        const std::string_view label = labels.label(network.labelOf[v]);
        if (needsQuotes(label)) {
            quoted.resize(label.size() * 2 + 2);
            const size_t length =
                csv_write(quoted.data(), quoted.size(), label.data(), label.size());
            file.put(std::string_view(quoted.data(), length));
        } else {
            file.put(label);
        }
        file.put("\n");
    }
}

}  // namespace

OutputNames OutputNames::of(const std::string& output) {
    std::string name = output;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        name.resize(name.size() - 4);
    return OutputNames{output, name + ".vertices.tsv", name + ".conf"};
}

void checkOutputLocation(const OutputNames& names, const std::string& input) {
    const std::string directory = directoryOf(names.network);
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw OutputError("the output directory " + directory +
                          " does not exist or is no directory");
    // Found before the input is read, not after.
    if (::access(directory.c_str(), W_OK | X_OK) != 0)
        throw OutputError("cannot write into the output directory " + directory + ": " +
                          std::strerror(errno));
    for (const std::string* name : {&names.network, &names.vertices, &names.configuration}) {
        if (input != "-" && sameFile(*name, input))
            throw OutputError(*name + " is the input file; choose another OUTPUT");
        if (::stat(name->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            throw OutputError(*name + " is a directory");
    }
}

void writePreparedFiles(const OutputNames& names, const PreparedNetwork& network,
                        const VertexLabels& labels, const std::string& input) {
    std::error_code error;
    const std::string absolute =
        std::filesystem::absolute(names.network, error).lexically_normal().string();
    if (error || absolute.find_first_of("\t\n\r") != std::string::npos)
        throw OutputError("the path of " + names.network +
                          " cannot go into a configuration file (it holds a tab or a line end)");

    // The network and the table are not flushed to the disk before their
    // renames (on a large network that takes seconds): after a crash of the
    // machine the configuration, which is flushed, records what they should
    // hold, and the readers refuse a file that a crash cut short.
    PendingFile vertices(names.vertices);
    writeVertices(vertices, network, labels);
    vertices.close(false);

    PendingFile networkFile(names.network);
    writeNetwork(networkFile, network);
    networkFile.close(false);

    PendingFile configuration(names.configuration);
    // Comment lines (they hold no tab): the first for a person, the second
    // ties the three files together (format/PreparedSet.h). Control
    // characters of the names would break the first.
    std::string comment = "# korvane-prepare from " + input + "; run korvane 0 " +
                          names.configuration + " OUTDIR K FROM TO";
    for (char& c : comment)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    configuration.put(comment + "\n");
    configuration.put(preparedSetLine(PreparedSet{networkFile.digest(), vertices.digest(),
                                                  fileNameOf(names.network)}) +
                      "\n");
    configuration.put("Model_Type\t1\nData_File\t" + absolute + "\nData_Format\t0\nDelim\t1\n");
    configuration.close(true);

    // The configuration first, and its rename on the disk before the
    // others: any mixture of these files and earlier ones then holds the
    // new configuration, which records files that are not all there, and
    // the readers refuse it.
    const std::string directory = directoryOf(names.network);
    configuration.rename("");
    std::string problem;
    const std::string refused = "; " + names.configuration +
                                " is already this preparation's, so korvane and korvane-summary "
                                "refuse the three files until korvane-prepare runs again";
    if (!syncDirectory(directory, &problem))
        throw OutputError("cannot flush the directory " + directory + " to the disk: " + problem +
                          refused);
    // Not flushed after these renames either: a crash of the machine that
    // undoes them leaves a set that the readers refuse, as a kill would.
    vertices.rename(refused);
    networkFile.rename(refused);
}

}  // namespace korvane::prepare
