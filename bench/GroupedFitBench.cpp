// Benchmarks of the fit over degree groups (mode 3) on the real networks,
// loading excluded:
// - GroupedRun: one run to convergence from a random start (the same start
//   every time), as mode 3 makes it (coordinate steps and squared
//   extrapolation), without the extrapolation, and with the per-vertex
//   engine's fixed-point E-step alone, with and without it, side by side;
//   the counters give the iterations and the bound;
// - GroupedEMIteration: one E-step and one M-step over the groups, to set
//   beside EMIteration of ModelBench, the same iteration over the vertices.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <Rmath.h>

#include "BenchSupport.h"
#include "network/EngineSettings.h"
#include "grouped/GroupedFit.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"
#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace korvane::bench {
namespace {

struct GroupedFixture {
    std::string path;
    DegreeGroups groups;
    NetworkSignCounts counts;
    bool loaded = false;
};

// The network's groups, loaded once per network.
GroupedFixture& groupedFixture(const std::string& path) {
    static std::unique_ptr<GroupedFixture> current;
    if (current && current->path == path) return *current;
    current = std::make_unique<GroupedFixture>();
    current->path = path;
    Silence quiet;
    NRMMExcessTrustModel network;
    network.setData(path.c_str(), SPARSE_FORMAT, "\t");
    if (!network.hasNetwork()) return *current;
    current->groups = DegreeGroups::of(network.excessTrustDegrees);
    current->counts = {network.negDensity, network.negReciprocity, network.posReciprocity};
    current->loaded = true;
    return *current;
}

DoubleVector randomRows(size_t D, int k) {
    set_seed(1, static_cast<unsigned>(k));
    DoubleVector rows(D * static_cast<size_t>(k));
    for (double& entry : rows) entry = runif(0, 1);
    return rows;
}

void groupedRun(benchmark::State& state, const RealNetwork& network, int k,
                GroupedAcceleration acceleration, bool coordinateSteps) {
    GroupedFixture& f = groupedFixture(network.path);
    if (!f.loaded) {
        state.SkipWithError(("cannot load " + network.name).c_str());
        return;
    }
    const EngineSettings defaults;
    GroupedExcessTrustModel model(f.groups, f.counts, static_cast<uint32_t>(k), defaults.minTau,
                                  defaults.minAlpha);
    const DoubleVector rows = randomRows(f.groups.size(), k);
    GroupedFitSettings settings;
    settings.acceleration = acceleration;
    settings.coordinateSteps = coordinateSteps;
    GroupedRunOutcome outcome;
    for (auto _ : state) {
        model.start(rows);
        outcome = fitToConvergence(model, settings);
    }
    state.counters["iterations"] = static_cast<double>(outcome.iterations);
    state.counters["bound"] = outcome.bound;
    state.counters["groups"] = static_cast<double>(f.groups.size());
}

void groupedIteration(benchmark::State& state, const RealNetwork& network, int k) {
    GroupedFixture& f = groupedFixture(network.path);
    if (!f.loaded) {
        state.SkipWithError(("cannot load " + network.name).c_str());
        return;
    }
    const EngineSettings defaults;
    GroupedExcessTrustModel model(f.groups, f.counts, static_cast<uint32_t>(k), defaults.minTau,
                                  defaults.minAlpha);
    model.start(randomRows(f.groups.size(), k));
    // Past the first large moves, as EMIteration of ModelBench.
    for (int iteration = 0; iteration < 5; ++iteration) {
        model.eStep();
        model.mStep();
    }
    const DoubleVector tau = model.tau();
    const GroupedExcessTrustModel::Parameters parameters = model.parameters();
    for (auto _ : state) {
        state.PauseTiming();
        model.setState(tau, parameters);
        state.ResumeTiming();
        model.eStep();
        model.mStep();
    }
}

}  // namespace

void registerGroupedBenchmarks() {
    for (const RealNetwork& network : realNetworks())
        for (int k : {2, 3, 5, 8}) {
            const std::string suffix = network.name + "/K:" + std::to_string(k);
            struct Scheme {
                const char* name;
                GroupedAcceleration acceleration;
                bool coordinateSteps;
            };
            for (const Scheme& scheme :
                 {Scheme{"mode3", GroupedAcceleration::Squared, true},
                  Scheme{"coordinate-plain", GroupedAcceleration::None, true},
                  Scheme{"fixed-point-squared", GroupedAcceleration::Squared, false},
                  Scheme{"fixed-point-plain", GroupedAcceleration::None, false}})
                benchmark::RegisterBenchmark(("GroupedRun/" + suffix + "/" + scheme.name).c_str(),
                                             [network, k, scheme](benchmark::State& state) {
                                                 groupedRun(state, network, k, scheme.acceleration,
                                                            scheme.coordinateSteps);
                                             })
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                ("GroupedEMIteration/" + suffix).c_str(),
                [network, k](benchmark::State& state) { groupedIteration(state, network, k); })
                ->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace korvane::bench
