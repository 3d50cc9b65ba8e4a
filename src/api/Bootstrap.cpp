// bootstrap: mode 2's refits of samples drawn from a fit, in memory, and
// korvane-summary's table of their standard errors.

#include <korvane/korvane.h>

#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/FittedSampler.h"
#include "api/QuietScope.h"
#include "format/RunTable.h"
#include "run/Threads.h"
#include "summary/BootstrapResults.h"
#include "summary/BootstrapSummary.h"
#include "summary/SummaryCommands.h"
#include "summary/TextFields.h"
#include "var/ClassAlignment.h"

namespace korvane::api {

namespace {

// The decimals of the parameter files (ten significant digits) and of the
// bounds of refits.tsv, as mode 2 writes them.
constexpr unsigned kFilePrecision = 10;

// Stands for a figure that does not exist, such as the agreement of an unmatched sample. NaN
// compares unequal even to itself, so code that looks for it needs std::isnan.
const double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// Each option is checked before any settings are built, so a bad value ends the call before a
// sampler exists.
SamplerSettings refitSettings(uint64_t seed, const BootstrapOptions& options) {
    if (options.refit != 0 && options.refit != 3)
        throw Error(
            "refit must be 0 (from the true classes, per vertex) or 3 (over the "
            "received-sign sums), found " +
            std::to_string(options.refit));
    if (options.alignClasses < -1 || options.alignClasses > 1)
        throw Error("align_classes must be 0 or 1 (or -1, the refit's default), found " +
                    std::to_string(options.alignClasses));
    if (options.maxIterations < 0)
        throw Error("max_iterations must be at least 0, found " +
                    std::to_string(options.maxIterations));
    SamplerSettings settings = defaultSamplerSettings(seed);
    settings.randomizedInit = options.refit;
    // An explicit 0 or 1 wins. The default of -1 follows the refit: refit 3 gives 1 and refit 0
    // gives 0.
    settings.alignClasses =
        options.alignClasses >= 0 ? options.alignClasses : (options.refit == 3 ? 1 : 0);
    settings.maxNumOfEMIterations = options.maxIterations;
    return settings;
}

// held.matching is read only when held.matched is set. Without a match classesField gets a null
// pointer and the agreement is NaN.
BootstrapSample sampleOf(const ParametricBoostrapSampler::HeldRefit& held) {
    BootstrapSample sample;
    sample.index = held.sampleIndex;
    sample.estimated = held.estimated;
    sample.bound = held.bound;
    sample.icl = held.icl;
    sample.alpha.assign(held.alpha.begin(), held.alpha.end());
    sample.theta.assign(held.excessTrustTheta.begin(), held.excessTrustTheta.end());
    sample.negDensity = held.negDenTheta;
    sample.negReciprocity = held.negRecTheta;
    sample.posReciprocity = held.posRecTheta;
    sample.iterations = static_cast<long>(held.record.fit.iterations);
    sample.ended = held.record.ended();
    sample.marks = held.record.marks();
    sample.classes = classesField(held.matched ? &held.matching : nullptr);
    sample.agreement = held.matched ? held.matching.agreement : kNoNumber;
    return sample;
}

// 3 of 4 gives 0.75. A zero total gives NaN, which keeps "nothing counted" apart from a true share
// of 0.
double share(size_t count, size_t of) {
    return of == 0 ? kNoNumber : static_cast<double>(count) / static_cast<double>(of);
}

// The shares have different bases: converged is taken over the tested refits, marked and extreme
// over the tabled ones. Without a generating value there is nothing to compare with, so generating
// and bias are both NaN.
BootstrapRow rowOf(const ParameterSummary& summary) {
    BootstrapRow row;
    row.parameter = summary.name;
    row.n = summary.values.size();
    row.mean = summary.mean;
    row.se = summary.standardError;
    row.lower = summary.lowerPercentile;
    row.upper = summary.upperPercentile;
    row.generating = summary.hasGeneratingValue ? summary.generatingValue : kNoNumber;
    row.bias = summary.hasGeneratingValue ? summary.bias : kNoNumber;
    row.converged = share(summary.numOfConverged, summary.numOfTested);
    row.marked = share(summary.numOfMarked, summary.numOfTabled);
    row.extreme =
        summary.isParameter ? share(summary.numOfExtreme, summary.numOfTabled) : kNoNumber;
    return row;
}

}  // namespace

// Each refit leaves up to three traces: a BootstrapSample, a line of the refit table and its
// estimates as text. The two texts are then parsed by the summary code, so the table is computed
// from the figures as written, not from the doubles in result.samples.
Bootstrap bootstrap(const Network& network, const Fit& fit, long samples, uint64_t seed,
                    const BootstrapOptions& options, const Work& work) {
    checkSampleRange(samples, seed);
    checkFitOfNetwork(network, fit);
    const SamplerSettings settings = refitSettings(seed, options);
    Bootstrap result;
    QuietScope quiet;
    const ThreadCapScope threads(work.threads);
    const auto sampler = fittedSampler(fit, settings, quiet);
    // The check keeps a reference to work, which outlives the sampler because the sampler is local
    // to this call.
    sampler->setRefitCheck([&work] { stopWhenCancelled(work); });
    // The estimates as the files of mode 2 would hold them, for the table.
    std::vector<std::pair<unsigned long, std::string>> estimateTexts;
    std::string refitTable = run_table::refitHeaderLine() + "\n";
    // Samples are numbered from 1. The cast loses nothing, since checkSampleRange has held samples
    // between 1 and INT_MAX.
    sampler->refitInMemory(1, static_cast<unsigned>(samples), kFilePrecision,
                           [&](ParametricBoostrapSampler::HeldRefit& held) {
                               std::cerr << held.messages << std::flush;
                               result.samples.push_back(sampleOf(held));
                               if (held.refitted) refitTable += held.refitLine;
                               // A sample without an estimate still has its entry in
                               // result.samples but adds no text here. The text is moved out of
                               // held, so nothing after this may read held.estimateText.
                               if (held.estimated)
                                   estimateTexts.emplace_back(held.sampleIndex,
                                                              std::move(held.estimateText));
                           });
    sampler->writeConvergenceAccount(std::cerr);
    // Without one estimate there is nothing to tabulate, so the call is refused before the summary
    // code sees an empty list.
    if (estimateTexts.empty())
        quiet.refuse("none of the " + std::to_string(samples) + " refits gave an estimate");
    try {
        const BootstrapEstimates estimates =
            bootstrapEstimatesOfText("estimates", estimateTexts, refitTable);
        checkBootstrapEstimates(estimates, std::cerr);
        // The generating values pass through the same text that fittedSampler reads, so the bias
        // is measured against the rounded parameters the samples were drawn from.
        const FittedModel generating = fittedModelOfText(kFitName, fittedModelText(fit));
        const BootstrapReport report = reportBootstrap(estimates, &generating, kFitName, std::cerr);
        for (const ParameterSummary& summary : report.rows) result.table.push_back(rowOf(summary));
        result.tableText = report.table;
    } catch (const InputError& error) {
        // Turns the summary code's exception into the Error that the rest of this interface
        // throws.
        throw Error(error.what());
    }
    result.messages = quiet.messages();
    return result;
}

}  // namespace korvane::api
