#ifndef KORVANE_FORMAT_MODELFILELABELS_H
#define KORVANE_FORMAT_MODELFILELABELS_H

// The labels of a best-model file (bestModel_K_I_E.txt), each on a line of
// its own before the values it names, in the order the estimation modes
// write them and korvane-summary looks for them.

namespace korvane {
namespace model_file_label {

inline constexpr const char* alpha = "alpha:";
inline constexpr const char* excessTrustTheta = "excessTrustTheta:";
inline constexpr const char* negDenTheta = "negDenTheta:";
// The model has no positive-density parameter: the label stands without a
// value and keeps the layout.
inline constexpr const char* posDenTheta = "posDenTheta:";
inline constexpr const char* negRecTheta = "negRecTheta:";
inline constexpr const char* posRecTheta = "posRecTheta:";
// Followed by one row of K class probabilities per vertex, to the end.
inline constexpr const char* tau = "tau:";

inline constexpr int kCount = 7;
inline constexpr const char* inFileOrder[kCount] = {
    alpha, excessTrustTheta, negDenTheta, posDenTheta, negRecTheta, posRecTheta, tau};

}  // namespace model_file_label
}  // namespace korvane

#endif
