#ifndef KORVANE_MATH_LUDCMP_H
#define KORVANE_MATH_LUDCMP_H

#include "math/matrix.h"

// Smallest pivot magnitude the decomposition accepts.
const double TINY = 1e-30;

// Crout LU decomposition with partial row pivoting, in place: afterwards the
// lower triangle of a (diagonal included) holds L and the strict upper triangle
// the unit-diagonal U, with P*A = L*U and row i coming from input row order[i].
// Returns +1 or -1, the sign of the row permutation. A singular pivot column
// (largest magnitude not above TINY, or not a number) is reported on standard
// error as the failed condition "fabs(big)>1e-30" (unless reportSingular is
// false) and 0 is returned, leaving a partly decomposed matrix that must not
// be passed to solvlu.
int ludcmp(Matrix& a, int* order, bool reportSingular = true);

// Solves the system that ludcmp left in a and order for the right-hand side b,
// into x (already of length a.rows(), not the same object as b).
void solvlu(const Matrix& a, const Vec& b, Vec& x, const int* order);

#endif
