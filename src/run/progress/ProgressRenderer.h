#ifndef KORVANE_RUN_PROGRESS_PROGRESSRENDERER_H
#define KORVANE_RUN_PROGRESS_PROGRESSRENDERER_H

#include <functional>
#include <string>

#include "run/progress/Progress.h"

namespace korvane {

// Where the progress line goes: one line, drawn again in place, and cleared.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void draw(const std::string& line) = 0;
    virtual void clear() = 0;
    // The width the line must stay within.
    virtual int columns() const = 0;
};

// Draws a model's progress on a sink, at most once per interval: the line
// from the moment the job has begun its fits until they are all done, then
// nothing (so the messages at the end of a job stand alone), and a line still
// shown is cleared by finish. Not thread-safe: one thread updates it.
class ProgressRenderer {
public:
    using Clock = std::function<double()>;  // seconds, never going back

    ProgressRenderer(const ProgressModel& model, ProgressSink& sink, Clock clock,
                     double intervalSeconds = 0.25);

    // Draws the line when there is one to show and the last was drawn at
    // least an interval ago; `now` draws it whatever the interval.
    void update(bool now = false);
    void finish();

    int drawings() const { return drawn; }

private:
    const ProgressModel& model;
    ProgressSink& sink;
    const Clock clock;
    const double interval;
    const double start;
    double lastDrawing = 0;
    double fitsSeen = -1;  // when a fit was first seen under way or done
    int drawn = 0;
    bool shown = false;
    bool over = false;
};

}  // namespace korvane

#endif
