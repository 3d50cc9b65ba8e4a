/*
 * Prepares a Fit for drawing networks from it, for both bootstrap and gof. The callers run the
 * range and network checks first, then build settings from the seed, then ask for the sampler. The
 * parameters reach the sampler as text that is written here and read back, so they carry the
 * rounding of a file. The thread count and the cancel test serve the drawing that follows.
 */
#include "api/FittedSampler.h"

#include <algorithm>
#include <climits>
#include <iomanip>
#include <sstream>

#include "format/FittedModel.h"
#include "run/Threads.h"
#include "util/UnusableInput.h"
#include "var/signed/FittedModelFile.h"

namespace korvane::api {

namespace {

// A parameter as the best-model file writes it.
std::string fileText(double value) {
    // Fixed notation keeps ten places after the point whatever the size: 0.5 becomes 0.5000000000,
    // and 0.00000000004 becomes 0.0000000000.
    std::ostringstream text;
    text << std::fixed << std::setprecision(10) << value;
    return text.str();
}

std::vector<std::string> fileTexts(const std::vector<double>& values) {
    std::vector<std::string> texts;
    for (double value : values) texts.push_back(fileText(value));
    return texts;
}

}  // namespace

// bootstrap uses this text too, for the generating values of its table, so a change to the format
// or the rounding reaches both the draws and the bias.
std::string fittedModelText(const Fit& fit) {
    fitted_model::Fields fields;
    fields.numOfVertices = std::to_string(fit.numOfVertices);
    fields.numOfClasses = std::to_string(fit.classes);
    fields.alpha = fileTexts(fit.alpha);
    fields.excessTrustTheta = fileTexts(fit.theta);
    fields.negDenTheta = fileText(fit.negDensity);
    fields.negRecTheta = fileText(fit.negReciprocity);
    fields.posRecTheta = fileText(fit.posReciprocity);
    return fitted_model::text(fields);
}

void checkSampleRange(long samples, uint64_t seed) {
    if (samples < 1) throw Error("samples must be at least 1, found " + std::to_string(samples));
    // Samples below 1 have already been thrown out, so the cast to unsigned cannot wrap a negative
    // number into a large one.
    if (static_cast<unsigned long>(samples) > static_cast<unsigned long>(INT_MAX))
        throw Error("samples must be at most " + std::to_string(INT_MAX));
    // This bound is what lets defaultSamplerSettings narrow the seed to an int without changing
    // it.
    if (seed > static_cast<uint64_t>(INT_MAX))
        throw Error("seed must be from 0 to " + std::to_string(INT_MAX) +
                    " (Sampler_Seed's range)");
}

// Compares the two counts alone; the ties themselves are not looked at.
void checkFitOfNetwork(const Network& network, const Fit& fit) {
    if (fit.numOfVertices != network.numOfVertices() || fit.numOfTies != network.numOfTies())
        throw Error("the fit is of a network of " + std::to_string(fit.numOfVertices) +
                    " vertices and " + std::to_string(fit.numOfTies) +
                    " ties, not of this one, which has " + std::to_string(network.numOfVertices()) +
                    " vertices and " + std::to_string(network.numOfTies()) + " ties");
}

// Call checkSampleRange first: the cast to int relies on a seed of at most INT_MAX.
SamplerSettings defaultSamplerSettings(uint64_t seed) {
    SamplerSettings settings;
    settings.modelType = BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH;
    settings.samplerSeed = static_cast<int>(seed);
    return settings;
}

std::unique_ptr<EfficientExcessTrustParametricBoostrapSampler> fittedSampler(
    const Fit& fit, const SamplerSettings& settings, QuietScope& quiet) {
    // Zero classes need their own test, because two empty vectors would agree with a count of 0.
    if (fit.classes == 0 || fit.alpha.size() != fit.classes || fit.theta.size() != fit.classes)
        throw Error("the fit is not whole: " + std::to_string(fit.classes) + " classes, " +
                    std::to_string(fit.alpha.size()) + " class proportions and " +
                    std::to_string(fit.theta.size()) + " excess-trust parameters");
    auto sampler = std::make_unique<EfficientExcessTrustParametricBoostrapSampler>();
    try {
        // Reading the text back, rather than handing over the doubles, makes the draws start from
        // ten decimals: 0.12345678912 is drawn as 0.1234567891.
        std::istringstream text(fittedModelText(fit));
        sampler->useFittedModel(readFittedModel(text, kFitName, fitted_model::kSeparatorText),
                                kFitName);
        sampler->configure(settings);
    } catch (const UnusableInput& stop) {
        quiet.refuse(stop.what());
    }
    return sampler;
}

int drawingThreads(long samples, uint32_t numOfVertices) {
    // A drawing holds the classes of its sample and what it is drawn into.
    const size_t bytes = static_cast<size_t>(numOfVertices) * 8 + (size_t(1) << 20);
    // For 1000 vertices the estimate is 8000 + 1048576 = 1056576 bytes per drawing. The floor of 1
    // keeps at least one worker, and with it a batch window that is not multiplied by zero.
    return std::max(1, chooseThreadCount(samples, bytes));
}

// A null cancel means the caller gave no way to stop. The flag is atomic, so worker threads may
// call this while another thread sets it.
void stopWhenCancelled(const Work& work) {
    if (work.cancel != nullptr && work.cancel->load()) throw Cancelled();
}

}  // namespace korvane::api
