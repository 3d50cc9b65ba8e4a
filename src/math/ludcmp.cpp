#include "math/ludcmp.h"

#include <cmath>

#include "math/check.h"

namespace {

// Partial pivoting on column jcol: moves the row with the largest magnitude in
// that column (the earliest one on a tie, the diagonal row first of all) onto
// the diagonal. Returns 1 after an exchange, 0 without one, and -1 when the
// column is singular (or not a number), after reporting it if asked to.
int pivot(Matrix& a, int* order, int jcol, bool reportSingular) {
    int n = a.rows();
    double big = std::fabs(a[jcol][jcol]);
    int ipvt = jcol;
    for (int i = jcol + 1; i < n; i++) {
        double anext = std::fabs(a[i][jcol]);
        if (anext > big) {
            big = anext;
            ipvt = i;
        }
    }
    // Written so that a NaN magnitude fails too.
    if (!(std::fabs(big) > TINY)) {
        if (reportSingular) KORVANE_REPORT_FAILED("fabs(big)>1e-30");
        return -1;
    }
    if (ipvt == jcol) return 0;
    a.swaprows(jcol, ipvt);
    int tmp = order[jcol];
    order[jcol] = order[ipvt];
    order[ipvt] = tmp;
    return 1;
}

}  // namespace

int ludcmp(Matrix& a, int* order, bool reportSingular) {
    int n = a.rows();
    KORVANE_CHECK(a.cols()==n);

    int flag = 1;
    for (int i = 0; i < n; i++) order[i] = i;

    int swapped = pivot(a, order, 0, reportSingular);
    if (swapped < 0) return 0;
    if (swapped) flag = -flag;

    // First row of U.
    double diag = 1.0 / a[0][0];
    for (int i = 1; i < n; i++) a[0][i] = a[0][i] * diag;

    int nm1 = n - 1;
    for (int j = 1; j < nm1; j++) {
        // Column j of L.
        for (int i = j; i < n; i++) {
            double sum = 0;
            for (int k = 0; k < j; k++) sum += a[i][k] * a[k][j];
            a[i][j] -= sum;
        }

        swapped = pivot(a, order, j, reportSingular);
        if (swapped < 0) return 0;
        if (swapped) flag = -flag;

        // Row j of U.
        diag = 1.0 / a[j][j];
        for (int k = j + 1; k < n; k++) {
            double sum = 0;
            for (int i = 0; i < j; i++) sum += a[j][i] * a[i][k];
            a[j][k] = (a[j][k] - sum) * diag;
        }
    }

    // Last diagonal element of L; deliberately not tested against TINY.
    double sum = 0;
    for (int k = 0; k < nm1; k++) sum += a[nm1][k] * a[k][nm1];
    a[nm1][nm1] -= sum;

    return flag;
}

void solvlu(const Matrix& a, const Vec& b, Vec& x, const int* order) {
    int n = a.rows();

    for (int i = 0; i < n; i++) x[i] = b[order[i]];

    // Forward substitution with L.
    x[0] = x[0] / a[0][0];
    for (int i = 1; i < n; i++) {
        double sum = 0;
        for (int j = 0; j < i; j++) sum += a[i][j] * x[j];
        x[i] = (x[i] - sum) / a[i][i];
    }

    // Back substitution with the unit-diagonal U.
    for (int i = n - 2; i >= 0; i--) {
        double sum = 0;
        for (int j = i + 1; j < n; j++) sum += a[i][j] * x[j];
        x[i] -= sum;
    }
}
