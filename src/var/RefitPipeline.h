#ifndef KORVANE_VAR_REFITPIPELINE_H
#define KORVANE_VAR_REFITPIPELINE_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace korvane {

// Lets the refits of a bootstrap begin while its samples are still being
// drawn. A refit waits for its sample's files and, while the drawing goes on,
// for one of the cores the drawing leaves; its estimate is delivered only
// once the estimate directory is there. Abandoning (no estimate directory, or
// a failure) releases every waiting side at once.
class RefitPipeline {
public:
    // refitsWhileDrawing (at least 1): refits that may run beside the drawing.
    explicit RefitPipeline(int refitsWhileDrawing);
    RefitPipeline(const RefitPipeline&) = delete;
    RefitPipeline& operator=(const RefitPipeline&) = delete;

    // The drawing side: the files of the first `count` samples are complete;
    // no more samples will be written; the estimates may be delivered (or,
    // with usable false, are abandoned).
    void samplesWritten(uint64_t count);
    void drawingOver();
    void openEstimates(bool usable);
    void abandon();
    bool abandoned() const;

    // A refit's place, held while it lives: the constructor waits until
    // sample `sample` (counted from 0) is written and the refit may run now,
    // or until the pipeline is abandoned (go() false).
    class Turn {
    public:
        Turn(RefitPipeline& pipeline, uint64_t sample);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        bool go() const { return started; }

    private:
        RefitPipeline& pipeline;
        bool started = false;
        bool besideDrawing = false;  // holds one of the cores left to refits
    };

    // The delivering side: waits until the estimates are open; false when
    // they are abandoned.
    bool awaitEstimates();

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    const int refitsWhileDrawing;
    int runningBesideDrawing = 0;
    uint64_t written = 0;
    bool drawing = true;
    bool open = false;
    bool givenUp = false;
};

}  // namespace korvane

#endif
