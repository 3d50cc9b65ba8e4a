// Reference points against which the speed of the program is judged, each
// written the plain way:
// - PlainParse: a whole-file parse of a sparse network that computes the
//   statistics the loader computes (received-sign sums, negative ties, mutual
//   negative and mutual positive pairs); PlainParseHashSet the same with a
//   hash set of pending ties;
// - PlainPassNK2: one O(N K^2) pass over an N x K matrix of doubles, the
//   floor for any operation that touches every vertex and class pair.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "model/DataTypes.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace korvane::bench {
namespace {

struct PlainStatistics {
    long vertices = 0;
    long ties = 0;
    std::vector<double> received;
    double negatives = 0;
    double negativeMutual = 0;
    double positiveMutual = 0;
};

bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    text.resize(size > 0 ? static_cast<size_t>(size) : 0);
    const size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    return read == text.size();
}

// Reads the file into memory and strtol's three fields per line. The mutual
// pairs are found either with a hash set of pending ties, a tie being mutual
// when its reverse of the same sign is pending (the loader's rule), or by
// sorting: the ties i -> j with i < j and the reversed ties j -> i with j > i
// of each sign are sorted, and the mutual pairs are their common entries.
enum class MutualPairs { Sort, UnorderedSet };

bool plainParse(const std::string& path, MutualPairs method, PlainStatistics& stats) {
    std::string text;
    if (!readWholeFile(path, text)) return false;
    const char* p = text.c_str();
    char* end = nullptr;
    stats = PlainStatistics();
    stats.vertices = std::strtol(p, &end, 10);
    p = end;
    stats.received.assign(static_cast<size_t>(stats.vertices), 0.0);
    std::unordered_set<uint64_t> pending[2];        // [0] negative, [1] positive
    std::vector<uint64_t> forward[2], backward[2];  // i < j, and j > i reversed
    for (;;) {
        const long i = std::strtol(p, &end, 10);
        if (end == p) break;
        const long j = std::strtol(end, &end, 10);
        const long value = std::strtol(end, &end, 10);
        p = end;
        if (i == j || i < 0 || j < 0 || i >= stats.vertices || j >= stats.vertices) continue;
        ++stats.ties;
        stats.received[static_cast<size_t>(j)] += static_cast<double>(value);
        if (value == -1) stats.negatives += 1;
        if (value != -1 && value != 1) continue;
        const int sign = value == 1 ? 1 : 0;
        const uint64_t tie = static_cast<uint64_t>(i) << 32 | static_cast<uint64_t>(j);
        const uint64_t reverse = static_cast<uint64_t>(j) << 32 | static_cast<uint64_t>(i);
        if (method == MutualPairs::UnorderedSet) {
            if (pending[sign].erase(reverse))
                (sign ? stats.positiveMutual : stats.negativeMutual) += 1;
            else
                pending[sign].insert(tie);
        } else if (i < j) {
            forward[sign].push_back(tie);
        } else {
            backward[sign].push_back(reverse);
        }
    }
    if (method == MutualPairs::Sort) {
        for (int sign = 0; sign < 2; ++sign) {
            std::sort(forward[sign].begin(), forward[sign].end());
            std::sort(backward[sign].begin(), backward[sign].end());
            double common = 0;
            auto a = forward[sign].begin();
            auto b = backward[sign].begin();
            while (a != forward[sign].end() && b != backward[sign].end()) {
                if (*a < *b) {
                    ++a;
                } else if (*b < *a) {
                    ++b;
                } else {
                    common += 1;
                    ++a;
                    ++b;
                }
            }
            (sign ? stats.positiveMutual : stats.negativeMutual) = common;
        }
    }
    return true;
}

// Whether the plain parse finds the statistics of the loader on this file:
// a reference that computed less would flatter the ratio. Checked once per
// file.
bool agreesWithLoader(const std::string& path, MutualPairs method) {
    static std::map<std::pair<std::string, MutualPairs>, bool> checked;
    const auto found = checked.find({path, method});
    if (found != checked.end()) return found->second;
    PlainStatistics plain;
    bool same = plainParse(path, method, plain);
    {
        Silence quiet;
        NRMMExcessTrustModel model;
        model.setData(path.c_str(), SPARSE_FORMAT, "\t");
        same = same && model.hasNetwork() && plain.vertices == model.numOfVertices &&
               plain.ties == model.numOfEdges && plain.received == model.excessTrustDegrees &&
               plain.negatives == model.negDensity &&
               plain.negativeMutual == model.negReciprocity &&
               plain.positiveMutual == model.posReciprocity;
    }
    return checked[{path, method}] = same;
}

void plainParseBench(benchmark::State& state, const std::string& path, MutualPairs method) {
    if (!agreesWithLoader(path, method)) {
        state.SkipWithError(("the plain parse and the loader disagree on " + path).c_str());
        return;
    }
    PlainStatistics stats;
    for (auto _ : state) {
        plainParse(path, method, stats);
        benchmark::DoNotOptimize(stats.positiveMutual);
    }
    state.counters["ties"] = static_cast<double>(stats.ties);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileSize(path));
}

// for i, for k, for l: acc += tau[i][k] * M[k][l], one accumulator, with the
// project's floating-point flags (no contraction, no reassociation).
void plainPassBench(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const size_t k = static_cast<size_t>(state.range(1));
    std::mt19937_64 generator(42);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> tau(n * k);
    std::vector<double> m(k * k);
    for (double& x : tau) x = uniform(generator);
    for (double& x : m) x = uniform(generator);
    for (auto _ : state) {
        double acc = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < k; ++c)
                for (size_t l = 0; l < k; ++l) acc += tau[i * k + c] * m[c * k + l];
        benchmark::DoNotOptimize(acc);
    }
}

}  // namespace

void registerReferenceBenchmarks() {
    // PlainParse sorts, the faster of the two plain ways and so the stricter
    // reference; PlainParseHashSet shows what a node-based hash set costs.
    for (const NetworkCase& network : networkCases())
        for (const auto& [name, method] :
             {std::pair<const char*, MutualPairs>{"PlainParse/", MutualPairs::Sort},
              std::pair<const char*, MutualPairs>{"PlainParseHashSet/", MutualPairs::UnorderedSet}})
            benchmark::RegisterBenchmark((name + network.label).c_str(),
                                         [network, method = method](benchmark::State& state) {
                                             plainParseBench(state, network.path(), method);
                                         })
                ->Unit(benchmark::kMillisecond);
    auto* pass = benchmark::RegisterBenchmark("PlainPassNK2", plainPassBench);
    pass->ArgNames({"N", "K"})->Unit(benchmark::kMillisecond);
    // The generated sizes, and those of Slashdot and Epinions.
    for (long n : {10000L, 82140L, kEpinionsVertices, 100000L, 1000000L})
        for (int k : classCounts()) pass->Args({n, k});
}

}  // namespace korvane::bench
