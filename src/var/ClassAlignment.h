#ifndef KORVANE_VAR_CLASSALIGNMENT_H
#define KORVANE_VAR_CLASSALIGNMENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/DataTypes.h"

// Matching the classes of a bootstrap refit to the classes that generated
// its sample. A refit finds the classes only up to their order; before its
// class-indexed estimates are pooled with those of other refits, class l of
// every refit must be the generating class l.

namespace korvane {

struct RunRecord;

struct ClassMatching {
    // refitClass[l]: the refit's class matched to generating class l (a
    // permutation of 0..K-1).
    std::vector<uint32_t> refitClass;
    // The expected share of vertices (0..1) whose refitted class agrees with
    // their generating class under the matching: sum over vertices of
    // tau[i][refitClass[Z[i]]], divided by N.
    double agreement = 0.0;
    // Whether refitClass is not the identity.
    bool reordered = false;
};

// The permutation that maximises the expected number of vertices whose
// class agrees: with C[l][k] the sum of tau[i][k] over the vertices i of
// generating class l (Z[i] = l), the one maximising sum_l C[l][refitClass[l]],
// found exactly in O(N K + K^3). Of optimal matchings the identity is kept:
// the classes are reordered only where the best sum exceeds the identity's
// by more than 1e-12 N, so that rounding never reorders a tie.
// tau has N rows of K probabilities, Z holds N classes below K; N >= 1 and
// K >= 1. Throws std::invalid_argument otherwise, or when tau holds a value
// that is not finite.
ClassMatching matchClasses(const DoubleMatrix& tau, const UnsignedIntVector& Z, uint32_t K);

// The same matching from the K x K counts themselves: counts[l][k] the
// expected number of the vertices of generating class l that the refit puts
// in class k, over numOfVertices vertices (a fit over groups of vertices
// forms them without a row per vertex). Throws std::invalid_argument when
// the counts are not K x K with K >= 1, or not finite.
ClassMatching matchClassCounts(const DoubleMatrix& counts, double numOfVertices);

// Applies the matching to a fitted model's class-indexed values: afterwards
// class l holds what was the refit's class refitClass[l], in alpha,
// excessTrustTheta, and the columns of every row of tau (tau may be empty,
// as in a model whose tau was taken). Tables derived from these (the
// class-pair tables of a model) are not touched and must be formed again.
// Throws std::invalid_argument when a size is not the matching's K.
void reorderClasses(const ClassMatching& matching, DoubleVector& alpha,
                    DoubleVector& excessTrustTheta, DoubleMatrix& tau);

// The classes field of refits.tsv (format/ClassMatchFields.h): "-" for no
// matching (nullptr), "kept" when not reordered, else "reordered:" and the
// comma-separated refitClass.
std::string classesField(const ClassMatching* matching);

// The agreement field of refits.tsv: "NA" for no matching (nullptr), else
// the agreement with six decimals.
std::string agreementField(const ClassMatching* matching);

// The refit's line of refits.tsv: runTableLine(record, boundPrecision)
// followed by the classes and agreement fields; ends with a newline. Its
// header is run_table::refitHeaderLine().
std::string refitTableLine(const RunRecord& record, int boundPrecision,
                           const ClassMatching* matching);

}  // namespace korvane

#endif
