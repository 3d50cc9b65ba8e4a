// The block sampler: one synthetic network drawn from a fitted model of N
// vertices with about 6 to 7 ties per vertex. Its cost must grow with N plus the
// ties, not with the N^2 dyads. BlockSampler draws from the process's
// generator into a tie list (Sampler_Stream 1); StreamedBlockSampler draws
// from a sample's own stream, the ties handed to a sink that only counts
// them, as the sample file's writer takes them: side by side in one run, the
// two give the ratio of the drawing alone.
#include <string>

#include <benchmark/benchmark.h>

#include <Rmath.h>

#include "BenchSupport.h"
#include "model/DataTypes.h"
#include "random/CounterStream.h"
#include "var/TieSink.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace korvane::bench {
namespace {

// The sampler of the benchmark's fitted model (arguments N and K).
void loadSampler(const benchmark::State& state,
                 EfficientExcessTrustParametricBoostrapSampler& sampler) {
    const std::string fitted = fittedModelFile(state.range(0), static_cast<int>(state.range(1)));
    sampler.setParameters(fitted.c_str(), "\t");
}

void sampleBench(benchmark::State& state) {
    Silence quiet;
    EfficientExcessTrustParametricBoostrapSampler sampler;
    loadSampler(state, sampler);
    // The same draws on every call of this function, whatever ran before.
    set_seed(1, 2);
    EdgeList Y;
    UnsignedIntVector Z;
    double ties = 0;
    for (auto _ : state) {
        sampler.generateSample(Y, Z);
        ties += static_cast<double>(Y.size());
    }
    state.counters["ties"] = benchmark::Counter(ties, benchmark::Counter::kAvgIterations);
}

class CountedTies : public TieSink {
public:
    void tie(uint32_t, uint32_t, int32_t value) override { count += value != 0; }
    double count = 0;
};

void streamedSampleBench(benchmark::State& state) {
    Silence quiet;
    EfficientExcessTrustParametricBoostrapSampler sampler;
    loadSampler(state, sampler);
    UnsignedIntVector Z;
    CountedTies ties;
    uint64_t sample = 0;
    for (auto _ : state) {
        CounterStream stream(1, sample++, StreamPurpose::Network);
        sampler.drawSample(stream, Z, ties);
    }
    state.counters["ties"] = benchmark::Counter(ties.count, benchmark::Counter::kAvgIterations);
}

}  // namespace

void registerBlockSamplerBenchmarks() {
    for (auto* bench :
         {benchmark::RegisterBenchmark("BlockSampler", sampleBench),
          benchmark::RegisterBenchmark("StreamedBlockSampler", streamedSampleBench)}) {
        bench->ArgNames({"N", "K"})->Unit(benchmark::kMillisecond);
        for (long n : {10000L, kEpinionsVertices, 100000L, 1000000L})
            for (int k : classCounts()) bench->Args({n, k});
    }
}

}  // namespace korvane::bench
