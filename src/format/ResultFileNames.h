#ifndef KORVANE_FORMAT_RESULTFILENAMES_H
#define KORVANE_FORMAT_RESULTFILENAMES_H

#include <string>

// The names of the result files that the estimation and bootstrap modes
// write and korvane-summary reads back. Every study of an output directory
// (one class count K, EM-iteration limit I and E-step limit E) has three
// files sharing the suffix K_I_E: the per-run bounds, the best bound and the
// model fitted with it. The "ICL" in two of the names is historical: the
// files hold lower bounds.

namespace korvane {

inline constexpr const char* kPerRunBoundsPrefix = "modelICL_";
inline constexpr const char* kBestBoundPrefix = "bestICL_";
inline constexpr const char* kBestModelPrefix = "bestModel_";
inline constexpr const char* kResultFileExtension = ".txt";

// "K_I_E". Wide enough for the engine's int settings and the summary's
// unsigned ones alike; both print as plain decimal digits.
inline std::string studySuffix(long long numOfClasses, long long maxIterations,
                               long long maxESteps) {
    return std::to_string(numOfClasses) + "_" + std::to_string(maxIterations) + "_" +
           std::to_string(maxESteps);
}

// prefix + suffix + ".txt", e.g. resultFileName(kBestBoundPrefix, "2_30_30").
inline std::string resultFileName(const char* prefix, const std::string& suffix) {
    return prefix + suffix + kResultFileExtension;
}

// The estimate of one bootstrap sample, in the estimates directory:
// parameters<s>.txt for sample index s.
inline constexpr const char* kBootstrapEstimatePrefix = "parameters";

inline std::string bootstrapEstimateFileName(unsigned long long sampleIndex) {
    return kBootstrapEstimatePrefix + std::to_string(sampleIndex) + kResultFileExtension;
}

}  // namespace korvane

#endif
