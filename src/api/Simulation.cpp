// simulate: networks drawn from a fit as mode 2 draws its samples.

#include <korvane/korvane.h>

#include <functional>
#include <string>

#include "api/FittedSampler.h"
#include "api/QuietScope.h"
#include "random/CounterStream.h"
#include "run/OrderedBatch.h"
#include "run/Threads.h"
#include "run/Tuning.h"
#include "var/TieSink.h"

namespace korvane::api {

namespace {

// Keeps the ties of a sample as they are drawn.
class SampleTies : public TieSink {
public:
    explicit SampleTies(Sample& into) : sample(into) {}
    void tie(uint32_t sender, uint32_t receiver, int32_t value) override {
        // The three vectors grow together, so entry n of each describes the same tie.
        sample.senders.push_back(sender);
        sample.receivers.push_back(receiver);
        sample.signs.push_back(value);
    }

private:
    Sample& sample;
};

}  // namespace

Simulation simulate(const Fit& fit, long samples, uint64_t seed, const Work& work) {
    checkSampleRange(samples, seed);
    Simulation result;
    QuietScope quiet;
    const ThreadCapScope threads(work.threads);
    const auto sampler = fittedSampler(fit, defaultSamplerSettings(seed), quiet);
    // Sized before any draw starts: the workers hold references into this vector, which growing it
    // later could invalidate, and each draw fills only its own element.
    result.samples.resize(static_cast<size_t>(samples));
    const std::function<bool(int, long)> draw = [&](int, long i) {
        stopWhenCancelled(work);
        Sample& sample = result.samples[static_cast<size_t>(i)];
        // Positions count from 0 but sample numbers from 1, so i = 0 gives index 1. The stream is
        // requested by this number and not by the worker's, which draw ignores.
        sample.index = static_cast<unsigned long>(i) + 1;
        SampleTies ties(sample);
        CounterStream stream = sampler->sampleStream(sample.index, StreamPurpose::Network);
        sampler->drawSample(stream, sample.classes, ties);
        return true;
    };
    // Nothing is left to do on delivery, as draw has already put the sample in its place in
    // result.
    const std::function<void(long, bool&, const std::string&)> drawn = [](long, bool&,
                                                                          const std::string&) {};
    const int workers = drawingThreads(samples, fit.numOfVertices);
    OrderedBatch<bool>(samples, draw, drawn, tuning::kBatchWindowPerThread * workers).run(workers);
    // Copied out now because the buffer goes away with quiet on return.
    result.messages = quiet.messages();
    return result;
}

}  // namespace korvane::api
