#ifndef KORVANE_MODEL_SIGNED_DYADSTATES_H
#define KORVANE_MODEL_SIGNED_DYADSTATES_H

#include <array>
#include <cmath>
#include <cstddef>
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
        case kTrustReceivedByA: return d.tieBToA;
        case kTrustReceivedByB: return d.tieAToB;
        case kNegativeTies: return (d.tieAToB < 0 ? 1 : 0) + (d.tieBToA < 0 ? 1 : 0);
        case kNegativeBothWays: return d.tieAToB < 0 && d.tieBToA < 0 ? 1 : 0;
        case kPositiveBothWays: return d.tieAToB > 0 && d.tieBToA > 0 ? 1 : 0;
        default: return 0;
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
// The results are reproducible to the bit, and a different order of
// additions changes the last bits of every sum, and with them every later
// iteration and every drawn sample. So each potential is formed in one fixed
// order: negDen once per negative tie, negRec, posRec, plus the theta of
// each vertex that receives a positive tie (a, then b), minus the theta of
// each vertex that receives a negative tie (a, then b). The sum of the nine
// weights adds the first state, the empty state, then the others in order.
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

template <std::size_t... S>
inline double formWeights(double thetaA, double thetaB, const DyadParameters& p,
                          double* weights, std::index_sequence<S...>) {
    ((weights[S] = dyadStateWeight<static_cast<int>(S)>(thetaA, thetaB, p)), ...);
    double sum = weights[0] + weights[kEmptyDyadState];
    for (int s = 1; s < kEmptyDyadState; ++s) sum += weights[s];
    return sum;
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
