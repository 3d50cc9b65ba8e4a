#ifndef KORVANE_API_FITTEDSAMPLER_H
#define KORVANE_API_FITTEDSAMPLER_H

#include <korvane/korvane.h>

#include <memory>
#include <string>

#include "api/QuietScope.h"
#include "var/SamplerSettings.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace korvane::api {

// The name of a fit in the messages of the sampler, which name files.
inline constexpr const char* kFitName = "(the fit)";

// The fitted model file that `korvane-summary fitted` makes of the fit's
// best-model file: its parameters with the ten decimals of that file.
std::string fittedModelText(const Fit& fit);

// Throws Error when samples is below 1 or the seed is outside Sampler_Seed's
// range.
void checkSampleRange(long samples, uint64_t seed);

// Throws Error when the fit is not of the network: its vertex or tie count
// differs.
void checkFitOfNetwork(const Network& network, const Fit& fit);

// The settings of a configuration holding Model_Type 2 and Sampler_Seed
// alone.
SamplerSettings defaultSamplerSettings(uint64_t seed);

// Mode 2's sampler of the fit, read from fittedModelText as mode 2 reads
// its fitted model file, with the settings given. Throws Error, with the
// sampler's message, when the fit is not whole or cannot be drawn from.
std::unique_ptr<EfficientExcessTrustParametricBoostrapSampler> fittedSampler(
    const Fit& fit, const SamplerSettings& settings, QuietScope& quiet);

// The threads for drawing samples networks of N vertices side by side: the
// cores the process may use (capped by KORVANE_THREADS, the caller's Work
// and the memory), at most one per sample.
int drawingThreads(long samples, uint32_t numOfVertices);

// Throws Cancelled once the caller has asked the work to stop.
void stopWhenCancelled(const Work& work);

}  // namespace korvane::api

#endif
