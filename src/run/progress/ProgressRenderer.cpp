#include "run/progress/ProgressRenderer.h"

#include <algorithm>
#include <utility>

#include "run/progress/ProgressLine.h"

namespace korvane {

ProgressRenderer::ProgressRenderer(const ProgressModel& m, ProgressSink& s, Clock c,
                                   double intervalSeconds)
    : model(m), sink(s), clock(std::move(c)), interval(intervalSeconds), start(clock()) {}

void ProgressRenderer::update(bool now) {
    if (over) return;
    const double time = clock();
    if (!now && drawn > 0 && time - lastDrawing < interval) return;
    const ProgressModel::Snapshot shot = model.snapshot();
    if (!shot.begun) return;
    if (shot.allDone()) {
        finish();
        return;
    }
    // The pace is taken from the fits' own time: loading the network, or
    // drawing samples before any refit begins, says nothing about it.
    if (fitsSeen < 0 && (shot.running > 0 || shot.done > 0)) fitsSeen = time;
    const double left = fitsSeen < 0 ? -1 : remainingSeconds(shot.shareDone(), time - fitsSeen);
    // The last column stays free: a line that fills it wraps on some
    // terminals, and the carriage return would then go back to the wrong row.
    // A line too long in full is drawn compact, and cut if need be.
    const size_t width = static_cast<size_t>(std::max(1, sink.columns() - 1));
    std::string line = progressLine(shot, time - start, left);
    if (line.size() > width) line = progressLine(shot, time - start, left, true);
    if (line.size() > width) line.resize(width);
    sink.draw(line);
    shown = true;
    lastDrawing = time;
    ++drawn;
}

void ProgressRenderer::finish() {
    over = true;
    if (!shown) return;
    sink.clear();
    shown = false;
}

}  // namespace korvane
