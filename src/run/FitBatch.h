#ifndef KORVANE_RUN_FITBATCH_H
#define KORVANE_RUN_FITBATCH_H

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "run/Console.h"
#include "run/OrderedBatch.h"
#include "run/Threads.h"

namespace korvane {

// How a thread budget is split over count fits: threads go to fits first
// (one each, at most one per fit), and the ones left over speed up each
// fit's inner work (spare per fit, at least its own).
struct FitThreads {
    FitThreads(int budget, long count)
        : threads(count > 1 ? static_cast<int>(std::min<long>(budget, count)) : 1),
          spare(std::max(1, budget / threads)) {}
    int threads;
    int spare;
};

// A batch of fits side by side (the EM starts of an estimation, the refits of
// a bootstrap), on the workers of an ordered batch: every seat fits on a model
// of its own, whose inner work takes the threads it is granted from `share`
// while the batch lives, and the fits are delivered in order, their messages
// on standard output as if they had run one after the other. Model is the fit
// model type (setThreadShare).
template <class Model>
class FitBatch {
public:
    FitBatch(ThreadShare& s, int seats) : share(s), models(static_cast<size_t>(seats), nullptr) {}
    // The models stop taking threads from the share, which may go after this.
    ~FitBatch() {
        for (Model* model : models)
            if (model != nullptr) model->setThreadShare(nullptr);
    }
    FitBatch(const FitBatch&) = delete;
    FitBatch& operator=(const FitBatch&) = delete;

    int seats() const { return static_cast<int>(models.size()); }
    // The model of a seat, null until one is given; only the seat's worker
    // (or the caller, outside run) uses it.
    Model* model(int seat) const { return models[static_cast<size_t>(seat)]; }
    void setModel(int seat, Model* model) {
        if (model != nullptr) model->setThreadShare(&share);
        Model*& held = models[static_cast<size_t>(seat)];
        if (held != nullptr) held->setThreadShare(nullptr);
        held = model;
    }

    // Runs fit(seat, index) for the indexes 0 .. count-1 and hands each
    // result to deliver, in order, with its messages (see runInTaskOrder).
    template <class Result>
    void run(long count, const std::function<Result(int, long)>& fit,
             const std::function<void(long, Result&, const std::string&)>& deliver,
             long window = 0) {
        runInTaskOrder<Result>(seats(), count, fit, deliver, window);
    }

    // Shows a delivered fit's messages on standard output; a fit that ran
    // switched its stream to the trace format, and standard output takes it
    // too, as it would had the fit written there.
    static void show(const std::string& output, bool fitRan) {
        std::cout << output << std::flush;
        if (fitRan) useTraceNumberFormat(std::cout);
    }

private:
    ThreadShare& share;
    std::vector<Model*> models;
};

}  // namespace korvane

#endif
