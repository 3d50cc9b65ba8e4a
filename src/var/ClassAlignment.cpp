/*
 * Pairs generating classes with refit classes so that the matched vertex counts add up to the
 * largest total, then carries that pairing over to the estimates and the run table. Memberships
 * and tau are first summed into a K-by-K count matrix, and an assignment solver works on its
 * negated entries. The resulting refitClass is indexed by generating class and holds refit
 * classes; reordering and text output both read it in that direction. Reordering changes its
 * arguments in place, so it belongs once after each matching.
 */
#include "var/ClassAlignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "results/RunRecord.h"
#include "format/ClassMatchFields.h"
#include "format/RunTable.h"

namespace korvane {

namespace {

// The assignment of rows to columns of the square matrix cost that
// minimises the total cost: row r goes to column result[r]. The shortest
// augmenting path method with row and column potentials, O(n^3); for a given
// matrix the result is always the same.
std::vector<uint32_t> cheapestAssignment(const DoubleMatrix& cost) {
    // Rows enter one at a time, and each round leaves the rows so far matched to distinct columns
    // at the lowest total cost for them. The potentials carry over between rounds, while slack and
    // visited start afresh.
    const size_t n = cost.size();
    const double infinity = std::numeric_limits<double>::infinity();
    // 1-based; index 0 of the columns is the virtual column an augmenting
    // path starts from, and row 0 means "no row".
    std::vector<double> rowPotential(n + 1, 0.0), columnPotential(n + 1, 0.0);
    std::vector<size_t> rowOfColumn(n + 1, 0), previousColumn(n + 1, 0);
    std::vector<double> slack(n + 1);
    std::vector<bool> visited(n + 1);
    for (size_t row = 1; row <= n; ++row) {
        rowOfColumn[0] = row;
        size_t column = 0;
        std::fill(slack.begin(), slack.end(), infinity);
        std::fill(visited.begin(), visited.end(), false);
        do {
            // The row holding this column joins the search, so its costs can now offer a cheaper
            // way into the columns not yet visited.
            visited[column] = true;
            const size_t from = rowOfColumn[column];
            double delta = infinity;
            size_t next = 0;
            for (size_t j = 1; j <= n; ++j) {
                if (visited[j]) continue;
                const double reduced =
                    cost[from - 1][j - 1] - rowPotential[from] - columnPotential[j];
                if (reduced < slack[j]) {
                    slack[j] = reduced;
                    previousColumn[j] = column;
                }
                // The test for next == 0 accepts the first unvisited column even if its slack is
                // not below infinity. Without it next could stay 0, and the search would return to
                // the virtual column and never end.
                if (slack[j] < delta || next == 0) {
                    delta = slack[j];
                    next = j;
                }
            }
            // Shifting visited rows up and visited columns down by delta keeps the reduced cost of
            // matched pairs at zero and that of other pairs of entered rows from going negative.
            // Slacks of unvisited columns drop by the same amount, so they stay valid without
            // being recomputed.
            for (size_t j = 0; j <= n; ++j) {
                if (visited[j]) {
                    rowPotential[rowOfColumn[j]] += delta;
                    columnPotential[j] -= delta;
                } else {
                    slack[j] -= delta;
                }
            }
            column = next;
        } while (rowOfColumn[column] != 0);
        // Flip the augmenting path back to the virtual column.
        while (column != 0) {
            // For costs {-5, -4} and {-4, -1}, row 1 first takes column 1. Row 2 then reaches
            // column 2 through column 1, so the flip moves row 1 to column 2 and gives column 1 to
            // row 2, for a total of -8 instead of -6.
            const size_t previous = previousColumn[column];
            rowOfColumn[column] = rowOfColumn[previous];
            column = previous;
        }
    }
    std::vector<uint32_t> columnOfRow(n);
    // After n rounds each real column holds a row from 1 to n, so taking 1 off cannot wrap.
    for (size_t j = 1; j <= n; ++j) columnOfRow[rowOfColumn[j] - 1] = static_cast<uint32_t>(j - 1);
    return columnOfRow;
}

double matchedSum(const DoubleMatrix& counts, const std::vector<uint32_t>& refitClass) {
    double sum = 0.0;
    for (size_t l = 0; l < refitClass.size(); ++l) sum += counts[l][refitClass[l]];
    return sum;
}

// Runs before the classes are used as indices: a value out of range would read past the arrays,
// and a repeated one would duplicate one class and lose another.
void checkPermutation(const std::vector<uint32_t>& refitClass) {
    if (!class_fields::isPermutation(refitClass))
        throw std::invalid_argument(
            "reorderClasses: expected refitClass to be a permutation of 0.." +
            std::to_string(refitClass.size()) + "-1, found a class repeated or out of range");
}

// Position l receives the value of refit class refitClass[l]: with {2, 0, 1}, the values {0.2,
// 0.3, 0.5} become {0.5, 0.2, 0.3}. Values must have as many entries as refitClass. The swap
// leaves the old storage in buffer, ready for the next row.
template <typename Values>
void permute(const std::vector<uint32_t>& refitClass, Values& values, Values& buffer) {
    buffer.resize(values.size());
    for (size_t l = 0; l < refitClass.size(); ++l) buffer[l] = values[refitClass[l]];
    values.swap(buffer);
}

// A null matching leaves the fields at their defaults; matched tells that case from a matching
// that kept the order.
class_fields::ClassFields fieldsOf(const ClassMatching* matching) {
    class_fields::ClassFields fields;
    if (matching == nullptr) return fields;
    fields.matched = true;
    fields.reordered = matching->reordered;
    fields.refitClass = matching->refitClass;
    fields.agreement = matching->agreement;
    return fields;
}

}  // namespace

ClassMatching matchClasses(const DoubleMatrix& tau, const UnsignedIntVector& Z, uint32_t K) {
    const size_t N = Z.size();
    if (K == 0) throw std::invalid_argument("matchClasses: expected K >= 1 classes, found 0");
    if (N == 0)
        throw std::invalid_argument("matchClasses: expected at least one vertex, found none");
    if (tau.size() != N)
        throw std::invalid_argument("matchClasses: expected tau with a row per vertex (" +
                                    std::to_string(N) + " memberships), found " +
                                    std::to_string(tau.size()) + " rows");
    // counts[l][k]: the expected number of the vertices of generating class
    // l that the refit puts in class k.
    DoubleMatrix counts(K, DoubleVector(K, 0.0));
    for (size_t i = 0; i < N; ++i) {
        if (tau[i].size() != K)
            throw std::invalid_argument("matchClasses: expected " + std::to_string(K) +
                                        " probabilities in row " + std::to_string(i) +
                                        " of tau, found " + std::to_string(tau[i].size()));
        // Checked before Z[i] selects a row of counts, which has only K of them.
        if (Z[i] >= K)
            throw std::invalid_argument("matchClasses: expected the class of vertex " +
                                        std::to_string(i) + " below K = " + std::to_string(K) +
                                        ", found " + std::to_string(Z[i]));
        // A vertex of generating class 1 with tau {0.2, 0.8} adds 0.2 and 0.8 to row 1, so
        // uncertain memberships count in part towards several classes.
        DoubleVector& row = counts[Z[i]];
        for (uint32_t k = 0; k < K; ++k) {
            if (!std::isfinite(tau[i][k]))
                throw std::invalid_argument("matchClasses: expected finite probabilities, found " +
                                            std::to_string(tau[i][k]) + " at tau[" +
                                            std::to_string(i) + "][" + std::to_string(k) + "]");
            row[k] += tau[i][k];
        }
    }

    return matchClassCounts(counts, static_cast<double>(N));
}

// Works from counts alone, so a caller that has them needs no tau. A matched sum of 9 over 12
// vertices gives an agreement of 0.75; a vertex number of zero gives 0.
ClassMatching matchClassCounts(const DoubleMatrix& counts, double numOfVertices) {
    const uint32_t K = static_cast<uint32_t>(counts.size());
    if (K == 0) throw std::invalid_argument("matchClassCounts: expected K >= 1 classes, found 0");
    for (const DoubleVector& row : counts) {
        if (row.size() != K)
            throw std::invalid_argument("matchClassCounts: expected " + std::to_string(K) +
                                        " counts per class, found " + std::to_string(row.size()));
        for (double count : row)
            if (!std::isfinite(count))
                throw std::invalid_argument("matchClassCounts: expected finite counts, found " +
                                            std::to_string(count));
    }
    const double N = numOfVertices;
    ClassMatching matching;
    matching.refitClass.resize(K);
    // The unchanged order is the baseline that another assignment has to beat.
    for (uint32_t l = 0; l < K; ++l) matching.refitClass[l] = l;
    double best = matchedSum(counts, matching.refitClass);
    if (K > 1) {
        DoubleMatrix cost(K, DoubleVector(K));
        // The solver minimises, so negated counts make its cheapest assignment the one with the
        // largest matched sum.
        for (uint32_t l = 0; l < K; ++l)
            for (uint32_t k = 0; k < K; ++k) cost[l][k] = -counts[l][k];
        const std::vector<uint32_t> assignment = cheapestAssignment(cost);
        const double assigned = matchedSum(counts, assignment);
        // The margin grows with the number of vertices, 1e-9 for 1000 of them, so a tie or a
        // rounding difference keeps the classes in place and reordered false.
        if (assigned > best + 1e-12 * N) {
            matching.refitClass = assignment;
            matching.reordered = true;
            best = assigned;
        }
    }
    // Rows of tau sum to 1 only up to rounding.
    matching.agreement = N > 0 ? std::min(1.0, std::max(0.0, best / N)) : 0.0;
    return matching;
}

void reorderClasses(const ClassMatching& matching, DoubleVector& alpha,
                    DoubleVector& excessTrustTheta, DoubleMatrix& tau) {
    const std::vector<uint32_t>& refitClass = matching.refitClass;
    const size_t K = refitClass.size();
    // The permutation and all sizes are checked before the first value moves, so a mismatch throws
    // with alpha, excessTrustTheta and tau untouched.
    checkPermutation(refitClass);
    const auto checkSize = [K](const char* what, size_t size) {
        if (size != K)
            throw std::invalid_argument("reorderClasses: expected " + std::to_string(K) + " " +
                                        what + " for the matching's classes, found " +
                                        std::to_string(size));
    };
    checkSize("class proportions", alpha.size());
    checkSize("excess-trust parameters", excessTrustTheta.size());
    for (const DoubleVector& row : tau) checkSize("probabilities in each row of tau", row.size());
    DoubleVector buffer;
    permute(refitClass, alpha, buffer);
    permute(refitClass, excessTrustTheta, buffer);
    // Rows of tau take the same permutation as the parameters; otherwise a column of tau would
    // refer to a different class than the entry of alpha at its index.
    for (DoubleVector& row : tau) permute(refitClass, row, buffer);
}

std::string classesField(const ClassMatching* matching) {
    return class_fields::classesField(fieldsOf(matching));
}

std::string agreementField(const ClassMatching* matching) {
    return class_fields::agreementField(fieldsOf(matching));
}

std::string refitTableLine(const RunRecord& record, int boundPrecision,
                           const ClassMatching* matching) {
    // Both class fields come from the same matching and are joined to the finished run line; a
    // null matching takes this path too, with default fields.
    return run_table::withClassFields(runTableLine(record, boundPrecision), classesField(matching),
                                      agreementField(matching));
}

}  // namespace korvane
