// gof: korvane-summary gof's table for a network and samples drawn from its
// fit, without sample files.

#include <korvane/korvane.h>

#include <functional>
#include <string>
#include <vector>

#include "api/FittedSampler.h"
#include "api/QuietScope.h"
#include "gof/NetworkStatistics.h"
#include "gof/SignedTies.h"
#include "random/CounterStream.h"
#include "run/OrderedBatch.h"
#include "run/Threads.h"
#include "run/Tuning.h"
#include "summary/GofComparison.h"
#include "var/TieSink.h"

namespace korvane::api {

namespace {

// Keeps the ties of a sample as they are drawn, as its file lists them.
class GofTies : public TieSink {
public:
    // The sink only borrows the SignedTies, which must outlive it; gof declares the sample before
    // the sink for this reason.
    explicit GofTies(gof::SignedTies& into) : network(into) {}
    void tie(uint32_t sender, uint32_t receiver, int32_t value) override {
        network.ties.push_back(gof::Tie{sender, receiver, value});
    }

private:
    gof::SignedTies& network;
};

}  // namespace

// The samples are drawn side by side, each reduced at once to its statistics, and the observed
// network goes through the same networkStatistics before the two are compared. Both checks come
// first, so a wrong sample count or a fit of another network costs no drawing.
GoodnessOfFit gof(const Network& network, const Fit& fit, long samples, uint64_t seed,
                  const Work& work) {
    checkSampleRange(samples, seed);
    checkFitOfNetwork(network, fit);
    GoodnessOfFit result;
    QuietScope quiet;
    const ThreadCapScope threads(work.threads);
    const auto sampler = fittedSampler(fit, defaultSamplerSettings(seed), quiet);
    gof::SignedTies observed;
    observed.numOfVertices = network.numOfVertices();
    observed.ties.reserve(network.ties().size());
    for (const Tie& tie : network.ties())
        observed.ties.push_back(gof::Tie{tie.sender, tie.receiver, tie.sign});
    // Only the statistics of a sample are kept, not its ties.
    std::vector<gof::NetworkStatistics> simulated(static_cast<size_t>(samples));
    // Runs on worker threads, so it keeps the sample, its classes and its stream local and shares
    // only the sampler, the fit and the result vector. The cancel test comes before each drawing,
    // so one already under way is finished first.
    const std::function<bool(int, long)> draw = [&](int, long i) {
        stopWhenCancelled(work);
        gof::SignedTies sample;
        sample.numOfVertices = fit.numOfVertices;
        GofTies ties(sample);
        UnsignedIntVector classes;
        // The stream is chosen by the sample's number, counted from 1 (i = 0 is sample 1), not by
        // the worker, so the same seed does not depend on which thread draws what.
        CounterStream stream =
            sampler->sampleStream(static_cast<uint64_t>(i) + 1, StreamPurpose::Network);
        sampler->drawSample(stream, classes, ties);
        // The vector has its full size before the batch starts and each task writes only element
        // i, so no lock is needed and nothing is reallocated under a worker.
        simulated[static_cast<size_t>(i)] = gof::networkStatistics(sample);
        return true;
    };
    // Nothing is left to do in the ordered step, because draw has already stored its result by
    // index.
    const std::function<void(long, bool&, const std::string&)> drawn = [](long, bool&,
                                                                          const std::string&) {};
    const int workers = drawingThreads(samples, fit.numOfVertices);
    // The window grows with the number of workers. simulated may be read only after run has
    // returned.
    OrderedBatch<bool>(samples, draw, drawn, tuning::kBatchWindowPerThread * workers).run(workers);
    const std::vector<korvane::GofRow> rows =
        compareStatistics(gof::networkStatistics(observed), simulated);
    // The unqualified GofRow is this interface's own type, while korvane::GofRow is the summary's.
    // n is the number of simulated values behind that row.
    for (const korvane::GofRow& row : rows) {
        GofRow out;
        out.statistic = row.statistic;
        out.value = row.value;
        out.distribution = row.distribution;
        out.unit = row.unit;
        out.observed = row.observed;
        out.mean = row.mean;
        out.lower = row.low;
        out.upper = row.high;
        out.pValue = row.pValue;
        out.n = row.simulated.size();
        result.rows.push_back(out);
    }
    result.tableText = gofTable(rows).toText();
    result.messages = quiet.messages();
    return result;
}

}  // namespace korvane::api
