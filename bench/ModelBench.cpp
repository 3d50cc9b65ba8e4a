// The operations of one EM run of the Newton-Raphson excess-trust model, on
// generated and real networks for several class counts:
// - EStep: one fixed-point E-step;
// - MStep: one M-step (alpha, then the Newton-Raphson iterations);
// - EMIteration: one E-step followed by one M-step, one iteration of mode 0;
// - ScoreNegHessian: the score and curvature at one point, called on its own
//   (outside an M-step, so it also computes the tau sums it depends on);
// - LogLLH: the Newton-Raphson objective at one point;
// - LowerBound: the variational lower bound after an M-step.
// Each runs from a state part-way through a fit (a random start and a few EM
// iterations), restored before every timed call so that every call does the
// same work.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <Rmath.h>

#include "BenchSupport.h"
#include "network/EngineSettings.h"
#include "math/matrix.h"
#include "model/DataTypes.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace korvane::bench {
namespace {

// Opens the Newton-Raphson evaluations to the benchmarks.
class ExposedModel : public NRMMExcessTrustModel {
public:
    using NRMMExcessTrustModel::getLogLLH;
    using NRMMExcessTrustModel::getScoreNegHessian;
};

// What an E-step or an M-step reads and changes: tau, the parameters and
// the dyad tables that the M-step leaves for the next E-step.
struct Snapshot {
    DoubleMatrix tau;
    DoubleVector alpha;
    DoubleVector theta;
    double negDen = 0;
    double negRec = 0;
    double posRec = 0;
    DoubleMatrix tables[2];

    static std::array<DoubleMatrix*, 2> tablesOf(MMExcessTrustModel& model) {
        return {&model.kappa, &model.gamma};
    }
    void take(MMExcessTrustModel& model) {
        tau = model.tau;
        alpha = model.alpha;
        theta = model.excessTrustTheta;
        negDen = model.negDenTheta;
        negRec = model.negRecTheta;
        posRec = model.posRecTheta;
        const auto source = tablesOf(model);
        for (size_t t = 0; t < source.size(); ++t) tables[t] = *source[t];
    }
    void restore(MMExcessTrustModel& model) const {
        model.tau = tau;
        model.alpha = alpha;
        model.excessTrustTheta = theta;
        model.negDenTheta = negDen;
        model.negRecTheta = negRec;
        model.posRecTheta = posRec;
        const auto target = tablesOf(model);
        for (size_t t = 0; t < target.size(); ++t) *target[t] = tables[t];
    }
    // The M-step's parameter vector: the K thetas, then the three network
    // parameters.
    DoubleVector params() const {
        DoubleVector p(theta);
        p.push_back(negDen);
        p.push_back(negRec);
        p.push_back(posRec);
        return p;
    }
};

struct Fixture {
    std::string key;
    ExposedModel model;
    Snapshot beforeEStep;  // just after an M-step
    Snapshot beforeMStep;  // just after the following E-step
    bool loaded = false;
    bool reproducible = false;
};

// EM iterations after the random start before the state is kept: past the
// first large moves, where a long fit spends most of its iterations.
constexpr int kWarmIterations = 5;

// The fixture of one network and class count. Benchmarks of the same case
// are registered next to each other, so only the last one is kept: a model
// of 10^6 vertices and 16 classes takes over half a gigabyte.
Fixture& fixture(const NetworkCase& network, int k) {
    static std::unique_ptr<Fixture> current;
    const std::string key = network.label + "/" + std::to_string(k);
    if (current && current->key == key) return *current;
    current.reset();
    current = std::make_unique<Fixture>();
    Fixture& f = *current;
    f.key = key;
    const std::string path = network.path();
    Silence quiet;
    ExposedModel& model = f.model;
    model.setNumOfClasses(k);
    model.setData(path.c_str(), SPARSE_FORMAT, "\t");
    if (!model.hasNetwork()) return f;
    model.setMinTau(EngineSettings().minTau);
    model.setMinAlpha(EngineSettings().minAlpha);
    model.setModel();
    set_seed(1, static_cast<unsigned>(k));
    model.resetParameters();
    for (int iteration = 0; iteration < kWarmIterations; ++iteration) {
        model.runFixedPointEstimationEStep(iteration, 0);
        model.runModelEstimationMStep(iteration);
        quiet.clear();
    }
    f.beforeEStep.take(model);
    model.runFixedPointEstimationEStep(kWarmIterations, 0);
    f.beforeMStep.take(model);
    // A restored state must give the same step again, or the timed calls
    // would not all do the same work.
    f.beforeEStep.restore(model);
    model.runFixedPointEstimationEStep(kWarmIterations, 0);
    f.reproducible = model.tau == f.beforeMStep.tau;
    f.loaded = true;
    return f;
}

enum class Operation { EStep, MStep, EMIteration, ScoreNegHessian, LogLLH, LowerBound };

void runOperation(benchmark::State& state, const NetworkCase& network, int k, Operation op) {
    Fixture& f = fixture(network, k);
    if (!f.loaded) {
        state.SkipWithError(("cannot load " + network.label).c_str());
        return;
    }
    if (!f.reproducible) {
        state.SkipWithError("an E-step from the restored state gives another tau");
        return;
    }
    ExposedModel& model = f.model;
    Silence quiet;
    switch (op) {
        case Operation::EStep:
        case Operation::EMIteration:
            for (auto _ : state) {
                state.PauseTiming();
                f.beforeEStep.restore(model);
                quiet.clear();
                state.ResumeTiming();
                model.runFixedPointEstimationEStep(kWarmIterations, 0);
                if (op == Operation::EMIteration) model.runModelEstimationMStep(kWarmIterations);
            }
            break;
        case Operation::MStep:
            for (auto _ : state) {
                state.PauseTiming();
                f.beforeMStep.restore(model);
                quiet.clear();
                state.ResumeTiming();
                model.runModelEstimationMStep(kWarmIterations);
            }
            break;
        case Operation::ScoreNegHessian: {
            f.beforeMStep.restore(model);
            const DoubleVector params = f.beforeMStep.params();
            Vec u(k + 3);
            Matrix I(k + 3, k + 3);
            for (auto _ : state) {
                model.getScoreNegHessian(params, u, I);
                benchmark::DoNotOptimize(I[0][0]);
            }
            break;
        }
        case Operation::LogLLH: {
            f.beforeMStep.restore(model);
            const DoubleVector params = f.beforeMStep.params();
            for (auto _ : state) benchmark::DoNotOptimize(model.getLogLLH(params));
            break;
        }
        case Operation::LowerBound:
            f.beforeEStep.restore(model);
            for (auto _ : state) benchmark::DoNotOptimize(model.getLLHLowerBound());
            break;
    }
    state.counters["N"] = model.numOfVertices;
}

}  // namespace

void registerModelBenchmarks() {
    const std::pair<const char*, Operation> operations[] = {
        {"EStep", Operation::EStep},
        {"MStep", Operation::MStep},
        {"EMIteration", Operation::EMIteration},
        {"ScoreNegHessian", Operation::ScoreNegHessian},
        {"LogLLH", Operation::LogLLH},
        {"LowerBound", Operation::LowerBound},
    };
    for (const NetworkCase& network : networkCases())
        for (int k : classCounts())
            for (const auto& [name, op] : operations)
                benchmark::RegisterBenchmark(
                    (std::string(name) + "/" + network.label + "/K:" + std::to_string(k)).c_str(),
                    [network, k, op = op](benchmark::State& state) {
                        runOperation(state, network, k, op);
                    })
                    ->Unit(benchmark::kMillisecond);
}

}  // namespace korvane::bench
