/*
 * Turns lists of ties into a Network and fits models to it, in memory and without result files. A
 * Network is settled once, by fromLabels, and its loaded form is then shared by the estimations.
 * fit and study work over groups of vertices and expand the class probabilities to single vertices
 * at the end, while fitPerVertex takes them per vertex from its engine. In these three, options
 * are checked first, then the message and thread scopes are opened, and unusable input met later
 * is reported through the message scope.
 */
#include <korvane/korvane.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "api/QuietScope.h"
#include "format/Icl.h"
#include "em/EMEngine.h"
#include "grouped/GroupedEstimation.h"
#include "model/ProcessSeed.h"
#include "model/signed/SignedDegreeStatistics.h"
#include "network/LoadedNetwork.h"
#include "prepare/PrepareError.h"
#include "prepare/SettledTies.h"
#include "results/StudyFiles.h"
#include "run/Threads.h"
#include "study/StudySearch.h"
#include "util/UnusableInput.h"

namespace korvane::api {

namespace {

using prepare::RepeatPolicy;
using prepare::VertexOrder;

// The match is exact and case-sensitive. The map is built on the first call and only read
// afterwards.
RepeatPolicy repeatPolicy(const std::string& name) {
    static const std::map<std::string, RepeatPolicy> policies = {
        {"first", RepeatPolicy::First}, {"last", RepeatPolicy::Last}, {"sum", RepeatPolicy::Sum}};
    const auto found = policies.find(name);
    if (found == policies.end())
        throw Error("repeated must be first, last or sum, found '" + name + "'");
    return found->second;
}

VertexOrder vertexOrder(const std::string& name) {
    static const std::map<std::string, VertexOrder> orders = {
        {"auto", VertexOrder::Auto},
        {"appearance", VertexOrder::Appearance},
        {"numeric", VertexOrder::Numeric}};
    const auto found = orders.find(name);
    if (found == orders.end())
        throw Error("vertex_order must be auto, appearance or numeric, found '" + name + "'");
    return found->second;
}

// The ties of a settled network in the order of its network file, each
// marked mutual when it is the later tie of a pair with one tie each way of
// the same sign, as the reader of that file marks it.
std::vector<NetworkTie> fileOrderTies(const prepare::PreparedNetwork& network) {
    std::vector<NetworkTie> ties(network.ties.size());
    for (size_t i = 0; i < network.ties.size(); ++i) {
        const prepare::RawTie& tie = network.ties[i];
        NetworkTie& out = ties[i];
        out.from = static_cast<int>(tie.source);
        out.to = static_cast<int>(tie.target);
        // Only the sign survives here; the size of the value is dropped.
        out.value = tie.value > 0 ? 1 : -1;
        out.mutual = false;
        // With ties ordered by sender, the reverse of a tie to a lower-numbered vertex stands
        // earlier, so only the later of the two is marked. For 0 -> 2 and 2 -> 0, both positive,
        // the search runs at 2 -> 0, looks in row 0 for target 2, finds it and marks 2 -> 0; 0 ->
        // 2 stays unmarked. With opposite signs neither is marked.
        if (tie.target < tie.source) {
            // The ties sent by a vertex v lie from rowStart[v] up to, not including, rowStart[v +
            // 1]. The binary search needs them sorted by target within that row.
            const prepare::RawTie* first = network.ties.begin() + network.rowStart[tie.target];
            const prepare::RawTie* last = network.ties.begin() + network.rowStart[tie.target + 1];
            const prepare::RawTie* reverse = std::lower_bound(
                first, last, tie.source,
                [](const prepare::RawTie& t, uint32_t target) { return t.target < target; });
            // lower_bound gives the first target that is not smaller, which may be another vertex
            // or the end of the row. The end is tested first because last must not be read as this
            // row's tie.
            out.mutual = reverse != last && reverse->target == tie.source &&
                         (reverse->value > 0) == (tie.value > 0);
        }
    }
    return ties;
}

// The fit settings of mode 3 with the caller's stop between iterations.
GroupedFitSettings stoppable(GroupedFitSettings settings, const Work& work) {
    // The callback copies the pointer, not the Work, so only the atomic flag has to outlive the
    // settings. Without a flag onAccepted is left as it was.
    if (work.cancel != nullptr) {
        const std::atomic<bool>* cancel = work.cancel;
        settings.onAccepted = [cancel](double) {
            if (cancel->load()) throw Cancelled();
        };
    }
    return settings;
}

std::string count(uint64_t n, const char* what) {
    return std::to_string(n) + " " + what;
}

// Fills a Fit from a fitted model over groups, tau expanded to its vertices.
void describeFit(const GroupedExcessTrustModel& model, double bound, const DegreeGroups& groups,
                 Fit& fit) {
    // Leaves numOfTies, the run records and the converged flag to the caller, since the model and
    // its groups do not supply them here.
    const uint32_t K = model.numOfClasses();
    fit.classes = K;
    fit.numOfVertices = groups.numOfVertices();
    fit.bound = bound;
    fit.icl = integratedClassificationLikelihood(fit.bound, fit.numOfVertices, K);
    // The cast comes before the product so that N times K is not computed in 32 bits.
    fit.tau.resize(static_cast<size_t>(fit.numOfVertices) * K);
    const DoubleVector& rows = model.tau();
    // Both tables are stored row by row with K values each, and vertices of one group get equal
    // rows. With K = 3, vertex 5 in group 2 takes elements 6 to 8 of the model's tau into elements
    // 15 to 17 of the fit's.
    for (uint32_t v = 0; v < fit.numOfVertices; ++v)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(groups.groupOfVertex[v]) * K, K,
                    fit.tau.begin() + static_cast<std::ptrdiff_t>(v) * K);
    const GroupedExcessTrustModel::Parameters& parameters = model.parameters();
    fit.alpha.assign(parameters.alpha.begin(), parameters.alpha.end());
    fit.theta.assign(parameters.theta.begin(), parameters.theta.end());
    fit.negDensity = parameters.negDen;
    fit.negReciprocity = parameters.negRec;
    fit.posReciprocity = parameters.posRec;
}

}  // namespace

// The ties go through a collector, which applies the sign rule and numbers the labels, then
// through settleTies, which fixes the repeats and the vertex order. What comes out is kept twice:
// as a plain list of ties and as the statistics the estimations read.
Network Network::fromLabels(const std::vector<std::string>& senders,
                            const std::vector<std::string>& receivers,
                            const std::vector<double>& values, const TieRules& rules) {
    // This must precede the loop, which indexes all three vectors by the length of senders.
    if (senders.size() != receivers.size() || senders.size() != values.size())
        throw Error(
            "senders, receivers and values differ in length: " + std::to_string(senders.size()) +
            ", " + std::to_string(receivers.size()) + " and " + std::to_string(values.size()));
    if (senders.empty()) throw Error("the network has no tie, and korvane needs at least one");
    const prepare::SignRule rule(rules.positiveMin, rules.negativeMax);
    if (rule.rangesOverlap())
        throw Error("positive_min is at most negative_max: a value would be both signs");
    const RepeatPolicy policy = repeatPolicy(rules.repeated);
    const VertexOrder order = vertexOrder(rules.vertexOrder);
    prepare::TieCollector collector(rule, policy);
    for (size_t i = 0; i < senders.size(); ++i) {
        // Infinities and NaN are refused before the collector sees them, so the sign rule and the
        // summing of repeats get finite values. Ties are counted from 1 in the message, and the
        // same number is handed to the collector.
        if (!std::isfinite(values[i]))
            throw Error("tie " + std::to_string(i + 1) + " (" + senders[i] + " -> " + receivers[i] +
                        ") has the value " + std::to_string(values[i]) +
                        ": every value must be a finite number");
        collector.addLine(senders[i], receivers[i], values[i], i + 1);
    }
    collector.finish();
    Network made;
    prepare::SettledTies settled;
    try {
        settled = prepare::settleTies(collector, rule, policy, order, "the ties");
    } catch (const prepare::InputError& error) {
        throw Error(error.what());
    }
    const prepare::PreparedNetwork& network = settled.network;
    made.vertexLabels.reserve(network.vertexCount());
    // Vertices are numbered anew by the settling. labelOf leads from the settled number back to
    // the collector's label, so position v of vertexLabels names vertex v of the network.
    for (uint32_t v = 0; v < network.vertexCount(); ++v)
        made.vertexLabels.emplace_back(collector.labels().label(network.labelOf[v]));
    made.preparationNotes.push_back(settled.vertexOrder);
    // The number without a sign joins two stages: ties dropped on their own value and pairs whose
    // sum had no sign. With 2 of the first and 1 of the second, the note says 3.
    made.preparationNotes.push_back(
        "left out: " + count(collector.selfTies.count(), "self-ties") + ", " +
        count(collector.emptyLabels.count(), "empty labels") + ", " +
        count(collector.withoutSign.count() + settled.repeats.sumWithoutSign.count(),
              "without a sign") +
        ", " + count(settled.repeats.repeated.count(), "repeats of a pair"));
    const std::vector<NetworkTie> ties = fileOrderTies(network);
    // The list is held by a shared pointer, so handing it to the Network moves a pointer instead
    // of copying the ties.
    auto kept = std::make_shared<std::vector<Tie>>();
    kept->reserve(ties.size());
    for (const NetworkTie& tie : ties)
        kept->push_back(Tie{static_cast<uint32_t>(tie.from), static_cast<uint32_t>(tie.to),
                            static_cast<int32_t>(tie.value)});
    made.networkTies = std::move(kept);
    EngineSettings settings;
    settings.modelType = 1;
    made.network = std::make_shared<LoadedNetwork>(
        settings, statisticsOfTies(network.vertexCount(), ties.data(), ties.size()));
    return made;
}

// The ids are written as decimal text and take the path of fromLabels, so id 7 becomes the label
// "7" and the same rules apply. The three arrays must hold count elements each; a count of 0 ends
// in that function's refusal of a network without ties.
Network Network::fromIds(const int64_t* senders, const int64_t* receivers, const double* values,
                         size_t count, const TieRules& rules) {
    std::vector<std::string> from(count), to(count);
    for (size_t i = 0; i < count; ++i) {
        // The smaller of the two ids is named because it must be a negative one: for 4 -> -2 the
        // message shows -2.
        if (senders[i] < 0 || receivers[i] < 0)
            throw Error("tie " + std::to_string(i + 1) + " names the vertex " +
                        std::to_string(std::min(senders[i], receivers[i])) +
                        ": vertex ids are integers from 0");
        from[i] = std::to_string(senders[i]);
        to[i] = std::to_string(receivers[i]);
    }
    return fromLabels(from, to, std::vector<double>(values, values + count), rules);
}

uint32_t Network::numOfVertices() const {
    return network->numOfVertices();
}

uint64_t Network::numOfTies() const {
    return network->statistics().numOfEdges;
}

// Makes runs 1 to starts and returns the best one in full, with a short record of each run.
Fit fit(const Network& network, const FitOptions& options, const Work& work) {
    if (options.starts < 1) throw Error("starts must be at least 1");
    // The seed is stored as an int below, so a larger one is refused rather than narrowed.
    if (options.seed > static_cast<uint64_t>(INT32_MAX))
        throw Error("seed must be from 0 to " + std::to_string(INT32_MAX) + " (Run_Seed's range)");
    Fit fitted;
    QuietScope quiet;
    const ThreadCapScope threads(work.threads);
    GroupedEstimation estimation;
    // The estimation's own settings are wrapped and put back, so its defaults stay and only the
    // stop is added. This has to happen before run.
    estimation.fitSettings() = stoppable(estimation.fitSettings(), work);
    try {
        estimation.setNumOfClasses(static_cast<int>(options.classes));
        // The run seed goes into a copy of the settings and a new LoadedNetwork over the same
        // statistics. The caller's Network is left untouched and can serve other fits with other
        // seeds.
        EngineSettings settings = network.loaded()->settings();
        settings.runSeed = static_cast<int>(options.seed);
        estimation.setNetwork(
            std::make_shared<LoadedNetwork>(settings, network.loaded()->statistics()));
        estimation.run(1, options.starts, StudyFiles::none());
    } catch (const UnusableInput& stop) {
        quiet.refuse(stop.what());
    }
    const GroupedExcessTrustModel* best = estimation.bestFit();
    // refuse must not return here, because the lines below dereference best.
    if (best == nullptr) quiet.refuse("no run reached a lower bound that can be a result");
    fitted.bestRun = estimation.bestRun();
    // The bound is looked up in the records by the number of the best run.
    double bestBound = 0;
    for (const GroupedRunRecord& record : estimation.runRecords())
        if (record.runNumber == fitted.bestRun) bestBound = record.outcome.bound;
    describeFit(*best, bestBound, estimation.network().degreeGroups(), fitted);
    fitted.numOfTies = network.numOfTies();
    for (const GroupedRunRecord& record : estimation.runRecords()) {
        Run run;
        run.number = record.runNumber;
        run.start = record.start;
        run.bound = record.outcome.bound;
        run.iterations = record.outcome.iterations;
        run.ended = groupedFitEndName(record.outcome.ended);
        run.converged = record.outcome.ended == GroupedFitEnd::Converged;
        run.cpuSeconds = record.outcome.cpuSeconds;
        // The fit as a whole counts as converged when its best run did; how the other runs ended
        // does not matter.
        if (record.runNumber == fitted.bestRun) fitted.converged = run.converged;
        fitted.runs.push_back(run);
    }
    fitted.messages = quiet.messages();
    return fitted;
}

// The result is filled by the sink while the engine runs. Unlike fit, this leaves the list of runs
// empty and does not set converged.
Fit fitPerVertex(const Network& network, const PerVertexOptions& options, const Work& work) {
    if (options.toRun < options.fromRun)
        throw Error("the run range " + std::to_string(options.fromRun) + " to " +
                    std::to_string(options.toRun) + " is empty");
    // The difference is one less than the number of runs, and the check above keeps it from
    // wrapping. Runs 0 to 2147483646 pass with 2147483647 runs, the largest int; one more would
    // overflow the count given to setNumOfEMRuns.
    if (options.toRun - options.fromRun >= static_cast<unsigned>(INT32_MAX))
        throw Error("the run range holds more than " + std::to_string(INT32_MAX) + " runs");
    // The starts are drawn from the process-wide generator: one estimation
    // at a time, from its seeding to its last run.
    static std::mutex generator;
    // Held until the function returns, so a second caller waits for the whole estimation.
    // Releasing it earlier would let another seeding change the starts still to be drawn.
    const std::lock_guard<std::mutex> hold(generator);
    Fit fitted;
    QuietScope quiet;
    const ThreadCapScope threads(work.threads);
    EMEngine engine;
    bool kept = false;
    // Copies what it needs out of the engine's model, so nothing in the fit points into the engine
    // once the call is over.
    engine.setBestRunSink(
        [&](const NRMMExcessTrustModel& best, double bound, unsigned long long run) {
            kept = true;
            const uint32_t K = static_cast<uint32_t>(best.alpha.size());
            fitted.classes = K;
            fitted.numOfVertices = static_cast<uint32_t>(best.tau.size());
            fitted.numOfTies = network.numOfTies();
            fitted.bound = bound;
            fitted.icl = integratedClassificationLikelihood(bound, fitted.numOfVertices, K);
            fitted.bestRun = run;
            fitted.tau.reserve(static_cast<size_t>(fitted.numOfVertices) * K);
            // Gives the same layout as describeFit, with vertex v starting at v * K. The rows are
            // appended, so fitted.tau must be empty when the sink is called.
            for (const DoubleVector& row : best.tau)
                fitted.tau.insert(fitted.tau.end(), row.begin(), row.end());
            fitted.alpha.assign(best.alpha.begin(), best.alpha.end());
            fitted.theta.assign(best.excessTrustTheta.begin(), best.excessTrustTheta.end());
            fitted.negDensity = best.negDenTheta;
            fitted.negReciprocity = best.negRecTheta;
            fitted.posReciprocity = best.posRecTheta;
        });
    try {
        engine.setNumOfClasses(static_cast<int>(options.classes));
        engine.setNetwork(network.loaded());
        engine.setNumOfEMRuns(static_cast<int>(options.toRun - options.fromRun + 1));
        // Seeds the process-wide generator from both ends of the run range. It has to come after
        // the lock and before the first run draws.
        seedRandomGenerator(options.fromRun, options.toRun);
        if (options.detailed)
            engine.runDetailedOneModel(StudyFiles::none(), static_cast<int>(options.fromRun));
        else
            engine.runOneModel(StudyFiles::none(), static_cast<int>(options.fromRun));
    } catch (const UnusableInput& stop) {
        quiet.refuse(stop.what());
    }
    // If the sink was never called, fitted holds no estimates, and returning it would pass off
    // defaults as a result.
    if (!kept) quiet.refuse("no run reached a lower bound that can be a result");
    fitted.messages = quiet.messages();
    return fitted;
}

// Searches a range of class counts and lists an entry for each row of the search, including those
// that found no usable fit.
Study study(const Network& network, const StudyOptions& options, const Work& work) {
    if (options.kMin < 1 || options.kMin > options.kMax)
        throw Error("the range of K must run from at least 1 upwards, found " +
                    std::to_string(options.kMin) + " to " + std::to_string(options.kMax));
    // Only the smallest K has to fit the network. A kMax above the number of vertices is allowed
    // and is cut down for fitClassCount below.
    if (options.kMin > network.numOfVertices())
        throw Error("the smallest K, " + std::to_string(options.kMin) + ", exceeds the " +
                    std::to_string(network.numOfVertices()) + " vertices of the network");
    if (options.starts < 1 || options.agree < 1 || options.maxRuns < 1)
        throw Error("starts, agree and max_runs must be at least 1");
    Study result;
    QuietScope quiet;
    const ThreadCapScope threads(work.threads);
    study::StudyRange range;
    range.kMin = options.kMin;
    range.kMax = options.kMax;
    range.extend = options.extend;
    // The limit is never below the range asked for: a maxK of 20 with a kMax of 30 gives 30.
    range.maxK = std::max(options.maxK, options.kMax);
    range.seed = options.seed;
    range.starts = options.starts;
    range.agree = options.agree;
    range.maxRuns = options.maxRuns;
    study::StudySearch search(
        network.loaded(), range, [](uint32_t) { return StudyFiles::none(); },
        stoppable(GroupedFitSettings(), work));
    try {
        // With a kMax of 40 on 25 vertices this passes 25. It stands inside the try so that
        // UnusableInput is reported in the same way as from the search.
        network.loaded()->fitClassCount(
            static_cast<int>(std::min(options.kMax, network.numOfVertices())));
        search.run(std::cerr);
    } catch (const UnusableInput& stop) {
        quiet.refuse(stop.what());
    }
    for (const study::StudyRow& row : search.rows()) {
        StudyClassCount entry;
        // at throws if the search holds no state for this K, so each row is expected to have one.
        const ClassCountState& state = search.search().states().at(row.K);
        entry.hasBest = row.hasBest;
        if (row.hasBest)
            describeFit(state.ledger->bestFit(), row.bestBound, search.degreeGroups(), entry.fit);
        // Set outside the condition, so an entry without a best fit still tells its class count
        // and the number of ties. Such an entry must be recognised by hasBest, not by its other
        // fit fields.
        entry.fit.numOfTies = network.numOfTies();
        entry.fit.classes = row.K;
        entry.runs = row.runs;
        entry.runsAtBest = row.runsAtBest;
        entry.foundBy = row.foundBy;
        entry.distinctClasses = row.distinctClasses;
        entry.hitCap = row.hitCap;
        // Moved because the fit inside may carry a tau of N times K values.
        result.classCounts.push_back(std::move(entry));
    }
    result.chosen = search.chosen();
    result.messages = quiet.messages();
    return result;
}

}  // namespace korvane::api
