/*
 * Fits the signed-degree mixture by alternating an E-step on tau with an M-step on alpha and the
 * thetas, which subclasses supply. A network arrives through setData, setNetwork or
 * copyNetworkFrom; setModel then sizes the arrays for it, and a reset fills tau and ends in
 * finishReset, which runs a first M-step. An E-step reads tau, alpha, the thetas and kappa, and
 * leaves the tau it began with in prevTau. Because kappa and gamma are derived from the thetas,
 * updateKappa has to run between a change of the thetas and the next use of those tables.
 */
#include "model/signed/MMExcessTrustModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Rmath.h>

#include "format/Icl.h"
#include "format/ModelFileLabels.h"
#include "format/DyadStates.h"
#include "model/signed/PairSums.h"
#include "run/Console.h"
#include "run/DrawOrder.h"
#include "util/ExitStatus.h"
#include "util/TextDiagnostics.h"
#include "util/UnusableInput.h"
#include "run/Tuning.h"
#include "run/WorkerPool.h"

namespace korvane {

MMExcessTrustModel::MMExcessTrustModel()
    : prev_negDenTheta(0),
      prev_negRecTheta(0),
      prev_posRecTheta(0),
      negDenTheta(0),
      negRecTheta(0),
      posRecTheta(0),
      negDensity(0),
      negReciprocity(0),
      posReciprocity(0),
      bothSignReceivers(0),
      spareThreads(1),
      threadShare(nullptr),
      networkLoaded(false) {}

MMExcessTrustModel::~MMExcessTrustModel() {}

// Reads into a separate object, so the current network is replaced only once the reader reports
// that it has started.
void MMExcessTrustModel::setData(const char* dataFile, int fileFormat, const char* delim) {
    SignedDegreeStatistics read;
    // Named by a failure before the file's vertex count is read.
    read.numOfVertices = numOfVertices;
    const NetworkFileLoad load = readSignedDegreeStatistics(dataFile, fileFormat, delim, read);
    // What was read stays, even when it cannot be used.
    if (load.started) setNetwork(std::move(read));
    // Must come after setNetwork, which sets the flag from the vertex count alone: a load that
    // failed after reading a count above zero would otherwise pass as loaded.
    networkLoaded = load.loaded;
}

void MMExcessTrustModel::takeNetworkStatistics(const std::string& dataFile,
                                               SignedDegreeStatistics&& statistics) {
    // The messages of a sparse network file read without a problem.
    console() << "The network data file is " << dataFile << std::endl;
    console() << "The number of vertices is " << statistics.numOfVertices << std::endl;
    console() << "SPARSE_FORMAT" << std::endl;
    console() << "The number of edges is " << statistics.numOfEdges << std::endl;
    setNetwork(std::move(statistics));
}

// Takes its argument by value so that a caller can move the per-vertex vector in without a copy.
// Neither tau nor the parameter vectors are resized here, so setModel has to follow when the
// vertex count changes.
void MMExcessTrustModel::setNetwork(SignedDegreeStatistics statistics) {
    numOfVertices = statistics.numOfVertices;
    numOfEdges = statistics.numOfEdges;
    excessTrustDegrees = std::move(statistics.excessTrustDegrees);
    negDensity = statistics.negDensity;
    negReciprocity = statistics.negReciprocity;
    posReciprocity = statistics.posReciprocity;
    bothSignReceivers = statistics.bothSignReceivers;
    networkLoaded = numOfVertices > 0;
}

// Copies the statistics and the three floors but neither the number of classes nor any parameter;
// the receiver still needs its own setModel and a start.
void MMExcessTrustModel::copyNetworkFrom(const MMExcessTrustModel& source) {
    numOfVertices = source.numOfVertices;
    numOfEdges = source.numOfEdges;
    excessTrustDegrees = source.excessTrustDegrees;
    negDensity = source.negDensity;
    negReciprocity = source.negReciprocity;
    posReciprocity = source.posReciprocity;
    bothSignReceivers = source.bothSignReceivers;
    networkLoaded = source.networkLoaded;
    minTau = source.minTau;
    minAlpha = source.minAlpha;
    minTheta = source.minTheta;
}

// Sizes everything that depends on N or K, so both must be set before the call. The three network
// thetas keep their values here; finishReset is what clears them.
void MMExcessTrustModel::setModel() {
    console() << "MMExcessTrustModel::setModel()" << std::endl;
    console() << "Number Of Vertices = " << numOfVertices << std::endl;
    console() << "Number Of Classes = " << numOfClasses << std::endl;
    console() << "Creating parameter matrices" << std::endl;
    const DoubleVector zeroRow(numOfClasses, 0.0);
    const DoubleMatrix zeroSquare(numOfClasses, zeroRow);
    if (vertexRows) {
        tau.assign(numOfVertices, zeroRow);
        prevTau.assign(numOfVertices, zeroRow);
    } else {
        releaseVertexRows();
    }
    alpha.assign(numOfClasses, 0.0);
    prevAlpha.assign(numOfClasses, 0.0);
    excessTrustTheta.assign(numOfClasses, 0.0);
    prev_excessTrustTheta.assign(numOfClasses, 0.0);
    // updateKappa writes these tables by index without resizing them, so they need their K x K
    // shape from here.
    kappa = zeroSquare;
    gamma = zeroSquare;
}

void MMExcessTrustModel::setModel(int _numOfClasses, double _minTau, double _minAlpha,
                                  double _minTheta) {
    console() << "MMExcessTrustModel::setModel(...)" << std::endl;
    console() << "Setting up basic information" << std::endl;
    // The class count has to be in place before setModel() below, which takes its array sizes from
    // it.
    setNumOfClasses(_numOfClasses);
    minTau = _minTau;
    minAlpha = _minAlpha;
    minTheta = _minTheta;
    setModel();
}

// Expects tau to hold the raw weights of a start. The order matters: tau is normalised first
// because the M-step fits to it, and kappa is refreshed after the thetas are cleared so that the
// M-step does not begin with tables of an earlier fit.
void MMExcessTrustModel::finishReset() {
    normalizeTau(tau, minTau);
    console() << "Resetting model parameters" << std::endl;
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        alpha[k] = 0;
        excessTrustTheta[k] = 0;
    }
    negDenTheta = negRecTheta = posRecTheta = 0;
    // With all thetas at 0 each of the nine states weighs exp(0) = 1, so every gamma is 9 and
    // every kappa is log 9, about 2.197.
    updateKappa();
    runModelEstimationMStep(0);
}

void MMExcessTrustModel::resetParameters() {
    console() << "Resetting tau randomly" << std::endl;
    console() << "Vertices = " << numOfVertices << std::endl;
    console() << "Classes = " << numOfClasses << std::endl;
    ensureTauRows();
    {
        // N*K uniform draws, row by row: the order of draws is part of the output.
        RandomDrawSection draws;
        for (uint32_t i = 0; i < numOfVertices; ++i)
            for (uint32_t k = 0; k < numOfClasses; ++k) tau[i][k] = runif(0, 1);
    }
    finishReset();
    console() << "Initial Lower Bound is " << getLLHLowerBound() << std::endl;
}

// Entries beyond the first N are ignored. With 3 classes the valid values are 0, 1 and 2; a larger
// one would index past the end of a tau row in the starts that use Z.
bool MMExcessTrustModel::isValidMembership(const UnsignedIntVector& Z) const {
    if (Z.size() < numOfVertices) {
        console() << "Memberships are needed for " << numOfVertices << " vertices, found "
                  << Z.size() << std::endl;
        return false;
    }
    for (uint32_t i = 0; i < numOfVertices; ++i) {
        if (Z[i] >= numOfClasses) {
            console() << "The class of vertex " << i << " must be below " << numOfClasses
                      << ", found " << Z[i] << std::endl;
            return false;
        }
    }
    return true;
}

void MMExcessTrustModel::resetParameters(const UnsignedIntVector& Z) {
    console() << "Resetting tau using Z" << std::endl;
    // Checked before tau is touched, so a rejected membership leaves the current tau as it was.
    if (!isValidMembership(Z)) throw UnusableInput(EXIT_BAD_INPUT);
    ensureTauRows();
    for (uint32_t i = 0; i < numOfVertices; ++i)
        for (uint32_t k = 0; k < numOfClasses; ++k) tau[i][k] = 0;
    console() << "Using HARD assignment" << std::endl;
    for (uint32_t i = 0; i < numOfVertices; ++i) tau[i][Z[i]] = 1;
    finishReset();
}

// Each vertex takes one draw to choose between a hard and a soft row, and a soft row takes K - 1
// more, so the position in the random sequence depends on earlier outcomes. For K = 3, Z[i] = 1
// and hardPercentage 0.8, the draws 0.9, 0.2, 0.6 give the raw row {0.2, 0, 0.6}, which
// finishReset then normalises.
template <class Draw>
void MMExcessTrustModel::startPartially(const UnsignedIntVector& Z, double hardPercentage,
                                        Draw draw) {
    console() << "Resetting tau using Z PARTIALLY with HARD_PERCENTAGE = " << hardPercentage
              << std::endl;
    if (!isValidMembership(Z)) throw UnusableInput(EXIT_BAD_INPUT);
    ensureTauRows();
    for (uint32_t i = 0; i < numOfVertices; ++i)
        for (uint32_t k = 0; k < numOfClasses; ++k) tau[i][k] = 0;
    console() << "Using SOFT assignment" << std::endl;
    for (uint32_t i = 0; i < numOfVertices; ++i) {
        // hardPercentage is a fraction, not a number out of 100: 0.8 keeps about four rows in five
        // hard, and 0 makes every row soft, since no uniform lies below it.
        if (hardPercentage > draw()) {
            tau[i][Z[i]] = 1;
            continue;
        }
        // A soft row starts away from the given class: it gets no draw.
        for (uint32_t k = 0; k < numOfClasses; ++k)
            if (k != Z[i]) tau[i][k] = draw();
    }
    finishReset();
}

void MMExcessTrustModel::resetParametersPartially(const UnsignedIntVector& Z,
                                                  double hardPercentage) {
    // The draws are taken in the run's turn, after the memberships are
    // checked (a check that fails draws nothing).
    std::unique_ptr<RandomDrawSection> draws;
    startPartially(Z, hardPercentage, [&draws] {
        // Opened by the first draw and held by the enclosing function until it returns, so the
        // section also spans finishReset.
        if (!draws) draws.reset(new RandomDrawSection());
        return runif(0, 1);
    });
}

void MMExcessTrustModel::resetParametersPartially(const UnsignedIntVector& Z, double hardPercentage,
                                                  CounterStream& stream) {
    startPartially(Z, hardPercentage, [&stream] { return stream.uniform(); });
}

// Accepts a matrix larger than N x K and uses its leading part. The values are raw weights, since
// finishReset normalises them.
void MMExcessTrustModel::resetParameters(const DoubleMatrix& initTau) {
    console() << "Resetting tau using initTau" << std::endl;
    bool large = initTau.size() >= numOfVertices;
    // The loop stops at the first short row, and it does not start when rows are missing, so
    // initTau is not indexed past its end.
    for (uint32_t i = 0; large && i < numOfVertices; ++i) large = initTau[i].size() >= numOfClasses;
    if (!large) {
        console() << "The initial tau must hold " << numOfVertices << " rows of " << numOfClasses
                  << " values" << std::endl;
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    ensureTauRows();
    for (uint32_t i = 0; i < numOfVertices; ++i)
        for (uint32_t k = 0; k < numOfClasses; ++k) tau[i][k] = initTau[i][k];
    finishReset();
}

// Improves tau by one minorise-maximise step. The pair products and the logarithms of the lower
// bound are replaced by a bound that touches it at the old tau and is separable by vertex, which
// leaves one small quadratic problem per row. kappa is read as it stands, so it must already match
// the thetas. Old tau entries and alpha must be above zero, because the step divides by the former
// and takes logs of both.
void MMExcessTrustModel::runFixedPointEstimationEStep(int, int) {
    console() << "MMExcessTrustModel::runFixedPointEstimationEStep()" << std::endl;
    const uint32_t N = numOfVertices;
    const uint32_t K = numOfClasses;
    // n*alpha[l]: expected number of vertices in class l.
    DoubleVector expectedSize(K);
    // This equals the column sum of tau only while alpha[l] is the mean of column l, which spares
    // a pass over the other vertices for each row.
    for (uint32_t l = 0; l < K; ++l) expectedSize[l] = static_cast<double>(N) * alpha[l];
    DoubleVector logAlpha(K);
    for (uint32_t k = 0; k < K; ++k) logAlpha[k] = std::log(alpha[k]);
    // The new tau is built in the storage of the previous one, which this
    // step discards, then the two change places: no N x K allocation.
    DoubleMatrix& new_tau = prevTau;
    // prevTau may have been released or never made, so its shape is set here; when it already
    // fits, nothing is allocated.
    new_tau.resize(N);
    for (DoubleVector& row : new_tau) row.resize(K);

    // Every row depends only on its own row of the old tau, so each is
    // finished at once (coefficients, quadratic problem, normalisation)
    // while its data is at hand, and ranges of rows may go to threads.
    auto updateRows = [&](uint32_t begin, uint32_t end) {
        // Work arrays belong to one call, so pieces running side by side share only what they read
        // and write to separate rows of new_tau.
        DoubleVector quadratic(K), linear(K);
        QPRowScratch scratch;
        for (uint32_t i = begin; i < end; ++i) {
            const double* row = tau[i].data();
            for (uint32_t k = 0; k < K; ++k) {
                const double* kappaRow = kappa[k].data();
                double term = 0;
                // n*alpha[l] - tau[i][l]: expected number of other vertices in class l.
                for (uint32_t l = 0; l < K; ++l) term += (expectedSize[l] - row[l]) * kappaRow[l];
                // Half the pair term comes from bounding a product x*y by squares scaled with the
                // old values, which needs kappa >= 0; that holds because the state without ties
                // puts weight 1 into gamma. The + 1 comes from bounding -log(tau) by its tangent.
                // With term = 4 and an old value of 0.5 the coefficient is (2 + 1) / 0.5 = 6.
                quadratic[k] = (term / 2 + 1) / row[k];
            }
            for (uint32_t k = 0; k < K; ++k)
                linear[k] = excessTrustTheta[k] * excessTrustDegrees[i] +
                            ((logAlpha[k] + 1) - std::log(row[k]));
            double* out = new_tau[i].data();
            solveQPRow(quadratic.data(), linear.data(), out, K, minTau, scratch);
            normalizeTauRow(out, K, minTau);
        }
    };
    // Widened before multiplying: in 32 bits, 2^30 vertices times 4 classes would wrap to 0 and
    // look like a small problem.
    const size_t size = static_cast<size_t>(N) * K;
    const ThreadShare::Grant grant =
        innerThreads(size >= tuning::kParallelEStepSize
                         ? static_cast<int>(std::min<uint32_t>(N, tuning::kMostEStepPieces))
                         : 1);
    const uint32_t threads = static_cast<uint32_t>(grant.threads());
    // Range t of rows: the first N % threads ranges hold one row more.
    const uint32_t share = N / threads, rest = N % threads;
    runPieces(static_cast<int>(threads), [&](int piece) {
        const uint32_t t = static_cast<uint32_t>(piece);
        const uint32_t begin = t * share + std::min(t, rest);
        updateRows(begin, begin + share + (t < rest ? 1 : 0));
    });
    // new_tau is prevTau by another name, so afterwards prevTau holds the tau this step started
    // from, which getLargestTauChange compares against.
    tau.swap(new_tau);
}

// Answers false whatever the precision; getLargestTauChange is what measures the movement of tau.
bool MMExcessTrustModel::isTauSignificantlyChanged(double) {
    return false;
}

// Meaningful only after an E-step, when both matrices have N rows; a start or releaseVertexRows
// does not keep them in step.
double MMExcessTrustModel::getLargestTauChange() {
    double largest = 0;
    for (uint32_t i = 0; i < numOfVertices; ++i)
        for (uint32_t k = 0; k < numOfClasses; ++k) {
            const double d = std::fabs(tau[i][k] - prevTau[i][k]);
            if (d > largest) largest = d;
        }
    return largest;
}

// The threshold is absolute and strict: alpha moving from 0.25 to 0.5 does not count as a change
// for p = 0.25.
bool MMExcessTrustModel::areAlphaPiSignificantlyChanged(double p) {
    console() << "MMExcessTrustModel::areAlphaPiSignificantlyChanged" << std::endl;
    for (uint32_t k = 0; k < numOfClasses; ++k)
        if (std::fabs(alpha[k] - prevAlpha[k]) > p) return true;
    for (uint32_t k = 0; k < numOfClasses; ++k)
        if (std::fabs(excessTrustTheta[k] - prev_excessTrustTheta[k]) > p) return true;
    if (std::fabs(negDenTheta - prev_negDenTheta) > p) return true;
    if (std::fabs(negRecTheta - prev_negRecTheta) > p) return true;
    if (std::fabs(posRecTheta - prev_posRecTheta) > p) return true;
    return false;
}

double MMExcessTrustModel::largestParameterChange() const {
    double largest = 0;
    auto take = [&largest](double now, double before) {
        const double change = std::fabs(now - before);
        // A change that is not a number (a parameter that overflowed) is
        // the largest of all.
        if (!(change <= largest)) largest = change;
    };
    for (uint32_t k = 0; k < numOfClasses; ++k) take(alpha[k], prevAlpha[k]);
    for (uint32_t k = 0; k < numOfClasses; ++k) take(excessTrustTheta[k], prev_excessTrustTheta[k]);
    take(negDenTheta, prev_negDenTheta);
    take(negRecTheta, prev_negRecTheta);
    take(posRecTheta, prev_posRecTheta);
    return largest;
}

// The expected log-likelihood plus the entropy of tau. Ties enter through the statistics: a vertex
// receiving three positive ties and one negative has excess 2 and adds 2 * theta of its class,
// weighted by tau. The pair sum of kappa then subtracts the log normaliser of each dyad. It
// rewrites kappa and gamma first, so the value always belongs to the current thetas. tau must be
// above zero, as it is a divisor.
double MMExcessTrustModel::getLLHLowerBound() {
    updateKappa();
    double CLL = 0;
    for (uint32_t i = 0; i < numOfVertices; ++i)
        for (uint32_t k = 0; k < numOfClasses; ++k)
            CLL += (excessTrustTheta[k] * excessTrustDegrees[i] + std::log(alpha[k] / tau[i][k])) *
                   tau[i][k];
    CLL += negDenTheta * negDensity;
    CLL += negRecTheta * negReciprocity;
    CLL += posRecTheta * posReciprocity;
    CLL -= computeCarryOverTerm(kappa);
    return CLL;
}

double MMExcessTrustModel::getICL() {
    return integratedClassificationLikelihood(getLLHLowerBound(), numOfVertices, numOfClasses);
}

double MMExcessTrustModel::computeCarryOverTerm(const DoubleMatrix& delta) {
    // The scratch is a member of the model, so calls on one model must not overlap.
    return carryOverSum(tau, numOfVertices, numOfClasses, delta, nullptr, nullptr, nullptr,
                        pairSumScratch);
}

double MMExcessTrustModel::computeWeightedDegrees(unsigned int classIndex,
                                                  const DoubleVector& degrees) {
    double sum = 0;
    for (uint32_t i = 0; i < numOfVertices; ++i) sum += degrees[i] * tau[i][classIndex];
    return sum;
}

void MMExcessTrustModel::copyParameters(DegreeModel* model) {
    // The cast gives null for a null pointer as well as for another kind of model; either way this
    // model is left unchanged.
    MMExcessTrustModel* source = dynamic_cast<MMExcessTrustModel*>(model);
    if (source == nullptr) {
        console() << "MMExcessTrustModel::copyParameters: the source is not an excess-trust "
                     "model; nothing copied"
                  << std::endl;
        return;
    }
    alpha = source->alpha;
    excessTrustTheta = source->excessTrustTheta;
    negDenTheta = source->negDenTheta;
    negRecTheta = source->negRecTheta;
    posRecTheta = source->posRecTheta;
    // kappa, gamma and the previous values are not copied, so the tables stay as they were until
    // updateKappa runs.
    tau = source->tau;
}

// source must be another model: taking from itself would end with an empty tau.
void MMExcessTrustModel::takeParameters(MMExcessTrustModel& source) {
    alpha = source.alpha;
    excessTrustTheta = source.excessTrustTheta;
    negDenTheta = source.negDenTheta;
    negRecTheta = source.negRecTheta;
    posRecTheta = source.posRecTheta;
    tau.swap(source.tau);
    // After the swap source holds this model's old rows; exchanging them with an empty temporary
    // frees them at once.
    DoubleMatrix().swap(source.tau);
}

void MMExcessTrustModel::releaseVertexRows() {
    // Swapping with a temporary gives the memory back, whereas clear() would keep the outer
    // vector's capacity.
    DoubleMatrix().swap(tau);
    DoubleMatrix().swap(prevTau);
}

void MMExcessTrustModel::ensureTauRows() {
    // Only the number of rows is compared, so a new class count has to go through setModel. Rows
    // that are already there keep their old values, which is why each start overwrites every
    // entry.
    if (tau.size() != numOfVertices) tau.assign(numOfVertices, DoubleVector(numOfClasses, 0.0));
}

void MMExcessTrustModel::writeModel2File(std::ofstream& modelFile) {
    // Lines end with a plain newline and the stream is flushed once at the
    // end: a flush per tau row would cost one write call per vertex, and the
    // callers publish the file whole (temporary name, then rename).
    namespace label = model_file_label;
    modelFile << label::alpha << '\n';
    printDoubleVector2TextFile(alpha, modelFile);
    modelFile << '\n' << label::excessTrustTheta << '\n';
    printDoubleVector2TextFile(excessTrustTheta, modelFile);
    modelFile << '\n' << label::negDenTheta << '\n';
    modelFile << negDenTheta << '\n';
    // The model has no positive-density parameter; the label keeps the layout.
    modelFile << label::posDenTheta << '\n';
    modelFile << label::negRecTheta << '\n';
    modelFile << negRecTheta << '\n';
    modelFile << label::posRecTheta << '\n';
    modelFile << posRecTheta << '\n';
    modelFile << label::tau << '\n';
    printDoubleMatrix2TextFile(tau, modelFile);
    modelFile.flush();
}

// Same order of values as writeModel2File, but without labels, without the empty positive-density
// slot and without tau.
void MMExcessTrustModel::writeParameters2File(std::ostream& modelFile) {
    printDoubleVector2TextFile(alpha, modelFile);
    modelFile << '\n';
    printDoubleVector2TextFile(excessTrustTheta, modelFile);
    modelFile << '\n';
    modelFile << negDenTheta << '\n';
    modelFile << negRecTheta << '\n';
    modelFile << posRecTheta << '\n';
    modelFile.flush();
}

// Sets both tables from one pass over the class pairs. The lower bound and the E-step need the
// logarithm, so it is stored beside the plain sum.
void MMExcessTrustModel::updateKappa() {
    const DyadParameters network{negDenTheta, negRecTheta, posRecTheta};
    forEachClassPairWeights(excessTrustTheta.data(), numOfClasses, network,
                            [&](uint32_t k, uint32_t l, const double*, double sum) {
                                gamma[k][l] = sum;
                                kappa[k][l] = std::log(sum);
                            });
}

}  // namespace korvane
