/*
 * Coordinates threads that draw samples with threads that refit them, through state guarded by one
 * mutex and one condition variable. The drawing side reports progress, a Turn admits each refit,
 * and awaitEstimates holds delivery until openEstimates decides. Notifications wake all waiters
 * because they wait for different conditions.
 */
#include "var/RefitPipeline.h"

namespace korvane {

RefitPipeline::RefitPipeline(int refits) : refitsWhileDrawing(refits < 1 ? 1 : refits) {}

void RefitPipeline::samplesWritten(uint64_t count) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Keeps the highest count: after 5, a late 3 changes nothing.
        if (count > written) written = count;
    }
    changed.notify_all();
}

void RefitPipeline::drawingOver() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        drawing = false;
    }
    changed.notify_all();
}

void RefitPipeline::openEstimates(bool usable) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        drawing = false;
        open = usable;
        // Never reset, so a later openEstimates(true) cannot revive the pipeline.
        if (!usable) givenUp = true;
    }
    changed.notify_all();
}

void RefitPipeline::abandon() {
    openEstimates(false);
}

bool RefitPipeline::abandoned() const {
    std::lock_guard<std::mutex> lock(mutex);
    return givenUp;
}

RefitPipeline::Turn::Turn(RefitPipeline& p, uint64_t sample) : pipeline(p) {
    std::unique_lock<std::mutex> lock(pipeline.mutex);
    pipeline.changed.wait(lock, [&] {
        if (pipeline.givenUp) return true;
        if (!pipeline.drawing) return true;
        // Samples count from 0, so sample 4 needs written to reach 5.
        return pipeline.written > sample &&
               pipeline.runningBesideDrawing < pipeline.refitsWhileDrawing;
    });
    if (pipeline.givenUp) return;
    started = true;
    if (pipeline.drawing) {
        besideDrawing = true;
        ++pipeline.runningBesideDrawing;
    }
}

RefitPipeline::Turn::~Turn() {
    // A Turn admitted after drawing ended took no slot to return.
    if (!besideDrawing) return;
    {
        std::lock_guard<std::mutex> lock(pipeline.mutex);
        --pipeline.runningBesideDrawing;
    }
    pipeline.changed.notify_all();
}

bool RefitPipeline::awaitEstimates() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return open || givenUp; });
    return !givenUp;
}

}  // namespace korvane
