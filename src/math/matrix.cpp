/*
 * Gives Vec and Matrix their storage and arithmetic. Sized construction, copying and assignment
 * all go through create(), which reuses storage of the same shape and otherwise frees it before
 * allocating anew. The product and element-wise operators build a new object and leave their
 * operands alone; where two operands must fit, the sizes are checked first and a mismatch aborts
 * the process.
 */
#include "math/matrix.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "math/check.h"

// ---------------------------------------------------------------- Vec

Vec::Vec() : body(nullptr), n(0) {}

// The null body and zero length must be set first, because create() compares against n and frees
// body.
Vec::Vec(int size) : body(nullptr), n(0) { create(size); }

// An empty source gives an empty copy instead of failing the size check.
Vec::Vec(const Vec& src) : body(nullptr), n(0) {
    if (src.n != 0) copy(src);
}

Vec::~Vec() { release(); }

void Vec::release() {
    delete[] body;
    body = nullptr;
    n = 0;
}

void Vec::create(int size) {
    // Zero aborts even on an empty Vec, as this comes before the reuse test; only the default
    // constructor, or copying an empty Vec, makes an empty one.
    KORVANE_CHECK(size);
    if (size == n) return;  // reuse the storage of an equal-sized result
    // The old elements are gone before the new array is requested. If that request throws, the Vec
    // is left empty and can still be destroyed.
    release();
    // A size the machine cannot hold throws std::bad_alloc: running out of
    // memory is not a fault of the program, and the driver reports it.
    body = new double[size];
    n = size;
}

Vec& Vec::set(double v) {
    for (int i = 0; i < n; i++) body[i] = v;
    return *this;
}

// Unlike the copy constructor, assigning from an empty Vec stops at the size check in create().
Vec& Vec::operator=(const Vec& src) {
    if (this != &src) copy(src);
    return *this;
}

Vec& Vec::copy(const Vec& src) {
    create(src.length());
    for (int i = 0; i < n; i++) body[i] = src.body[i];
    return *this;
}

Vec& Vec::apply(V_FCT_PTR fct) {
    for (int i = 0; i < n; i++) body[i] = fct(body[i]);
    return *this;
}

// Needs at least one element, since the search starts from body[0]. A NaN further on loses every
// comparison and is passed over, but a NaN in first place is returned.
double Vec::max() const {
    double m = body[0];
    for (int i = 1; i < n; i++)
        if (body[i] > m) m = body[i];
    return m;
}

double Vec::min() const {
    double m = body[0];
    for (int i = 1; i < n; i++)
        if (body[i] < m) m = body[i];
    return m;
}

double Vec::norm() const {
    double sum = 0;
    for (int i = 0; i < n; i++) sum += body[i] * body[i];
    return std::sqrt(sum);
}

// The norm is taken before the loop changes the elements: (3, 4) has norm 5 and becomes (0.6,
// 0.8). A vector of zeros turns into NaN.
Vec& Vec::normalize() {
    double nrm = norm();
    for (int i = 0; i < n; i++) body[i] = body[i] / nrm;
    return *this;
}

void Vec::print() const {
    for (int i = 0; i < n; i++) std::printf(" %10.4g", body[i]);
    std::printf("\n");
}

// ---------------------------------------------------------------- Matrix

Matrix::Matrix() : nrows(0), ncols(0), body(nullptr) {}

Matrix::Matrix(int rows, int cols) : nrows(0), ncols(0), body(nullptr) { create(rows, cols); }

// An empty source needs no special case here: create(0, 0) matches the initial shape and returns
// at once.
Matrix::Matrix(const Matrix& src) : nrows(0), ncols(0), body(nullptr) { copy(src); }

Matrix::~Matrix() { release(); }

// Row exchanges only permute the pointers, so each row is still freed exactly once.
void Matrix::release() {
    if (body != nullptr) {
        for (int i = nrows - 1; i >= 0; i--) delete[] body[i];
        delete[] body;
    }
    body = nullptr;
    nrows = 0;
    ncols = 0;
}

void Matrix::create(int rows, int cols) {
    if (rows == nrows && cols == ncols) return;  // reuse the storage of an equal-sized result
    release();
    // As for Vec: std::bad_alloc when the rows cannot be had, after giving
    // back those that could.
    body = new double*[rows];
    for (int i = 0; i < rows; i++) {
        try {
            body[i] = new double[cols];
        } catch (...) {
            while (i > 0) delete[] body[--i];
            delete[] body;
            // Without this, a later release() of the same matrix would delete the array again.
            body = nullptr;
            throw;
        }
    }
    // The shape is recorded only once every row exists, because release() frees nrows rows.
    nrows = rows;
    ncols = cols;
}

Matrix& Matrix::set(double v) {
    for (int i = 0; i < nrows; i++)
        for (int j = 0; j < ncols; j++) body[i][j] = v;
    return *this;
}

Matrix& Matrix::operator=(const Matrix& mx) {
    if (this != &mx) copy(mx);
    return *this;
}

// Copies elements, not row pointers, so the two matrices never share a row.
void Matrix::copy(const Matrix& src) {
    create(src.rows(), src.cols());
    for (int i = 0; i < nrows; i++)
        for (int j = 0; j < ncols; j++) body[i][j] = src.body[i][j];
}

// A row pointer taken earlier through operator[] stays with its data, which afterwards sits at the
// other index.
void Matrix::swaprows(int i, int j) {
    double* tmp = body[i];
    body[i] = body[j];
    body[j] = tmp;
}

Matrix Matrix::transpose() const {
    Matrix out(ncols, nrows);
    for (int i = 0; i < nrows; i++)
        for (int j = 0; j < ncols; j++) out[j][i] = body[i][j];
    return out;
}

// The inner sizes must agree: 2x3 times 3x4 gives 2x4. The result is a separate object, so
// assigning it back to an operand is fine.
Matrix Matrix::operator*(const Matrix& mx) const {
    KORVANE_CHECK(ncols == mx.rows());
    Matrix out(nrows, mx.cols());
    for (int i = 0; i < nrows; i++) {
        for (int j = 0; j < mx.cols(); j++) {
            double sum = 0;
            for (int k = 0; k < ncols; k++) sum += body[i][k] * mx[k][j];
            out[i][j] = sum;
        }
    }
    return out;
}

// mx needs at least as many rows and columns as this matrix; its surplus is ignored. A scale of -1
// subtracts.
void Matrix::addScaledMatrix(const Matrix& mx, double scale) {
    for (int i = 0; i < nrows; i++)
        for (int j = 0; j < ncols; j++) body[i][j] += mx[i][j] * scale;
}

void Matrix::print() const {
    // Round-off residue is shown as 0 so that structural zeros read as zeros.
    const double tiny = 1e-13;
    for (int i = 0; i < nrows; i++) {
        for (int j = 0; j < ncols; j++) {
            // Works on a copy, so the rounding to 0 affects only the printout.
            double v = body[i][j];
            if (std::fabs(v) < tiny) v = 0;
            std::printf("% 10.4g", v);
        }
        std::printf("\n");
    }
}

// ---------------------------------------------------------------- free functions

Vec operator*(const Matrix& mx, const Vec& v) {
    int m = mx.rows();
    int n = mx.cols();
    // A Matrix can be empty, but the result Vec cannot be made with length zero.
    KORVANE_CHECK(m>0 && n>0);
    KORVANE_CHECK(n==v.length());
    Vec out(m);
    for (int i = 0; i < m; i++) {
        double sum = 0;
        for (int j = 0; j < n; j++) sum += mx[i][j] * v[j];
        out[i] = sum;
    }
    return out;
}

// Treats v as a row, which equals transpose(mx) * v without building the transpose: (1, 2) times
// the rows (1, 2) and (3, 4) gives (7, 10).
Vec operator*(const Vec& v, const Matrix& mx) {
    int m = mx.rows();
    int n = mx.cols();
    KORVANE_CHECK(m>0 && n>0);
    KORVANE_CHECK(m==v.length());
    Vec out(n);
    for (int j = 0; j < n; j++) {
        double sum = 0;
        for (int i = 0; i < m; i++) sum += v[i] * mx[i][j];
        out[j] = sum;
    }
    return out;
}

Vec operator+(const Vec& a, const Vec& b) {
    int n = a.length();
    // Two empty operands pass this check, then abort when the result is sized.
    KORVANE_CHECK(b.length()==n);
    Vec out(n);
    for (int i = 0; i < n; i++) out[i] = a[i] + b[i];
    return out;
}

Vec operator-(const Vec& a, const Vec& b) {
    int n = a.length();
    KORVANE_CHECK(b.length()==n);
    Vec out(n);
    for (int i = 0; i < n; i++) out[i] = a[i] - b[i];
    return out;
}

Vec operator*(double c, const Vec& a) {
    int n = a.length();
    Vec out(n);
    for (int i = 0; i < n; i++) out[i] = a[i] * c;
    return out;
}

Vec operator*(const Vec& a, double c) {
    int n = a.length();
    Vec out(n);
    for (int i = 0; i < n; i++) out[i] = a[i] * c;
    return out;
}

// There is no check on c: zero gives infinities, or NaN for a zero element.
Vec operator/(const Vec& a, double c) {
    int n = a.length();
    Vec out(n);
    for (int i = 0; i < n; i++) out[i] = a[i] / c;
    return out;
}

// Two empty vectors give 0 here, as no result Vec is needed.
double dot(const Vec& a, const Vec& b) {
    int n = a.length();
    KORVANE_CHECK(b.length()==n);
    double sum = 0;
    for (int i = 0; i < n; i++) sum += a[i] * b[i];
    return sum;
}

Matrix identity(int size) {
    Matrix out(size, size);
    // Needed before the diagonal is written, since the new rows hold indeterminate values.
    out.set(0);
    for (int i = 0; i < size; i++) out[i][i] = 1;
    return out;
}

// v must hold at least size values; they are copied, and the array remains the caller's.
Matrix diagonal(double* v, int size) {
    Matrix out(size, size);
    out.set(0);
    for (int i = 0; i < size; i++) out[i][i] = v[i];
    return out;
}

// Like the containers above, these throw std::bad_alloc when memory runs out.
double* vector(int n) { return new double[n]; }

int* ivector(int n) { return new int[n]; }

// Copies the top-left block that both share and never resizes dst, unlike assignment. A 3x3 dst
// and a 2x4 src share 2 rows and 3 columns, so the last row of dst keeps its values.
void copy_matrix(Matrix& dst, Matrix& src) {
    int m = dst.rows() < src.rows() ? dst.rows() : src.rows();
    int n = dst.cols() < src.cols() ? dst.cols() : src.cols();
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) dst[i][j] = src[i][j];
}
