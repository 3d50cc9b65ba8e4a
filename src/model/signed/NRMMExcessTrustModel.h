#ifndef KORVANE_MODEL_SIGNED_NRMMEXCESSTRUSTMODEL_H
#define KORVANE_MODEL_SIGNED_NRMMEXCESSTRUSTMODEL_H

#include <vector>

#include "math/matrix.h"
#include "format/DyadStates.h"
#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/PairSumLanes.h"

namespace korvane {

// The excess-trust model with a Newton-Raphson M-step. For fixed tau the
// M-step sets alpha to the column means of tau and maximises the expected
// complete-data log-likelihood
//   sum_i sum_k deg_i theta_k tau_ik + nd*negDensity + nr*negRec + pr*posRec
//   - sum_{j<i} sum_{k,l} tau_jk kappa_kl tau_il
// over the parameter vector (theta_0 .. theta_{K-1}, nd, nr, pr) by Newton
// steps with step halving. The curvature matrix is built from the raw second
// moments of the five dyad statistics per class pair, weighted by the expected
// number of vertex pairs in that class pair (running sums, O(N K^2)).
class NRMMExcessTrustModel : public MMExcessTrustModel {
public:
    NRMMExcessTrustModel();
    ~NRMMExcessTrustModel() override;

    void runModelEstimationMStep(int emIter) override;
    void setNumOfClasses(int _numOfClasses) override;

    // Bytes that one fit of N vertices and K classes holds besides the
    // loaded network: what bounds the number of fits run side by side.
    static size_t workingSetBytes(uint32_t vertices, uint32_t classes);

protected:
    int numStats;
    int numDyads;
    int numParams;
    Matrix statDyadTest;  // [statistic][state], from the table of dyad states
    DyadProbabilityTable dyadProbs;
    Matrix A_t;

    void copyThetas2Params(DoubleVector& params);
    void copyParams2Thetas(const DoubleVector& params);
    // Returns false when a curvature matrix could not be decomposed; params
    // then holds the last accepted point.
    bool runNewtonRaphson(DoubleVector& params, int maxSteps, double relLLHTolerance,
                          double scoreTolerance);

    // kappaTable[k][l] = log of the sum of the state weights (K x K, sized
    // by the caller).
    void computeKappa(const DoubleVector& theta, const DyadParameters& network,
                      DoubleMatrix& kappaTable) const;
    // Fills dyadProbs for the given parameters.
    void computeDyadProbs(const DoubleVector& theta, const DyadParameters& network);
    void computeStatMean(Vec& statMean, unsigned k, unsigned l);
    void computeStatCov(Matrix& statCov, unsigned k, unsigned l);
    double computeAlphaProduct(unsigned k, unsigned l);
    double getLogLLH(const DoubleVector& params);
    void getScoreNegHessian(const DoubleVector& params, Vec& u, Matrix& I);
    void copyParams2Thetas(const DoubleVector& params, DoubleVector& excessTrustTheta,
                           double& negDenTheta, double& negRecTheta, double& posRecTheta);

private:
    // getLogLLH of count points into values, with the scratch storage of the
    // calling thread; points share one pass over tau where lanes allow.
    void evaluateLogLLHs(const DoubleVector* points, int count, double* values,
                         PairSumLaneScratch& scratch);

    // tau does not change during one M-step, so the tau-weighted degrees, the
    // expected pair counts of every class pair and a contiguous copy of tau
    // are made once per Newton-Raphson iteration sequence and reused by every
    // score and objective evaluation.
    void cacheTauSums();

    bool tauSumsCached;
    DoubleVector cachedWeightedDegrees;
    DoubleMatrix cachedAlphaProducts;
    DoubleVector cachedFlatTau;
    std::vector<PairSumLaneScratch> laneScratch;  // one per thread of the step search
};

}  // namespace korvane

#endif
