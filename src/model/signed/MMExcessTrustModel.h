#ifndef KORVANE_MODEL_SIGNED_MMEXCESSTRUSTMODEL_H
#define KORVANE_MODEL_SIGNED_MMEXCESSTRUSTMODEL_H

#include <cstdint>
#include <fstream>
#include <string>

#include "model/DegreeModel.h"
#include "model/signed/PairSums.h"
#include "model/signed/SignedDegreeStatistics.h"
#include "random/CounterStream.h"
#include "run/Threads.h"

namespace korvane {

// K-class mixture model of signed degrees (the excess-trust model). Every
// unordered vertex pair {a, b} with a in class k and b in class l takes one of
// nine states (tie a->b, tie b->a) in {-1, 0, +1}^2 with probability
// exp(potential) / gamma[k][l], where a positive tie adds theta of its
// receiver's class, a negative tie adds negDenTheta minus that theta, a mutual
// negative pair adds negRecTheta and a mutual positive pair posRecTheta.
// The network is reduced at load time to its sufficient statistics: the
// received-sign sum of every vertex and three network counts (and, for the
// identifiability checks only, the number of vertices that receive ties of
// both signs).
// The M-step is left to subclasses.
class MMExcessTrustModel : public DegreeModel {
protected:
    DoubleMatrix prevTau;
    DoubleVector prevAlpha;
    DoubleVector prev_excessTrustTheta;
    double prev_negDenTheta;
    double prev_negRecTheta;
    double prev_posRecTheta;

public:
    DoubleMatrix tau;
    DoubleVector alpha;
    DoubleVector excessTrustTheta;
    double negDenTheta;
    double negRecTheta;
    double posRecTheta;
    DoubleMatrix kappa;  // [k][l]: log of gamma[k][l]
    DoubleMatrix gamma;  // [k][l]: sum of the nine state weights, a in class k, b in class l
    DoubleVector excessTrustDegrees;
    double negDensity;
    double negReciprocity;
    double posReciprocity;
    // Vertices that receive at least one positive and at least one negative
    // tie: no statistic of the model, but what tells whether the vertices
    // could be split into classes that each receive one sign only (see
    // model/signed/Identifiability.h).
    uint32_t bothSignReceivers;

    MMExcessTrustModel();
    ~MMExcessTrustModel() override;

    void setData(const char* dataFile, int fileFormat, const char* delim) override;
    void setModel() override;
    void setModel(int _numOfClasses, double _minTau, double _minAlpha, double _minTheta) override;
    void resetParameters() override;
    void resetParameters(const UnsignedIntVector& Z) override;
    void resetParametersPartially(const UnsignedIntVector& Z, double hardPercentage) override;
    // The same start with its uniforms taken from the stream, in the same
    // order.
    void resetParametersPartially(const UnsignedIntVector& Z, double hardPercentage,
                                  CounterStream& stream);
    void resetParameters(const DoubleMatrix& initTau) override;
    void runFixedPointEstimationEStep(int emIter, int eIter) override;
    bool isTauSignificantlyChanged(double _tauPrecision) override;
    double getLargestTauChange() override;
    bool areAlphaPiSignificantlyChanged(double _paramPrecision) override;
    // The largest change of alpha and the parameters over the last M-step,
    // the quantity that areAlphaPiSignificantlyChanged compares.
    double largestParameterChange() const;

    // How the Newton iteration of the last M-step ended: at a solution (or
    // its step limit), with no step along its direction that improved the
    // objective, or at a singular curvature where no direction exists.
    enum class NewtonEnding { Solved, NoStep, Singular };
    NewtonEnding lastNewtonEnding() const { return newtonEnding; }
    double getLLHLowerBound() override;
    double getICL() override;
    void copyParameters(DegreeModel* model) override;
    // The same, but the rows of tau are moved, not copied: source is left
    // without tau, which its next reset sets up again.
    void takeParameters(MMExcessTrustModel& source);
    void writeModel2File(std::ofstream& modelFile) override;
    void writeParameters2File(std::ostream& modelFile) override;

    // Sum over vertex pairs i < j of sum_{k,l} tau[i][k] delta[k][l] tau[j][l],
    // by running sums in O(N K^2).
    double computeCarryOverTerm(const DoubleMatrix& delta);
    // Sum over vertices of degrees[i] * tau[i][classIndex].
    double computeWeightedDegrees(unsigned int classIndex, const DoubleVector& degrees);

    // Takes the loaded network (counts, statistics) and the floors of another
    // model, so that several runs can be fitted side by side without loading
    // the file again.
    void copyNetworkFrom(const MMExcessTrustModel& source);

    // Frees the rows of tau and of the previous E-step, which a fit over the
    // distinct received-sign sums forms anew (or does not use); the next
    // start or setModel sets them up again.
    void releaseVertexRows();
    // Whether setModel makes the rows of tau and of the previous E-step (by
    // default it does); a model only fitted over the groups needs none.
    void setVertexRows(bool wanted) { vertexRows = wanted; }

    // Takes a network by its statistics, as setData would have formed them
    // from its file (which it names in the same messages): the network is
    // loaded when it has a vertex.
    void takeNetworkStatistics(const std::string& dataFile, SignedDegreeStatistics&& statistics);
    // The same without a message: the network loaded elsewhere.
    void setNetwork(SignedDegreeStatistics statistics);

    // Whether the last setData opened its file and found at least one vertex.
    bool hasNetwork() const { return networkLoaded; }

    // Threads that one fit may use (1 by default) for the rows of an E-step
    // and the trial steps of an M-step on large networks; results do not
    // depend on it.
    void setSpareThreads(int threads) { spareThreads = threads < 1 ? 1 : threads; }
    // While set (not null), the threads come from a share of the batch the
    // fit belongs to instead; the share must outlive its use here.
    void setThreadShare(ThreadShare* share) { threadShare = share; }

protected:
    int spareThreads;
    ThreadShare* threadShare;
    NewtonEnding newtonEnding = NewtonEnding::Solved;
    // The threads for one piece of inner work that could use up to wanted.
    ThreadShare::Grant innerThreads(int wanted) {
        return ThreadShare::Grant(threadShare, wanted, spareThreads);
    }

    // Sets up the rows of tau again after they were taken by another model.
    void ensureTauRows();
    // The partial start with its uniforms from draw().
    template <class Draw>
    void startPartially(const UnsignedIntVector& Z, double hardPercentage, Draw draw);
    // Sets gamma and kappa from the parameters.
    void updateKappa();
    // The closing steps shared by every start: normalise tau, clear the
    // parameters, refresh the dyad tables and fit alpha and the thetas by one
    // M-step.
    void finishReset();

private:
    // Checks that Z holds a class below K for every vertex, reporting the
    // first offending vertex.
    bool isValidMembership(const UnsignedIntVector& Z) const;
    bool networkLoaded;
    bool vertexRows = true;
    // Scratch of the pairwise sums, kept to avoid an allocation per call.
    PairSumScratch pairSumScratch;
};

}  // namespace korvane

#endif
