/*
 * Gathers the progress of fits in atomics and condenses them into snapshots. A FitProgress picks
 * up the installed model, claims a place in it and becomes its thread's current fit;
 * noteFitIteration reaches the place through that pointer. Its destructor counts the fit as done
 * and makes the outer fit current again. The model must be installed before a fit starts for that
 * fit to count, and must outlive it.
 */
#include "run/progress/Progress.h"

#include <algorithm>

namespace korvane {

namespace {

std::atomic<ProgressModel*> installedModel{nullptr};

// The innermost fit under way on this thread.
thread_local FitProgress* currentFit = nullptr;

}  // namespace

ProgressModel::ProgressModel() {
    for (std::atomic<int>& place : places) place.store(kFree, std::memory_order_relaxed);
}

void ProgressModel::begin(long fitCount, long sampleCount) {
    fits.store(fitCount, std::memory_order_relaxed);
    samples.store(sampleCount, std::memory_order_relaxed);
    // Stored last, with release: a snapshot that sees begun as true also sees the two totals
    // stored above.
    begun.store(true, std::memory_order_release);
}

double ProgressModel::Snapshot::shareDone() const {
    if (fits <= 0) return begun ? 1.0 : 0.0;
    // With 10 fits, 4 done and two running at 50 and 25 of 100 iterations, runningShare is 0.75
    // and the share 0.475.
    const double share = (static_cast<double>(done) + runningShare) / static_cast<double>(fits);
    return std::min(1.0, std::max(0.0, share));
}

ProgressModel::Snapshot ProgressModel::snapshot() const {
    Snapshot shot;
    shot.begun = begun.load(std::memory_order_acquire);
    shot.fits = fits.load(std::memory_order_relaxed);
    shot.samples = samples.load(std::memory_order_relaxed);
    shot.drawn = drawn.load(std::memory_order_relaxed);
    shot.done = done.load(std::memory_order_relaxed);
    shot.iterationLimit = iterationLimit.load(std::memory_order_relaxed);
    for (const std::atomic<int>& place : places) {
        const int completed = place.load(std::memory_order_relaxed);
        if (completed == kFree) continue;
        // The first followed fit sets both bounds, so running may be raised only after both tests.
        if (shot.running == 0 || completed < shot.lowestIteration) shot.lowestIteration = completed;
        if (shot.running == 0 || completed > shot.highestIteration)
            shot.highestIteration = completed;
        ++shot.running;
        if (shot.iterationLimit > 0)
            shot.runningShare += static_cast<double>(std::min(completed, shot.iterationLimit)) /
                                 static_cast<double>(shot.iterationLimit);
    }
    return shot;
}

int ProgressModel::startFit() {
    for (int p = 0; p < kFollowedFits; ++p) {
        // Set anew for each place, because a failed exchange overwrites it with the value found.
        int expected = kFree;
        if (places[static_cast<size_t>(p)].compare_exchange_strong(expected, 0,
                                                                   std::memory_order_relaxed))
            return p;
    }
    return -1;
}

void ProgressModel::reportIterations(int place, int completed, int limit) {
    if (limit > 0) iterationLimit.store(limit, std::memory_order_relaxed);
    // A negative count is raised to 0, since -1 is kFree and would open the place to another fit.
    if (place >= 0)
        places[static_cast<size_t>(place)].store(std::max(0, completed), std::memory_order_relaxed);
}

void ProgressModel::endFit(int place) {
    // Counted done before its place is given back: a snapshot in between
    // counts it twice rather than not at all.
    done.fetch_add(1, std::memory_order_relaxed);
    if (place >= 0) places[static_cast<size_t>(place)].store(kFree, std::memory_order_relaxed);
}

ProgressModel::Installed::Installed(ProgressModel& model) {
    installedModel.store(&model, std::memory_order_release);
}

ProgressModel::Installed::~Installed() {
    installedModel.store(nullptr, std::memory_order_release);
}

ProgressModel* ProgressModel::installed() {
    return installedModel.load(std::memory_order_acquire);
}

// The model is looked up once, so the fit ends on the one it started on.
FitProgress::FitProgress() : model(ProgressModel::installed()), place(-1), outer(currentFit) {
    if (model != nullptr) place = model->startFit();
    currentFit = this;
}

FitProgress::~FitProgress() {
    if (model != nullptr) model->endFit(place);
    currentFit = outer;
}

void noteFitIteration(int completed, int limit) {
    const FitProgress* fit = currentFit;
    if (fit != nullptr && fit->model != nullptr)
        fit->model->reportIterations(fit->place, completed, limit);
}

void noteSampleDrawn() {
    if (ProgressModel* model = ProgressModel::installed()) model->sampleDrawn();
}

}  // namespace korvane
