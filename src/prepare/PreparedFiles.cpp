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
#include <vector>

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

// A file written under a temporary name beside its final one: removed on
// destruction unless it was renamed into place.
class PendingFile {
public:
    explicit PendingFile(const std::string& finalName) : target(finalName) {
        std::vector<char> pattern(finalName.begin(), finalName.end());
        const char suffix[] = ".tmp.XXXXXX";
        pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) fail("cannot create a file beside " + target);
        temporary = pattern.data();
        ::fchmod(descriptor, 0644 & ~currentUmask());
        file = ::fdopen(descriptor, "w");
        if (file == nullptr) {
            ::close(descriptor);
            fail("cannot write " + temporary);
        }
        buffer.reserve(kBuffer + 256);
    }
    ~PendingFile() {
        if (file != nullptr) std::fclose(file);
        if (!renamed && !temporary.empty()) std::remove(temporary.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void put(std::string_view text) {
        buffer.append(text.data(), text.size());
        if (buffer.size() >= kBuffer) flush();
    }
    void put(uint64_t number) {
        char digits[24];
        const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, number);
        buffer.append(digits, result.ptr);
        if (buffer.size() >= kBuffer) flush();
    }
    void close() {
        flush();
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0) fail("cannot write " + target);
    }
    void rename() {
        if (std::rename(temporary.c_str(), target.c_str()) != 0)
            fail("cannot rename " + temporary + " to " + target);
        renamed = true;
    }

private:
    static constexpr size_t kBuffer = 1 << 20;

    static mode_t currentUmask() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }
    void flush() {
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
            fail("cannot write " + target);
        buffer.clear();
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw OutputError(what + ": " + std::strerror(errno));
    }

    std::string target;
    std::string temporary;
    std::FILE* file = nullptr;
    std::string buffer;
    bool renamed = false;
};

bool needsQuotes(std::string_view label) {
    return label.find_first_of("\t\r\n\"") != std::string_view::npos;
}

void writeNetwork(PendingFile& file, const PreparedNetwork& network) {
    file.put(network.vertexCount());
    file.put("\n");
    // A line at a time: "sender<TAB>receiver<TAB>value\n".
    char line[32];
    for (const RawTie& tie : network.ties) {
        char* end = std::to_chars(line, line + 10, tie.source).ptr;
        *end++ = '\t';
        end = std::to_chars(end, end + 10, tie.target).ptr;
        const char* value = tie.value > 0 ? "\t1\n" : "\t-1\n";
        const size_t valueLength = tie.value > 0 ? 3 : 4;
        std::memcpy(end, value, valueLength);
        file.put(std::string_view(line, static_cast<size_t>(end - line) + valueLength));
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

    PendingFile vertices(names.vertices);
    writeVertices(vertices, network, labels);
    vertices.close();

    PendingFile configuration(names.configuration);
    // A comment line (it holds no tab); control characters of the names
    // would break it.
    std::string comment = "# korvane-prepare from " + input + "; run korvane 0 " +
                          names.configuration + " OUTDIR K FROM TO";
    for (char& c : comment)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    configuration.put(comment + "\n");
    configuration.put("Model_Type\t1\nData_File\t" + absolute + "\nData_Format\t0\nDelim\t1\n");
    configuration.close();

    PendingFile networkFile(names.network);
    writeNetwork(networkFile, network);
    networkFile.close();

    vertices.rename();
    configuration.rename();
    networkFile.rename();
}

}  // namespace korvane::prepare
