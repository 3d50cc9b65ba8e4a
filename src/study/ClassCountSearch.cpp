#include "study/ClassCountSearch.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "math/RunDiagnostics.h"
#include "model/signed/GroupedStarts.h"
#include "model/signed/NeighbourStarts.h"
#include "run/OrderedBatch.h"
#include "run/progress/Progress.h"
#include "run/progress/ProgressDisplay.h"
#include "run/Threads.h"
#include "run/Tuning.h"

namespace korvane {

namespace {

// The threshold search of mode 3 (K = 2 and 3 only, where its grid of cut
// points is affordable).
constexpr size_t kSearchGridPoints = 32;
constexpr size_t kSearchedStarts = 4;

// The share of a split class's weight that its lower half keeps: 0.8 parts
// the halves; 0.55 starts next to the smaller fit with a class copied.
constexpr double kSplitShare = 0.8;
constexpr double kCopyShare = 0.55;

// The names of the kinds of start that the study's table gives.
const char* const kSplitKind = "split of K-1";
const char* const kCopyKind = "copy of K-1";
const char* const kMergeKind = "merge of K+1";
const char* const kSplitMergeKind = "split-merge of K";

// The class with the most vertices (by tau) in rows of K classes.
uint32_t largestClass(const DegreeGroups& groups, const DoubleVector& tau, uint32_t K) {
    std::vector<double> size(K, 0.0);
    for (size_t g = 0; g < groups.size(); ++g)
        for (uint32_t k = 0; k < K; ++k) size[k] += groups.counts[g] * tau[g * K + k];
    return static_cast<uint32_t>(std::max_element(size.begin(), size.end()) - size.begin());
}

}  // namespace

struct ClassCountSearch::Task {
    enum class Kind { Start, Split, Merge, SplitMerge };
    Kind kind = Kind::Start;
    uint32_t K = 0;
    unsigned runNumber = 0;
    // Of a neighbour's start: the neighbour's best tau when the pass began
    // (of a split-merge, K's own), and the classes split (first, with the
    // share) or merged (first and second).
    std::shared_ptr<const DoubleVector> neighbourTau;
    uint32_t first = 0, second = 0;
    double share = 0;
    const char* foundBy = "";
};

struct ClassCountSearch::Result {
    GroupedRunRecord record;
    DoubleVector tau;
    GroupedExcessTrustModel::Parameters parameters;
    std::string foundBy;
    std::string diagnostics;
};

ClassCountSearch::ClassCountSearch(const GroupedNetwork& loaded,
                                   const GroupedFitSettings& fitSettings,
                                   const ClassCountSearchRules& searchRules,
                                   FilesOfClassCount files)
    : network(loaded), settings(fitSettings), rules(searchRules), filesOf(std::move(files)) {}

ClassCountSearch::~ClassCountSearch() = default;

void ClassCountSearch::addStarts(std::vector<Task>& tasks, ClassCountState& state, long count) {
    for (long i = 0; i < count; ++i) {
        Task task;
        task.K = state.K;
        task.runNumber = state.nextStartRun++;
        tasks.push_back(task);
    }
}

void ClassCountSearch::addNeighbourStarts(std::vector<Task>& tasks, ClassCountState& state,
                                          const std::vector<uint32_t>& changed) {
    const uint32_t K = state.K;
    const auto hasChanged = [&changed](uint32_t k) {
        return std::find(changed.begin(), changed.end(), k) != changed.end();
    };
    const auto add = [&](Task task) {
        task.K = K;
        task.runNumber = kNeighbourRuns + 1 + state.nextNeighbourRun++;
        tasks.push_back(task);
    };
    auto smaller = byK.find(K - 1);
    if (K > 1 && smaller != byK.end() && hasChanged(K - 1) && smaller->second.ledger->hasBest()) {
        const GroupedExcessTrustModel& fit = smaller->second.ledger->bestFit();
        const auto tau = std::make_shared<const DoubleVector>(fit.tau());
        for (uint32_t c = 0; c < K - 1; ++c) {
            Task task;
            task.kind = Task::Kind::Split;
            task.neighbourTau = tau;
            task.first = c;
            task.share = kSplitShare;
            task.foundBy = kSplitKind;
            add(task);
        }
        // The largest class copied: a start next to the smaller fit itself,
        // so that K's best is never below K - 1's.
        const DoubleVector& alpha = fit.parameters().alpha;
        Task copy;
        copy.kind = Task::Kind::Split;
        copy.neighbourTau = tau;
        copy.first =
            static_cast<uint32_t>(std::max_element(alpha.begin(), alpha.end()) - alpha.begin());
        copy.share = kCopyShare;
        copy.foundBy = kCopyKind;
        add(copy);
    }
    // One start per pair of classes of a fit that are adjacent on the line
    // of sums.
    const auto addAdjacentPairs = [&](Task::Kind kind, const GroupedExcessTrustModel& fit,
                                      uint32_t classes, const char* foundBy) {
        const auto tau = std::make_shared<const DoubleVector>(fit.tau());
        const std::vector<uint32_t> order = classesBySum(*network.groups, fit.tau(), classes);
        for (uint32_t j = 0; j + 1 < order.size(); ++j) {
            Task task;
            task.kind = kind;
            task.neighbourTau = tau;
            task.first = order[j];
            task.second = order[j + 1];
            task.share = kSplitShare;
            task.foundBy = foundBy;
            add(task);
        }
    };
    auto larger = byK.find(K + 1);
    if (larger != byK.end() && hasChanged(K + 1) && larger->second.ledger->hasBest())
        addAdjacentPairs(Task::Kind::Merge, larger->second.ledger->bestFit(), K + 1, kMergeKind);
    // At the ends of the range, where a neighbour is missing: K's own best
    // with two classes adjacent on the line of sums merged and the largest
    // of the others split, a move between optima of the same K.
    const bool atEnd = byK.find(K + 1) == byK.end() || byK.find(K - 1) == byK.end();
    if (atEnd && K >= 3 && hasChanged(K) && state.ledger->hasBest())
        addAdjacentPairs(Task::Kind::SplitMerge, state.ledger->bestFit(), K, kSplitMergeKind);
}

bool ClassCountSearch::agrees(const ClassCountState& state) const {
    return state.runsAtBest >= rules.agreeingRuns;
}

void ClassCountSearch::countRunsAtBest(ClassCountState& state) const {
    state.runsAtBest = 0;
    if (!state.ledger->hasBest()) return;
    const double best = state.ledger->bestBound();
    for (double bound : state.bounds)
        if (best - bound <= rules.agreement * std::fabs(best)) ++state.runsAtBest;
}

std::vector<uint32_t> ClassCountSearch::runTasks(std::vector<Task>& tasks) {
    std::map<uint32_t, double> before;
    for (const auto& entry : byK)
        before[entry.first] = entry.second.ledger->hasBest()
                                  ? entry.second.ledger->bestBound()
                                  : -std::numeric_limits<double>::infinity();
    const DegreeGroups& groups = *network.groups;
    const auto fit = [&](int, long index) {
        const Task& task = tasks[static_cast<size_t>(index)];
        const FitProgress progress;
        GroupedExcessTrustModel model(groups, network.counts, task.K, network.minTau,
                                      network.minAlpha);
        Result result;
        result.record.runNumber = task.runNumber;
        DoubleVector rows;
        std::ostringstream start;
        switch (task.kind) {
            case Task::Kind::Start: {
                CounterStream stream = runStartStream(rules.seed, task.runNumber);
                const GroupedStart drawn = startForRun(task.runNumber, groups.counts, task.K,
                                                       byK.at(task.K).searched, stream);
                rows = drawn.rows;
                start << describeStart(drawn);
                result.foundBy = startKindName(drawn.kind);
                break;
            }
            case Task::Kind::Split:
                rows =
                    splitClassRows(groups, *task.neighbourTau, task.K - 1, task.first, task.share);
                start << (task.share == kSplitShare ? "split" : "copy") << " of class "
                      << task.first << " of K = " << task.K - 1;
                result.foundBy = task.foundBy;
                break;
            case Task::Kind::SplitMerge: {
                const DoubleVector merged =
                    mergeClassRows(*task.neighbourTau, task.K, task.first, task.second);
                rows = splitClassRows(groups, merged, task.K - 1,
                                      largestClass(groups, merged, task.K - 1), task.share);
                start << "merge of classes " << std::min(task.first, task.second) << " and "
                      << std::max(task.first, task.second) << " and split of the largest";
                result.foundBy = task.foundBy;
                break;
            }
            case Task::Kind::Merge:
                rows = mergeClassRows(*task.neighbourTau, task.K + 1, task.first, task.second);
                start << "merge of classes " << std::min(task.first, task.second) << " and "
                      << std::max(task.first, task.second) << " of K = " << task.K + 1;
                result.foundBy = task.foundBy;
                break;
        }
        result.record.start = start.str();
        {
            RunDiagnostics diagnostics("run");
            result.record.outcome = fitFromStart(model, rows, settings);
            result.diagnostics = diagnostics.text();
        }
        result.tau = model.tau();
        result.parameters = model.parameters();
        return result;
    };
    const auto record = [&](long, Result& result, const std::string& output) {
        std::cout << output;
        std::cerr << result.diagnostics << std::flush;
        const uint32_t K = static_cast<uint32_t>(result.parameters.theta.size());
        ClassCountState& state = byK.at(K);
        GroupedExcessTrustModel fitted(groups, network.counts, K, network.minTau, network.minAlpha);
        fitted.setState(result.tau, result.parameters);
        const unsigned bestBefore = state.ledger->bestRun();
        const bool hadBest = state.ledger->hasBest();
        ++state.runs;
        ++fittedRuns;
        if (state.ledger->record(result.record, fitted)) {
            state.bounds.push_back(result.record.outcome.bound);
            if (!hadBest || state.ledger->bestRun() != bestBefore) state.foundBy = result.foundBy;
        }
    };
    // Fits of one K hold its D x K rows a few times over.
    const size_t bytesPerTask = (network.groups->size() * 16 + 64) * sizeof(double) * 8;
    const int threads = chooseThreadCount(static_cast<long>(tasks.size()), bytesPerTask);
    {
        ProgressDisplay display;
        display.begin(static_cast<long>(tasks.size()), 0);
        // The batch holds the two functions by reference.
        const OrderedBatch<Result>::Task fitTask = fit;
        const OrderedBatch<Result>::Delivery delivery = record;
        OrderedBatch<Result> batch(static_cast<long>(tasks.size()), fitTask, delivery,
                                   tuning::kBatchWindowPerThread * threads);
        batch.run(threads);
    }
    std::vector<uint32_t> risen;
    for (auto& entry : byK) {
        ClassCountState& state = entry.second;
        countRunsAtBest(state);
        if (!state.ledger->hasBest()) continue;
        const double was = before.count(entry.first) ? before[entry.first]
                                                     : -std::numeric_limits<double>::infinity();
        const double now = state.ledger->bestBound();
        if (!std::isfinite(was) || now - was > rules.agreement * std::fabs(was))
            risen.push_back(entry.first);
    }
    tasks.clear();
    return risen;
}

void ClassCountSearch::search(uint32_t from, uint32_t to) {
    std::vector<Task> tasks;
    std::vector<uint32_t> added;
    for (uint32_t K = from; K <= to; ++K) {
        if (byK.count(K)) continue;
        ClassCountState& state = byK[K];
        state.K = K;
        GroupedExcessTrustModel shape(*network.groups, network.counts, K, network.minTau,
                                      network.minAlpha);
        state.ledger.reset(new GroupedRunLedger(filesOf(K), shape, settings.maxIterations));
        if (K == 2 || K == 3)
            state.searched = searchThresholds(shape, kSearchGridPoints, kSearchedStarts).best;
        addStarts(tasks, state, rules.firstStarts);
        added.push_back(K);
    }
    std::vector<uint32_t> changed = runTasks(tasks);
    // The neighbours of the class counts just added see them as changed.
    for (uint32_t K : added)
        if (std::find(changed.begin(), changed.end(), K) == changed.end()) changed.push_back(K);
    int passes = 0;
    for (;;) {
        if (passes < rules.maxPasses)
            // Whatever the cap: they run only while some best rises.
            for (auto& entry : byK) addNeighbourStarts(tasks, entry.second, changed);
        if (!tasks.empty()) {
            ++passes;
        } else {
            // Settled: more starts where too few runs reached the best, as
            // many as the class count has had (at least those missing), so
            // that the rounds stay few and wide.
            for (auto& entry : byK) {
                ClassCountState& state = entry.second;
                const long room = rules.maxRuns - state.runs;
                if (agrees(state) || room <= 0) continue;
                const long missing = rules.agreeingRuns - state.runsAtBest;
                addStarts(tasks, state, std::min(room, std::max(missing, state.runs)));
            }
            if (tasks.empty()) break;
        }
        changed = runTasks(tasks);
    }
    for (auto& entry : byK) {
        ClassCountState& state = entry.second;
        state.hitCap = !agrees(state) && state.runs >= rules.maxRuns;
    }
}

bool ClassCountSearch::finish(std::ostream& accounts) {
    bool whole = true;
    for (auto& entry : byK) {
        ClassCountState& state = entry.second;
        state.ledger->mergeBest(state.runs);
        accounts << "K = " << entry.first << ": ";
        state.ledger->writeAccount(accounts);
        if (state.ledger->hasLostResults()) whole = false;
    }
    return whole;
}

}  // namespace korvane
