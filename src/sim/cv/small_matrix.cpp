#include "sim/cv/small_matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace qrx {

namespace {
constexpr double kZeroPivot = 1e-40;
}

void GaussJordan(int n, Mat10& a)
{
    if (n < 1) return;
    if (n > kMatDim - 1) n = kMatDim - 1;
    int pivotFlag[kMatDim] = {};
    int rowOf[kMatDim] = {};
    int colOf[kMatDim] = {};
    for (int pass = 1; pass <= n; ++pass) {
        double big = -1.0;
        int prow = 0, pcol = 0;
        for (int i = 1; i <= n; ++i) {
            if (pivotFlag[i] == 1) continue;
            for (int j = 1; j <= n; ++j) {
                if (pivotFlag[j] != 0) continue;
                const double m = std::fabs(a[i][j]);
                if (m >= big) { // later elements win ties
                    big = m;
                    prow = i;
                    pcol = j;
                }
            }
        }
        if (prow == 0) { // only when the flags were exhausted; cannot happen for n passes
            break;
        }
        ++pivotFlag[pcol];
        if (prow != pcol)
            for (int j = 1; j <= n; ++j) std::swap(a[prow][j], a[pcol][j]);
        rowOf[pass] = prow;
        colOf[pass] = pcol;
        if (a[pcol][pcol] == 0.0) a[pcol][pcol] = kZeroPivot;
        const double p = 1.0 / a[pcol][pcol];
        a[pcol][pcol] = 1.0;
        for (int j = 1; j <= n; ++j) a[pcol][j] *= p;
        for (int i = 1; i <= n; ++i) {
            if (i == pcol) continue;
            const double f = a[i][pcol];
            if (f == 0.0) continue;
            a[i][pcol] = 0.0;
            for (int j = 1; j <= n; ++j) a[i][j] -= f * a[pcol][j];
        }
    }
    for (int pass = n; pass >= 1; --pass) {
        if (rowOf[pass] == colOf[pass]) continue;
        for (int i = 1; i <= n; ++i) std::swap(a[i][rowOf[pass]], a[i][colOf[pass]]);
    }
}

void InvertMatrix(int n, const Mat10& a, Mat10& x)
{
    if (n > kMatDim - 1) n = kMatDim - 1;
    bool offDiagonal = false;
    for (int i = 1; i <= n && !offDiagonal; ++i)
        for (int j = 1; j <= n; ++j)
            if (i != j && a[i][j] != 0.0) {
                offDiagonal = true;
                break;
            }
    if (offDiagonal) {
        std::memcpy(x, a, sizeof(Mat10));
        GaussJordan(n, x);
        return;
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) x[i][j] = 0.0;
        x[i][i] = 1.0 / (a[i][i] == 0.0 ? kZeroPivot : a[i][i]);
    }
}

void MultiplyMatrix(int n, const Mat10& a, const Mat10& b, Mat10& p)
{
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += a[i][k] * b[k][j];
            p[i][j] = s;
        }
}

void MultiplyMatrixVector(int n, const Mat10& a, const Vec10& x, Vec10& y)
{
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int k = 1; k <= n; ++k) s += a[i][k] * x[k];
        y[i] = s;
    }
}

} // namespace qrx
