#ifndef KORVANE_MODEL_SIGNED_GROUPEDEXCESSTRUSTMODEL_H
#define KORVANE_MODEL_SIGNED_GROUPEDEXCESSTRUSTMODEL_H

#include <cstdint>
#include <vector>

#include "math/matrix.h"
#include "model/DataTypes.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/PairSumLanes.h"

namespace korvane {

// The excess-trust model fitted over the groups of vertices that share a
// received-sign sum: one row of tau per group, every sum over vertices a sum
// over groups weighted by how many vertices each holds. It is the same
// model's fit as that of the per-vertex engine: expanded to one row per
// vertex, its tau has the same bound; a step costs O(D K^2) for D groups
// instead of O(N K^2).
//
// The E-step is the engine's fixed-point step, row for row to the bit. The
// M-step sets alpha to the weighted column means of tau and maximises the
// expected complete-data log-likelihood over the K excess-trust parameters
// and the three network parameters by Newton steps with step halving. Its
// pairwise term needs only the expected numbers of vertex pairs in every
// class pair,
//   C[k][l] = (S_k S_l - sum_g n_g tau_gk tau_gl) / 2,   S_k = sum_g n_g tau_gk,
// so an objective costs O(K^2) and the curvature is the exact one: the
// covariance of the dyad statistics per class pair.
class GroupedExcessTrustModel {
public:
    // How the Newton iterations of an M-step ended.
    enum class NewtonEnd {
        Converged,  // the predicted gain fell below the objective's rounding
        StepLimit,  // the iteration limit came first
        NoStep,     // no step along the Newton direction kept the objective
        Singular,   // the curvature could not be decomposed
    };

    // The fitted parameters, apart from tau.
    struct Parameters {
        DoubleVector alpha;
        DoubleVector theta;  // excess trust per class
        double negDen = 0;
        double negRec = 0;
        double posRec = 0;
    };

    GroupedExcessTrustModel(const DegreeGroups& groups, const NetworkSignCounts& counts,
                            uint32_t numOfClasses, double minTau, double minAlpha);

    uint32_t numOfClasses() const { return K; }
    size_t numOfGroups() const { return D; }
    const DegreeGroups& groups() const { return degreeGroups; }
    double tauFloor() const { return minTau; }

    // Row g of tau holds the K class probabilities of the vertices of group g,
    // at [g * K, g * K + K).
    const DoubleVector& tau() const { return rows; }
    const Parameters& parameters() const { return params; }
    // Sets tau and the parameters as they are (tables follow), without a step.
    void setState(const DoubleVector& tau, const Parameters& parameters);

    // A start: the rows (D * K) normalised with the floor, the parameters
    // cleared, then one M-step, as every start of the engine.
    NewtonEnd start(const DoubleVector& startRows);
    // One fixed-point step of every row of tau, with the current parameters:
    // the step of the per-vertex engine, which never lowers the bound.
    void eStep();
    // Every row set at once to the maximiser of the bound over one vertex's
    // row with the rows of all other vertices as they are:
    //   tau_gk ~ alpha_k exp(theta_k d_g - sum_l kappa_kl (S_l - tau_gl)).
    // Each such move alone raises the bound; made together, where rows move
    // much, they may lower it, which the caller checks.
    void coordinateStep();
    // Alpha, then the thetas from the current ones; tau is kept.
    NewtonEnd mStep();

    // The variational lower bound at the current tau and parameters.
    double bound() const;
    double icl() const;

private:
    // The sums of tau that the M-step and the bound need: S, the weighted
    // degrees W and the pair counts C ([k * K + l]).
    struct TauSums {
        DoubleVector classSizes;
        DoubleVector weightedDegrees;
        DoubleVector pairCounts;
    };
    TauSums sumsOfTau() const;
    // The M-step objective at a point (theta_0 .. theta_{K-1}, nd, nr, pr).
    double objective(const TauSums& sums, const DoubleVector& point) const;
    // Its gradient and negative Hessian there.
    void scoreAndCurvature(const TauSums& sums, const DoubleVector& point, Vec& score,
                           Matrix& curvature) const;
    NewtonEnd fitThetas(const TauSums& sums);
    // kappa[k][l]: log of the sum of the nine state weights, from the parameters.
    void updateKappa();

    const DegreeGroups& degreeGroups;
    const NetworkSignCounts network;
    const uint32_t K;
    const size_t D;
    const double minTau;
    const double minAlpha;
    // After every change of the rows: their logarithms, which the E-step and
    // the bound both need, and the sums of the M-step are no longer current.
    void rowsChanged();

    DoubleVector rows;
    DoubleVector logRows;   // log of every entry of rows
    DoubleVector nextRows;  // the E-step's output, then swapped in
    Parameters params;
    DoubleMatrix kappa;
    // The sums of the M-step, kept for the bound while tau stays as it was.
    TauSums stepSums;
    bool sumsAreCurrent = false;
    std::vector<PairSumLaneScratch> stepScratch;  // of the step search
};

}  // namespace korvane

#endif
