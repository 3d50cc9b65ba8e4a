// The network loader: a whole load (open, parse, statistics) of sparse files
// of generated and real networks, and of matrix files. Compare with the
// PlainParse reference of ReferenceBench.cpp on the same files.
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "model/DataTypes.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace korvane::bench {
namespace {

void loadFile(benchmark::State& state, const std::string& path, int format) {
    Silence quiet;
    uint32_t ties = 0;
    for (auto _ : state) {
        // A fresh model per load, as a process that loads its network once (the
        // model of the estimation modes).
        NRMMExcessTrustModel model;
        model.setData(path.c_str(), format, "\t");
        if (!model.hasNetwork()) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        ties = model.numOfEdges;
        benchmark::DoNotOptimize(model.negReciprocity);
        quiet.clear();
    }
    state.counters["ties"] = ties;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileSize(path));
}

}  // namespace

void registerLoaderBenchmarks() {
    for (const NetworkCase& network : networkCases())
        benchmark::RegisterBenchmark(
            ("LoadSparse/" + network.label).c_str(),
            [network](benchmark::State& state) { loadFile(state, network.path(), SPARSE_FORMAT); })
            ->Unit(benchmark::kMillisecond);
    // A matrix file holds N^2 fields: 10^4 vertices make a 200 MB file, the
    // largest size worth writing at set-up.
    for (long n : {1000L, 10000L})
        benchmark::RegisterBenchmark(
            ("LoadMatrix/N:" + std::to_string(n)).c_str(),
            [n](benchmark::State& state) { loadFile(state, matrixNetworkFile(n), MATRIX_FORMAT); })
            ->Unit(benchmark::kMillisecond);
}

}  // namespace korvane::bench
