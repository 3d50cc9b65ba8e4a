#ifndef KORVANE_FORMAT_DYADSTATES_H
#define KORVANE_FORMAT_DYADSTATES_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

// The nine states of a dyad, the vertex pair (a, b): each of the ties a->b
// and b->a is negative (-1), absent (0) or positive (+1). Every table indexed
// by state uses this order: the probabilities that the samplers draw from,
// the statistics of the Newton-Raphson model and the weights of the bound.
// The empty state is last, so that the block sampler draws among the first
// eight alone.
struct DyadState {
    int tieAToB;
    int tieBToA;
};

constexpr int kNumDyadStates = 9;
constexpr DyadState kDyadStates[kNumDyadStates] = {
    {-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 1}, {0, 0},
};
constexpr int kEmptyDyadState = 8;
constexpr int kNumNonEmptyDyadStates = kEmptyDyadState;
static_assert(kDyadStates[kEmptyDyadState].tieAToB == 0 &&
                  kDyadStates[kEmptyDyadState].tieBToA == 0 &&
                  kEmptyDyadState == kNumDyadStates - 1,
              "the empty state is the last one");

// The state with the roles of a and b exchanged (-1 if the table lacks it).
constexpr int mirroredDyadState(int state) {
    for (int s = 0; s < kNumDyadStates; ++s)
        if (kDyadStates[s].tieAToB == kDyadStates[state].tieBToA &&
            kDyadStates[s].tieBToA == kDyadStates[state].tieAToB)
            return s;
    return -1;
}

// Number of ties of a dyad in the state (0, 1 or 2).
constexpr int dyadStateTies(int state) {
    return (kDyadStates[state].tieAToB != 0 ? 1 : 0) + (kDyadStates[state].tieBToA != 0 ? 1 : 0);
}

// What a dyad contributes to the sufficient statistics of the model, in the
// order of the Newton-Raphson model's statistics.
enum DyadStatistic {
    kTrustReceivedByA,  // sign of the tie b->a
    kTrustReceivedByB,  // sign of the tie a->b
    kNegativeTies,
    kNegativeBothWays,
    kPositiveBothWays,
    kNumDyadStatistics
};

constexpr int dyadStatistic(int statistic, int state) {
    const DyadState& d = kDyadStates[state];
    switch (statistic) {
        case kTrustReceivedByA:
            return d.tieBToA;
        case kTrustReceivedByB:
            return d.tieAToB;
        case kNegativeTies:
            return (d.tieAToB < 0 ? 1 : 0) + (d.tieBToA < 0 ? 1 : 0);
        case kNegativeBothWays:
            return d.tieAToB < 0 && d.tieBToA < 0 ? 1 : 0;
        case kPositiveBothWays:
            return d.tieAToB > 0 && d.tieBToA > 0 ? 1 : 0;
        default:
            return 0;
    }
}

// The network parameters of the weights; each vertex's class adds its
// excess-trust parameter theta.
struct DyadParameters {
    double negDen;
    double negRec;
    double posRec;
};

// The weight of a state is exp(potential), the potential being the dot
// product of its statistics with (thetaA, thetaB, negDen, negRec, posRec).
// The order of additions is fixed because the results are reproducible to
// the bit: a different order changes the last bits of every sum, and with
// them every later iteration and every drawn sample. Each potential adds
// negDen once per negative tie, then negRec, then posRec, plus the theta of
// each vertex that receives a positive tie (a, then b), minus the theta of
// each vertex that receives a negative tie (a, then b). The sum of the nine
// weights adds the first state and the empty state, then states 1 to 7.
template <int S>
inline double dyadStateWeight(double thetaA, double thetaB, const DyadParameters& p) {
    constexpr DyadState d = kDyadStates[S];
    if constexpr (d.tieAToB == 0 && d.tieBToA == 0) {
        return 1;  // the empty state's potential is 0
    } else {
        double x = -0.0;  // -0.0 + y is y for every y: the first term enters unchanged
        if constexpr (d.tieAToB < 0) x += p.negDen;
        if constexpr (d.tieBToA < 0) x += p.negDen;
        if constexpr (d.tieAToB < 0 && d.tieBToA < 0) x += p.negRec;
        if constexpr (d.tieAToB > 0 && d.tieBToA > 0) x += p.posRec;
        if constexpr (d.tieBToA > 0) x += thetaA;
        if constexpr (d.tieAToB > 0) x += thetaB;
        if constexpr (d.tieBToA < 0) x -= thetaA;
        if constexpr (d.tieAToB < 0) x -= thetaB;
        return std::exp(x);
    }
}

namespace dyad_states_detail {

// The sum of the nine weights, in its fixed order.
inline double sumWeights(const double* weights) {
    double sum = weights[0] + weights[kEmptyDyadState];
    for (int s = 1; s < kEmptyDyadState; ++s) sum += weights[s];
    return sum;
}

template <std::size_t... S>
inline double formWeights(double thetaA, double thetaB, const DyadParameters& p, double* weights,
                          std::index_sequence<S...>) {
    ((weights[S] = dyadStateWeight<static_cast<int>(S)>(thetaA, thetaB, p)), ...);
    return sumWeights(weights);
}

// Whether the mirrored state, with the roles of the vertices exchanged, adds
// the same terms in the same order: it does unless both ties have the same
// sign, where the two thetas enter in the other order.
constexpr bool mirrorHasTheSamePotential(int state) {
    return !(kDyadStates[state].tieAToB != 0 &&
             kDyadStates[state].tieAToB == kDyadStates[state].tieBToA);
}

template <std::size_t... S>
inline void formWeightPair(double thetaA, double thetaB, const DyadParameters& p, double* weightsAB,
                           double* weightsBA, std::index_sequence<S...>) {
    ((weightsAB[S] = dyadStateWeight<static_cast<int>(S)>(thetaA, thetaB, p)), ...);
    ((weightsBA[mirroredDyadState(static_cast<int>(S))] =
          mirrorHasTheSamePotential(static_cast<int>(S))
              ? weightsAB[S]
              : dyadStateWeight<mirroredDyadState(static_cast<int>(S))>(thetaB, thetaA, p)),
     ...);
}

}  // namespace dyad_states_detail

// The nine weights of a dyad whose vertex a is in a class with excess-trust
// parameter thetaA and b in one with thetaB; returns their sum, the
// normaliser of the state probabilities.
inline double formDyadWeights(double thetaA, double thetaB, const DyadParameters& p,
                              double* weights) {
    return dyad_states_detail::formWeights(thetaA, thetaB, p, weights,
                                           std::make_index_sequence<kNumDyadStates>());
}

// Calls visit(k, l, weights, sum) for every ordered pair of the K classes
// (in no promised order), with the weights and the sum of
// formDyadWeights(theta[k], theta[l]) to the bit. The two orders of a pair
// share the exponentials that are equal bit for bit: five per ordered pair
// instead of eight.
template <typename Visit>
inline void forEachClassPairWeights(const double* theta, std::uint32_t K, const DyadParameters& p,
                                    Visit&& visit) {
    double weightsKL[kNumDyadStates], weightsLK[kNumDyadStates];
    for (std::uint32_t k = 0; k < K; ++k) {
        const double sum = formDyadWeights(theta[k], theta[k], p, weightsKL);
        visit(k, k, static_cast<const double*>(weightsKL), sum);
        for (std::uint32_t l = 0; l < k; ++l) {
            dyad_states_detail::formWeightPair(theta[k], theta[l], p, weightsKL, weightsLK,
                                               std::make_index_sequence<kNumDyadStates>());
            visit(k, l, static_cast<const double*>(weightsKL),
                  dyad_states_detail::sumWeights(weightsKL));
            visit(l, k, static_cast<const double*>(weightsLK),
                  dyad_states_detail::sumWeights(weightsLK));
        }
    }
}

// The probabilities of the nine states of one ordered class pair, and the
// table of them for every ordered pair ([k][l]: a in class k, b in class l).
using DyadStateProbabilities = std::array<double, kNumDyadStates>;
using DyadProbabilityTable = std::vector<std::vector<DyadStateProbabilities>>;

// The weights over their sum; returns the sum.
inline double formDyadProbabilities(double thetaA, double thetaB, const DyadParameters& p,
                                    DyadStateProbabilities& probs) {
    const double sum = formDyadWeights(thetaA, thetaB, p, probs.data());
    for (double& prob : probs) prob = prob / sum;
    return sum;
}

}  // namespace korvane

#endif
