#ifndef KORVANE_MODEL_SIGNED_IDENTIFIABILITY_H
#define KORVANE_MODEL_SIGNED_IDENTIFIABILITY_H

// What the network and the fitted parameters tell about estimates that
// cannot be finite.
//
// Before a fit: the M-step maximises, for fixed tau, the tau-average of
// exponential-family log-likelihoods whose statistics are the received-sign
// sums, the negative ties and the two mutual pairs. Such a maximum is finite
// exactly when the observed statistics lie inside the range the nine dyad
// states can produce; at an edge of that range the objective keeps rising
// along some direction of the parameters and the estimates run off to
// infinity. boundaryWarnings finds the edges that the network's counts show.
//
// After a fit: extremeParameters names the parameters whose magnitude puts
// the probabilities of the dyad states past what a double can tell from 0
// and 1.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvane {

class MMExcessTrustModel;
struct SignedDegreeStatistics;

// The counts of a loaded network that the checks read.
struct NetworkCounts {
    uint32_t vertices = 0;
    double ties = 0;                       // of either sign
    double negativeTies = 0;               // the model's negDensity
    double negativePairs = 0;              // pairs with a negative tie each way (negReciprocity)
    double positivePairs = 0;              // pairs with a positive tie each way (posReciprocity)
    std::vector<double> receivedSignSums;  // per vertex (excessTrustDegrees)
    // Vertices that receive ties of both signs; -1 when not counted, which
    // skips the one check that needs it.
    int64_t bothSignReceivers = -1;
};

// The counts of the network the model has loaded (O(N)).
NetworkCounts networkCounts(const MMExcessTrustModel& model);
// The same of a network's statistics.
NetworkCounts networkCounts(const SignedDegreeStatistics& statistics);

// Where an estimate goes as the objective rises to its supremum.
enum class Drift {
    kPlusInfinity,
    kMinusInfinity,
    // The network does not fix it: it may run off either way or stay
    // anywhere, depending on the start and the other parameters.
    kUndetermined,
};

struct ParameterDrift {
    std::string parameter;  // named as in the model file, without the colon
    Drift drift;
};

// One edge case of the network. "excessTrustTheta" without a class stands
// for every class's value when the warning is certain, and for the value of
// the class that holds the vertices concerned when it is not.
struct BoundaryWarning {
    std::string statistic;  // what is counted
    double value = 0;       // its count in the network
    std::string parameter;  // the estimate that has no finite value
    Drift direction = Drift::kUndetermined;
    std::vector<ParameterDrift> alongWith;  // the other estimates that go with it
    // True: every fit at every start meets it (at K >= 2 for the warnings
    // about classes). False: only a fit at K >= 2 whose classes single out
    // the vertices concerned, which the data invite but do not force.
    bool certain = true;
    std::string sentence;  // why, in one sentence
};

// The edge cases of a network, for fits with up to largestNumOfClasses
// classes (the warnings about classes need 2 or more). Empty for a sound
// network, and for fewer than two vertices, which leave nothing to fit.
std::vector<BoundaryWarning> boundaryWarnings(const NetworkCounts& counts,
                                              uint32_t largestNumOfClasses);

// One line per warning, each starting "Warning: ".
void writeBoundaryWarnings(std::ostream& out, const std::vector<BoundaryWarning>& warnings);

// The magnitudes past which a parameter makes the probability of some dyad
// state 0 to double precision (at most 2^-53, lost when added to 1), whatever
// the other parameters are. See Identifiability.cpp for the derivation.
inline constexpr double kLn2 = 0.693147180559945309417;
inline constexpr double kExtremeLogRatio = 53 * kLn2;       // thetas, negDenTheta: 36.737
inline constexpr double kExtremeLogOddsRatio = 104 * kLn2;  // negRecTheta, posRecTheta: 72.087

// The fitted parameters beyond those magnitudes, or not finite, in the
// order excessTrustTheta[0] .. excessTrustTheta[K-1], negDenTheta,
// negRecTheta, posRecTheta; classes are counted from 0 as in the tables of
// korvane-summary.
std::vector<std::string> extremeParameters(const std::vector<double>& excessTrustTheta,
                                           double negDenTheta, double negRecTheta,
                                           double posRecTheta);

// Two classes whose excess-trust parameters agree within this receive ties
// alike: they are copies of one class (a fit that splits a class in two is
// a stationary point of a larger K, with no more distinct classes than a
// smaller one).
inline constexpr double kDuplicateClassTolerance = 1e-3;

// The groups of classes that duplicate each other: the classes with a
// parameter of finite magnitude (not extreme) sorted by their excess-trust
// parameter, each group the classes within the tolerance of its
// smallest parameter; every group of two or more, its classes in increasing
// order, the groups in the order of their first class.
std::vector<std::vector<unsigned long>> duplicatedClasses(
    const std::vector<double>& excessTrustTheta, double tolerance = kDuplicateClassTolerance);

}  // namespace korvane

#endif
