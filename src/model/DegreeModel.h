#ifndef KORVANE_MODEL_DEGREEMODEL_H
#define KORVANE_MODEL_DEGREEMODEL_H

#include <cstdint>
#include <fstream>
#include <vector>

#include "model/DataTypes.h"

namespace korvane {

// Abstract mixture model of vertex degrees, through which the EM engine and
// the bootstrap sampler drive a concrete model. N = numOfVertices and
// K = numOfClasses; tau[i][k] is the variational probability that vertex i
// belongs to class k.
class DegreeModel {
protected:
    double minAlpha;
    double minTau;
    double minTheta;

public:
    uint32_t numOfVertices;
    uint32_t numOfEdges;
    uint32_t numOfClasses;

    DegreeModel();
    virtual ~DegreeModel();

    virtual void setData(const char* dataFile, int fileFormat, const char* delim) = 0;
    virtual void setModel() = 0;
    virtual void setModel(int _numOfClasses, double _minTau, double _minAlpha,
                          double _minTheta) = 0;
    virtual void resetParameters() = 0;
    virtual void resetParameters(const UnsignedIntVector& Z) = 0;
    virtual void resetParametersPartially(const UnsignedIntVector& Z, double hardPercentage) = 0;
    virtual void resetParameters(const DoubleMatrix& initTau) = 0;
    virtual void runFixedPointEstimationEStep(int emIter, int eIter) = 0;
    virtual bool isTauSignificantlyChanged(double _tauPrecision) = 0;
    virtual double getLargestTauChange() = 0;
    virtual void runModelEstimationMStep(int emIter) = 0;
    virtual bool areAlphaPiSignificantlyChanged(double _paramPrecision) = 0;
    virtual double getLLHLowerBound() = 0;
    virtual double getICL() = 0;
    virtual void copyParameters(DegreeModel* model) = 0;
    virtual void writeModel2File(std::ofstream& modelFile) = 0;
    virtual void writeParameters2File(std::ostream& modelFile) = 0;
    virtual void setNumOfClasses(int _numOfClasses);

    // Column sums of matrix into vector; the length of vector decides how many
    // columns are summed. A matrix without rows leaves vector untouched.
    void sumDoubleMatrixOverRows(const DoubleMatrix& matrix, DoubleVector& vector);
    // Normalises the first N rows over the first K columns, floors entries
    // below minValue and renormalises a floored row once.
    void normalizeTau(DoubleMatrix& tau, double minValue);
    // Floors entries below minValue, then divides by the sum.
    static void normalizeVector(DoubleVector& vector, double minValue);
    // Solves, row by row, max sum_k s_k t_k - m_k t_k^2 subject to sum_k t_k = 1
    // and 0 <= t_k <= 1 by an active-set iteration on the sum's multiplier.
    void solveQP(const DoubleMatrix& m, const DoubleMatrix& s, DoubleMatrix& tau, double precision);

    // Working storage of solveQPRow, sized by it and reused between rows.
    struct QPRowScratch {
        std::vector<char> J_k, J_lambda_a, J_lambda_k, J_lambda_k_a, J_lambda_k_b;
        DoubleVector inverse, ratio;
    };
    // One row of solveQP: m, s and out hold n entries each.
    static void solveQPRow(const double* m, const double* s, double* out, size_t n,
                           double precision, QPRowScratch& scratch);
    // One row of normalizeTau: K entries.
    static void normalizeTauRow(double* row, uint32_t K, double minValue);

    double getMinAlpha() const { return minAlpha; }
    void setMinAlpha(double value) { minAlpha = value; }
    double getMinTau() const { return minTau; }
    void setMinTau(double value) { minTau = value; }
    double getMinTheta() const { return minTheta; }
    void setMinTheta(double value) { minTheta = value; }
    int getNumOfVertices() const { return static_cast<int>(numOfVertices); }
    int getNumOfEdges() const { return static_cast<int>(numOfEdges); }
    int getNumOfClasses() const { return static_cast<int>(numOfClasses); }
};

}  // namespace korvane

#endif
