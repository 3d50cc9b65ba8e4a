#ifndef KORVANE_MATH_MATRIX_H
#define KORVANE_MATH_MATRIX_H

// A small dense linear-algebra kit in double precision: an owning vector, a
// matrix stored as separately allocated rows (so a row exchange is a pointer
// swap), and element-wise and product operators that return new objects.
// Indices are 0-based. Fresh storage is not initialised: call set(0).

typedef double (*V_FCT_PTR)(double);

class Vec {
public:
    Vec();
    explicit Vec(int size);
    Vec(const Vec& src);
    ~Vec();

    void create(int size);  // keeps storage and contents when size is unchanged
    int length() const { return n; }
    double& operator[](int i) { return body[i]; }
    const double& operator[](int i) const { return body[i]; }
    Vec& set(double v);
    Vec& operator=(const Vec& src);
    Vec& apply(V_FCT_PTR fct);
    double max() const;
    double min() const;
    double norm() const;
    Vec& normalize();
    void print() const;

private:
    Vec& copy(const Vec& src);
    void release();

    double* body;
    int n;
};

class Matrix {
public:
    Matrix();
    Matrix(int rows, int cols);
    Matrix(const Matrix& src);
    ~Matrix();

    void create(int rows, int cols);  // keeps storage and contents when the shape is unchanged
    int rows() const { return nrows; }
    int cols() const { return ncols; }
    double* operator[](int i) { return body[i]; }
    const double* operator[](int i) const { return body[i]; }
    Matrix& set(double v);
    Matrix& operator=(const Matrix& mx);
    void swaprows(int i, int j);
    Matrix transpose() const;
    Matrix operator*(const Matrix& mx) const;
    void addScaledMatrix(const Matrix& mx, double scale);  // shapes are not compared
    void print() const;

private:
    void copy(const Matrix& src);
    void release();

    int nrows;
    int ncols;
    double** body;
};

Vec operator*(const Matrix& mx, const Vec& v);
Vec operator*(const Vec& v, const Matrix& mx);
Vec operator+(const Vec& a, const Vec& b);
Vec operator-(const Vec& a, const Vec& b);
Vec operator*(double c, const Vec& a);
Vec operator*(const Vec& a, double c);
Vec operator/(const Vec& a, double c);
double dot(const Vec& a, const Vec& b);
Matrix identity(int size);
Matrix diagonal(double* v, int size);
double* vector(int n);  // caller owns the array (delete[])
int* ivector(int n);    // caller owns the array (delete[])
void copy_matrix(Matrix& dst, Matrix& src);

#endif
