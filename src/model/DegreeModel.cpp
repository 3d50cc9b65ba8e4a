/*
 * Supplies the numeric steps that concrete degree models share: column sums, normalisation with a
 * floor, and a solver for a small constrained quadratic problem. The matrix functions loop over
 * rows and hand each one to a static row function, which works on raw pointers and reads no model
 * state. Code that stores its rows differently can therefore call the row functions directly, as
 * GroupedExcessTrustModel does with its flat array.
 */
#include "model/DegreeModel.h"

#include <cmath>
#include <vector>

namespace korvane {

DegreeModel::DegreeModel() : numOfVertices(0), numOfEdges(0), numOfClasses(0) {}

DegreeModel::~DegreeModel() {}

void DegreeModel::setNumOfClasses(int _numOfClasses) {
    numOfClasses = static_cast<uint32_t>(_numOfClasses);
}

// Every row needs at least as many entries as vector, because the length of vector alone bounds
// the inner loop.
void DegreeModel::sumDoubleMatrixOverRows(const DoubleMatrix& matrix, DoubleVector& vector) {
    if (matrix.empty()) return;
    for (double& entry : vector) entry = 0;
    for (const DoubleVector& row : matrix)
        for (size_t k = 0; k < vector.size(); ++k) vector[k] += row[k];
}

void DegreeModel::normalizeTau(DoubleMatrix& tau, double minValue) {
    for (uint32_t i = 0; i < numOfVertices; ++i)
        normalizeTauRow(tau[i].data(), numOfClasses, minValue);
}

// The floor applies to the shares, after the division. With minValue 0.1 the row {1, 0} becomes
// {1, 0.1} and then {0.909, 0.091}: the second division restores the sum to 1 but can leave an
// entry slightly below the floor. With a positive minValue such an entry stays above zero, which
// the E-step needs because it divides by it and takes its logarithm.
void DegreeModel::normalizeTauRow(double* row, uint32_t K, double minValue) {
    double denominator = 0;
    for (uint32_t k = 0; k < K; ++k) denominator += row[k];
    if (denominator == 0) {
        // A row without any weight (a soft row of a partial start with one
        // class) carries no information: give every class the same share.
        for (uint32_t k = 0; k < K; ++k) row[k] = 1;
        denominator = K;
    }
    bool floored = false;
    for (uint32_t k = 0; k < K; ++k) {
        row[k] = row[k] / denominator;
        if (minValue > row[k]) {
            row[k] = minValue;
            floored = true;
        }
    }
    if (floored) {
        double sum = 0;
        for (uint32_t k = 0; k < K; ++k) sum += row[k];
        for (uint32_t k = 0; k < K; ++k) row[k] = row[k] / sum;
    }
}

// Unlike normalizeTauRow, this compares the floor with the entries as passed in, before they are
// divided by their sum.
void DegreeModel::normalizeVector(DoubleVector& vector, double minValue) {
    for (double& entry : vector)
        if (entry < minValue) entry = minValue;
    double sum = 0;
    for (double entry : vector) sum += entry;
    for (double& entry : vector) entry = entry / sum;
}

void DegreeModel::solveQP(const DoubleMatrix& m, const DoubleMatrix& s, DoubleMatrix& tau,
                          double precision) {
    if (m.empty()) return;
    const size_t n = m[0].size();
    QPRowScratch scratch;
    for (size_t r = 0; r < m.size(); ++r)
        solveQPRow(m[r].data(), s[r].data(), tau[r].data(), n, precision, scratch);
}

void DegreeModel::solveQPRow(const double* mr, const double* sr, double* out, size_t n,
                             double precision, QPRowScratch& scratch) {
    std::vector<char>& J_k = scratch.J_k;
    std::vector<char>& J_lambda_a = scratch.J_lambda_a;
    std::vector<char>& J_lambda_k = scratch.J_lambda_k;
    std::vector<char>& J_lambda_k_a = scratch.J_lambda_k_a;
    std::vector<char>& J_lambda_k_b = scratch.J_lambda_k_b;
    for (std::vector<char>* flags : {&J_k, &J_lambda_a, &J_lambda_k, &J_lambda_k_a, &J_lambda_k_b})
        flags->resize(n);
    // The quotients 1/m and s/m, formed once and reused by every pass over
    // the row: the same divisions as in each pass, not repeated.
    DoubleVector& inverse = scratch.inverse;
    DoubleVector& ratio = scratch.ratio;
    inverse.resize(n);
    ratio.resize(n);
    for (size_t j = 0; j < n; ++j) {
        J_k[j] = true;
        J_lambda_a[j] = false;
        inverse[j] = 1 / mr[j];
        ratio[j] = sr[j] / mr[j];
    }
    bool done = false;
    size_t count = 0;
    while (!done) {
        ++count;
        double value1 = 0, value2 = 0;
        for (size_t j = 0; j < n; ++j) {
            if (!J_k[j]) continue;
            value1 += inverse[j];
            value2 += ratio[j];
        }
        // Without the bounds, the optimum is t = (s - lambda) / (2m). Setting the sum of these
        // over the classes still in J_k to 1 gives this lambda. An entry would be at most 0 when
        // lambda >= s, and at least 1 when lambda <= s - 2m, which are the two clamped cases
        // below.
        const double lambda_k = (value2 - 2) / value1;
        for (size_t j = 0; j < n; ++j) {
            J_lambda_k[j] = J_lambda_k_a[j] = J_lambda_k_b[j] = false;
            if (!J_k[j]) continue;
            if (lambda_k >= sr[j])
                J_lambda_k_a[j] = true;
            else if (lambda_k > sr[j] + mr[j] * (-2))
                J_lambda_k[j] = true;
            else
                J_lambda_k_b[j] = true;
        }
        double delta = 0, value3 = 0, value4 = 0;
        bool J_lambda_k_empty = true;
        for (size_t j = 0; j < n; ++j) {
            if (J_lambda_k_b[j]) delta += 1;
            if (J_lambda_k[j]) {
                value3 += ratio[j];
                value4 += inverse[j];
                J_lambda_k_empty = false;
            }
        }
        // Sum of the row's entries under this classification, minus 1.
        delta = value3 / 2 - lambda_k * value4 / 2 - 1 + delta;
        // The count limit ends the search after at most n passes, even if rounding keeps delta
        // above the precision.
        if (precision > std::fabs(delta) || J_lambda_k_empty || count >= n) {
            for (size_t j = 0; j < n; ++j) {
                if (J_lambda_a[j] || J_lambda_k_a[j])
                    out[j] = 0;
                else if (J_lambda_k_b[j])
                    out[j] = 1;
                else
                    out[j] = (sr[j] - lambda_k) / (mr[j] + mr[j]);
            }
            done = true;
        } else if (delta > 0) {
            // Classes pushed up to 0 made the row too heavy: drop them.
            for (size_t j = 0; j < n; ++j) {
                // With m = {1, 1, 1} and s = {1, 1, -1}, lambda is -1/3 and the entries are 2/3,
                // 2/3 and 0, so delta is 1/3. Dropping the third class gives lambda 0 and the row
                // {0.5, 0.5, 0}.
                if (J_lambda_k_a[j]) {
                    J_lambda_a[j] = true;
                    J_k[j] = false;
                }
            }
        } else {
            for (size_t j = 0; j < n; ++j) out[j] = J_lambda_k_b[j] ? 1 : 0;
            done = true;
        }
    }
}

}  // namespace korvane
