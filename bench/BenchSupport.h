// Set-up shared by the benchmarks: a scratch directory, generated fitted
// model files and networks, the real networks, and silencing of the progress
// messages. Everything here runs outside the timed loops; generated files are
// written once per process and reused by every benchmark that needs them.
#ifndef KORVANE_BENCH_BENCHSUPPORT_H
#define KORVANE_BENCH_BENCHSUPPORT_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Rmath.h>

#include "model/DataTypes.h"
#include "run/Console.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

#ifndef KORVANE_SOURCE_DIR
#define KORVANE_SOURCE_DIR "."
#endif

namespace korvane::bench {

// The vertex count of the Epinions network: generated models of this size
// stand for it where the real file is not needed.
constexpr long kEpinionsVertices = 131580;

inline const std::vector<long>& generatedSizes() {
    static const std::vector<long> sizes{10000, 100000, 1000000};
    return sizes;
}

inline const std::vector<int>& classCounts() {
    static const std::vector<int> counts{2, 5, 10, 16};
    return counts;
}

// Sends the progress messages of the calling thread into a buffer while it
// lives; clear() drops what was collected so that the buffer does not grow
// over many iterations.
class Silence {
public:
    Silence() : capture(sink) {}
    void clear() {
        sink.str(std::string());
        sink.clear();
    }

private:
    std::ostringstream sink;
    ConsoleCapture capture;
};

// A directory under the system's temporary directory, made on first use and
// removed with everything in it when the process ends.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch directory from " + pattern);
        root = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path(const std::string& name) const { return (root / name).string(); }

private:
    std::filesystem::path root;
};

inline std::string scratchPath(const std::string& name) {
    static ScratchDirectory directory;
    return directory.path(name);
}

// The parameters of a K-class fitted model of N vertices with about 6 to 7
// ties per vertex at every N (fewer with more classes): an Epinions-like mix
// of single positive ties, mutual positive pairs and fewer negative ties. The
// weights of the non-empty dyad states must shrink like 1/N to keep the ties
// per vertex constant, which shifts the thetas by s = log(N0 / N) as below.
inline std::string fittedModelText(long n, int k) {
    const double s = std::log(static_cast<double>(kEpinionsVertices) / static_cast<double>(n));
    std::ostringstream text;
    text.precision(17);
    text << n << "\n" << k << "\n";
    // Unequal classes, the largest first: weights 2(K - c) + K.
    double total = 0;
    for (int c = 0; c < k; ++c) total += 2.0 * (k - c) + k;
    for (int c = 0; c < k; ++c) text << (c ? "\t" : "") << (2.0 * (k - c) + k) / total;
    text << "\n";
    // Excess trust from 0.8 above to 1.0 below the base value -10.8 + s.
    for (int c = 0; c < k; ++c) {
        const double spread = k == 1 ? 0.0 : 0.8 - 1.8 * c / (k - 1);
        text << (c ? "\t" : "") << -10.8 + spread + s;
    }
    text << "\n" << -22.6 + 2 * s << "\n" << 8.9 - s << "\n" << 9.7 - s << "\n";
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path);
}

inline std::string fittedModelFile(long n, int k) {
    static std::map<std::pair<long, int>, std::string> files;
    const auto found = files.find({n, k});
    if (found != files.end()) return found->second;
    const std::string path =
        scratchPath("fitted-" + std::to_string(n) + "-" + std::to_string(k) + ".txt");
    writeFile(path, fittedModelText(n, k));
    return files[{n, k}] = path;
}

// One sample of the 5-class fitted model of N vertices (the given fitted
// model file), drawn by the block sampler from a fixed seed: a network with
// class structure, degree spread and reciprocity, as the model sees in real
// data.
inline EdgeList sampleNetwork(const std::string& fitted, long n) {
    Silence quiet;
    EfficientExcessTrustParametricBoostrapSampler sampler;
    sampler.setParameters(fitted.c_str(), "\t");
    set_seed(static_cast<unsigned>(n), 5);
    EdgeList Y;
    UnsignedIntVector Z;
    sampler.generateSample(Y, Z);
    return Y;
}

inline void appendNumber(std::string& out, long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Writes text in large pieces so that a file of millions of lines is written
// in a second or two.
class BufferedFile {
public:
    explicit BufferedFile(const std::string& fileName)
        : path(fileName), file(std::fopen(fileName.c_str(), "wb")) {
        if (file == nullptr) throw std::runtime_error("cannot write " + path);
    }
    ~BufferedFile() {
        if (file != nullptr) std::fclose(file);
    }
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    std::string& buffer() { return pending; }
    void flushIfLarge() {
        if (pending.size() >= (1u << 20)) flush();
    }
    void close() {
        flush();
        const bool failed = std::fclose(file) != 0;
        file = nullptr;
        if (failed) throw std::runtime_error("cannot write " + path);
    }

private:
    void flush() {
        if (std::fwrite(pending.data(), 1, pending.size(), file) != pending.size())
            throw std::runtime_error("cannot write " + path);
        pending.clear();
    }
    std::string path;
    std::FILE* file;
    std::string pending;
};

// Runs the writing of a generated file in a child process. Drawing a network
// allocates and frees millions of small nodes, and the allocator hands such
// freed memory out again in scattered order: a model set up afterwards in the
// same process would get its tau rows spread over the heap and run several
// times slower than in the program, which loads the network and then sets up
// the model on a fresh heap.
template <typename Write>
void writeInChildProcess(const std::string& path, Write write) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot fork to write " + path);
    if (child == 0) {
        int status = 0;
        try {
            write();
        } catch (...) {
            status = 1;
        }
        // No exit handlers: they belong to the parent (the scratch directory).
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cannot write " + path);
}

// A sparse network file (tab-separated, in the sampler's tie order, as mode 2
// writes its samples) of about 6 to 7 ties per vertex.
inline std::string sparseNetworkFile(long n) {
    static std::map<long, std::string> files;
    const auto found = files.find(n);
    if (found != files.end()) return found->second;
    const std::string path = scratchPath("sparse-" + std::to_string(n) + ".txt");
    const std::string fitted = fittedModelFile(n, 5);
    writeInChildProcess(path, [&] {
        const EdgeList Y = sampleNetwork(fitted, n);
        BufferedFile out(path);
        std::string& text = out.buffer();
        appendNumber(text, n);
        text += '\n';
        for (const Edge& tie : Y) {
            appendNumber(text, tie.sender);
            text += '\t';
            appendNumber(text, tie.receiver);
            text += '\t';
            appendNumber(text, tie.value);
            text += '\n';
            out.flushIfLarge();
        }
        out.close();
    });
    return files[n] = path;
}

// The same kind of network as an N x N matrix file, tab-separated.
inline std::string matrixNetworkFile(long n) {
    static std::map<long, std::string> files;
    const auto found = files.find(n);
    if (found != files.end()) return found->second;
    const std::string path = scratchPath("matrix-" + std::to_string(n) + ".txt");
    const std::string fitted = fittedModelFile(n, 5);
    writeInChildProcess(path, [&] {
        std::vector<std::vector<std::pair<uint32_t, int>>> rows(static_cast<size_t>(n));
        for (const Edge& tie : sampleNetwork(fitted, n))
            rows[tie.sender].push_back({tie.receiver, tie.value});
        BufferedFile out(path);
        std::string& text = out.buffer();
        appendNumber(text, n);
        text += '\n';
        for (auto& row : rows) {
            std::sort(row.begin(), row.end());
            auto next = row.begin();
            for (long j = 0; j < n; ++j) {
                int value = 0;
                if (next != row.end() && next->first == j) value = (next++)->second;
                if (j > 0) text += '\t';
                appendNumber(text, value);
            }
            text += '\n';
            out.flushIfLarge();
        }
        out.close();
    });
    return files[n] = path;
}

// The real networks of the data directory ($KORVANE_DATA, by default
// shared/data beside the repository) that are present; their benchmarks are
// registered only when the files exist, so that a machine without the data
// runs the rest.
struct RealNetwork {
    std::string name;
    std::string path;
};

inline std::string dataDirectory() {
    const char* configured = std::getenv("KORVANE_DATA");
    if (configured != nullptr && *configured != '\0') return configured;
    return std::string(KORVANE_SOURCE_DIR) + "/../shared/data";
}

inline const std::vector<RealNetwork>& realNetworks() {
    static const std::vector<RealNetwork> networks = [] {
        std::vector<RealNetwork> present;
        const std::string directory = dataDirectory();
        const std::pair<const char*, const char*> known[] = {{"slashdot", "slashdot-090221.txt"},
                                                             {"epinions", "epinions.txt"}};
        for (const auto& [name, fileName] : known) {
            const std::string file = directory + "/" + fileName;
            if (std::filesystem::is_regular_file(file)) present.push_back({name, file});
        }
        if (present.empty())
            std::fprintf(stderr,
                         "korvane_bench: no real networks in %s (set KORVANE_DATA); their "
                         "benchmarks are left out\n",
                         directory.c_str());
        return present;
    }();
    return networks;
}

// A network to benchmark on: a generated one of N vertices or a real one.
struct NetworkCase {
    std::string label;       // "N:10000" or the real network's name
    long generatedVertices;  // 0 for a real network
    std::string realPath;

    std::string path() const {
        return generatedVertices > 0 ? sparseNetworkFile(generatedVertices) : realPath;
    }
};

inline std::vector<NetworkCase> networkCases() {
    std::vector<NetworkCase> cases;
    for (long n : generatedSizes()) cases.push_back({"N:" + std::to_string(n), n, ""});
    for (const RealNetwork& network : realNetworks())
        cases.push_back({network.name, 0, network.path});
    return cases;
}

// The registration of each file's benchmarks; RegistrationBench.cpp calls
// them in the order in which they run.
void registerModelBenchmarks();
void registerLoaderBenchmarks();
void registerReferenceBenchmarks();
void registerBlockSamplerBenchmarks();
void registerGroupedBenchmarks();

inline long fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long>(size);
}

}  // namespace korvane::bench

#endif
