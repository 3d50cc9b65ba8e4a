#ifndef KORVANE_RUN_PROGRESS_PROGRESS_H
#define KORVANE_RUN_PROGRESS_PROGRESS_H

#include <array>
#include <atomic>

namespace korvane {

// How far the fits of one job (the EM runs of an estimation, the refits of a
// bootstrap) have got, for the progress line. The fits report to it as they
// go, from whatever thread runs them, without a lock; the renderer reads it
// a few times a second. Its numbers are each exact, but read one after the
// other, so a snapshot may mix instants a few iterations apart.
class ProgressModel {
public:
    // Fits under way whose iteration is followed; more count as done when
    // they end, but show no iteration meanwhile.
    static constexpr int kFollowedFits = 256;

    ProgressModel();
    ProgressModel(const ProgressModel&) = delete;
    ProgressModel& operator=(const ProgressModel&) = delete;

    // The job has `fits` fits to make and, in a bootstrap, `samples`
    // samples to draw first (0 for an estimation).
    void begin(long fits, long samples);

    struct Snapshot {
        bool begun = false;
        long fits = 0;
        long done = 0;     // fits ended
        long samples = 0;  // to draw; 0 in an estimation
        long drawn = 0;
        int running = 0;           // fits under way (followed ones)
        int lowestIteration = 0;   // iterations completed by the least advanced of them
        int highestIteration = 0;  // and by the most advanced
        int iterationLimit = 0;    // of each fit; 0 until a fit has reported one
        double runningShare = 0;   // the running fits' completed iterations, in fits

        // The part of all fits done, from 0 to 1: ended fits count whole,
        // running ones by their iterations out of the limit (a fit that its
        // convergence test ends early so counts less than it took).
        double shareDone() const;
        bool allDone() const { return begun && done >= fits; }
    };
    Snapshot snapshot() const;

    void sampleDrawn() { drawn.fetch_add(1, std::memory_order_relaxed); }

    // A fit under way: claims a place to report its iterations in (-1 when
    // every place is taken), reports to it, and ends, giving it back.
    int startFit();
    void reportIterations(int place, int completed, int limit);
    void endFit(int place);

    // The model that the fits of this process report to while it lives.
    class Installed {
    public:
        explicit Installed(ProgressModel& model);
        ~Installed();
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
    };
    static ProgressModel* installed();

private:
    static constexpr int kFree = -1;
    std::atomic<bool> begun{false};
    std::atomic<long> fits{0};
    std::atomic<long> samples{0};
    std::atomic<long> done{0};
    std::atomic<long> drawn{0};
    std::atomic<int> iterationLimit{0};
    // The iterations completed by the fit holding each place, kFree if none.
    std::array<std::atomic<int>, kFollowedFits> places;
};

// A fit under way on the calling thread, reported to the installed model
// while it lives and counted as done when it ends (nothing without one).
class FitProgress {
public:
    FitProgress();
    ~FitProgress();
    FitProgress(const FitProgress&) = delete;
    FitProgress& operator=(const FitProgress&) = delete;

private:
    friend void noteFitIteration(int completed, int limit);
    ProgressModel* model;
    int place;
    FitProgress* outer;  // a fit this one runs within, on this thread
};

// Called by the EM loop after each iteration: the fit under way on this
// thread has completed `completed` of at most `limit` iterations.
void noteFitIteration(int completed, int limit);

// Called by the bootstrap after each sample it has drawn.
void noteSampleDrawn();

}  // namespace korvane

#endif
