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
#include "format/ConfigurationKeys.h"
#include "format/NetworkFile.h"
#include "format/PreparedSet.h"
#include "format/VertexTable.h"
#include "prepare/PrepareError.h"

namespace korvane::prepare {

namespace {

std::string directoryOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Device and inode identify a file whatever its spelling, so a link to it or "./a" counts as "a".
// A path that cannot be looked up, such as an output that does not exist yet, matches nothing.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat x, y;
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// The text of one of the files, built in a buffer of its own and handed to
// the file's stream a block at a time; the digest of its bytes is taken as
// they go (the configuration records those of the other two files).
class DigestedText {
public:
    explicit DigestedText(std::ostream& stream) : out(stream), buffer(new char[kBuffer]) {}
    DigestedText(const DigestedText&) = delete;
    DigestedText& operator=(const DigestedText&) = delete;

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
    template <class Integer>
    void number(Integer value) {
        if (kNumberRoom > kBuffer - used) flush();
        char* at = buffer.get() + used;
        used = static_cast<size_t>(std::to_chars(at, at + kNumberRoom, value).ptr - buffer.get());
    }
    void separator(char c) {
        if (used == kBuffer) flush();
        buffer[used++] = c;
    }
    // Hands the rest of the text to the stream.
    void finish() { flush(); }
    // The digest of every byte handed over.
    FileDigest digest() const { return written.digest(); }

private:
    static constexpr size_t kBuffer = 1 << 20;  // untouched pages cost no memory
    static constexpr size_t kNumberRoom = 24;

    void write(const char* data, size_t size) {
        if (size == 0 || !out) return;
        out.write(data, static_cast<std::streamsize>(size));
        written.add(data, size);
    }
    void flush() {
        write(buffer.get(), used);
        used = 0;
    }

    std::ostream& out;
    std::unique_ptr<char[]> buffer;  // kBuffer bytes, the first used of them not yet written
    size_t used = 0;
    DigestState written;
};

// Writes a file's text to its temporary file and returns the digest of its
// bytes; flushed to the disk unless sync is Skip. Throws OutputError.
FileDigest writeTemporary(TemporaryFile& file, DataSync sync,
                          const std::function<void(DigestedText&)>& writer) {
    FileDigest digest;
    const bool written = file.write(
        [&](std::ofstream& out) {
            DigestedText text(out);
            writer(text);
            text.finish();
            digest = text.digest();
        },
        sync);
    if (!written)
        throw OutputError((file.wasCreated() ? "cannot write " : "cannot create a file beside ") +
                          file.finalPath() + ": " + file.problem());
    return digest;
}

// Renames the file into place; standing tells the caller's failure what
// stands. Throws OutputError.
void renameIntoPlace(TemporaryFile& file, const std::string& standing) {
    if (!file.commit())
        throw OutputError("cannot rename " + file.temporaryPath() + " to " + file.finalPath() +
                          ": " + file.problem() + standing);
}

void writeNetwork(DigestedText& text, const PreparedNetwork& network) {
    network_file::writeVertexCountLine(text, network.vertexCount());
    for (const RawTie& tie : network.ties)
        network_file::writeTieLine(text, tie.source, tie.target, tie.value > 0 ? 1 : -1);
}

void writeVertices(DigestedText& text, const PreparedNetwork& network, const VertexLabels& labels) {
    text.put(vertex_table::kHeader);
    text.separator('\n');
    std::vector<char> quoted;
    for (uint32_t v = 0; v < network.vertexCount(); ++v) {
        text.number(v);
        text.separator(vertex_table::kSeparator);
        const std::string_view label = labels.label(network.labelOf[v]);
        if (vertex_table::needsQuotes(label)) {
            quoted.resize(label.size() * 2 + 2);
            const size_t length =
                csv_write(quoted.data(), quoted.size(), label.data(), label.size());
            text.put(std::string_view(quoted.data(), length));
        } else {
            text.put(label);
        }
        text.separator('\n');
    }
}

// The configuration: comment lines (they hold no tab), the first for a
// person, the second tying the three files together (format/PreparedSet.h),
// then the settings that name the network for mode 0. Control characters of
// the names would break the first line.
std::string configurationText(const OutputNames& names, const std::string& input,
                              const std::string& absoluteNetwork, const PreparedSet& set) {
    std::string comment = "# korvane-prepare from " + input + "; run korvane 0 " +
                          names.configuration + " OUTDIR K FROM TO";
    for (char& c : comment)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return comment + "\n" + preparedSetLine(set) + "\n" +
           configuration::line(configuration::kModelType, configuration::kEstimationModel) +
           configuration::line(configuration::kDataFile, absoluteNetwork) +
           configuration::line(configuration::kDataFormat, network_file::kWrittenFormat) +
           configuration::line(configuration::kDelim, network_file::kWrittenDelim);
}

}  // namespace

OutputNames OutputNames::of(const std::string& output) {
    return OutputNames{output, vertexTableNameOf(output), configurationNameOf(output)};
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
    // hold, and the readers refuse a file that a crash cut short. Each is
    // written with the permissions rw-r--r-- (less the umask); a failure
    // removes the temporary files.
    const mode_t permissions = 0644;
    TemporaryFile vertices(names.vertices, "tmp", permissions);
    const FileDigest verticesDigest =
        writeTemporary(vertices, DataSync::Skip,
                       [&](DigestedText& text) { writeVertices(text, network, labels); });

    TemporaryFile networkFile(names.network, "tmp", permissions);
    const FileDigest networkDigest = writeTemporary(
        networkFile, DataSync::Skip, [&](DigestedText& text) { writeNetwork(text, network); });

    TemporaryFile configuration(names.configuration, "tmp", permissions);
    const PreparedSet set{networkDigest, verticesDigest, fileNameOf(names.network)};
    writeTemporary(configuration, DataSync::Flush, [&](DigestedText& text) {
        text.put(configurationText(names, input, absolute, set));
    });

    // The configuration first, and its rename on the disk before the
    // others: any mixture of these files and earlier ones then holds the
    // new configuration, which records files that are not all there, and
    // the readers refuse it.
    const std::string directory = directoryOf(names.network);
    renameIntoPlace(configuration, "");
    std::string problem;
    const std::string refused = "; " + names.configuration +
                                " is already this preparation's, so korvane and korvane-summary "
                                "refuse the three files until korvane-prepare runs again";
    if (!syncDirectory(directory, &problem))
        throw OutputError("cannot flush the directory " + directory + " to the disk: " + problem +
                          refused);
    // Not flushed after these renames either: a crash of the machine that
    // undoes them leaves a set that the readers refuse, as a kill would.
    renameIntoPlace(vertices, refused);
    renameIntoPlace(networkFile, refused);
}

}  // namespace korvane::prepare
