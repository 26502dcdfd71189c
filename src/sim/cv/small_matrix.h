// Fixed 10 x 10 matrices with 1-based rows and columns 1..n (n at most 9), as the mechanism
// equilibria, the surface step and the block-tridiagonal solver use them. Nothing here
// allocates; a zero pivot is replaced by 1e-40 so a singular matrix gives huge values instead
// of a stop.
#pragma once

namespace qrx {

constexpr int kMatDim = 10;
using Mat10 = double[kMatDim][kMatDim];
using Vec10 = double[kMatDim];

// Replaces `a` (order n) by its inverse: Gauss-Jordan elimination with full pivoting.
void GaussJordan(int n, Mat10& a);
// x = inverse of a (rows and columns 1..n written); a is left unchanged. A matrix with nothing off the diagonal is inverted
// by reciprocals (a zero diagonal element counts as 1e-40, as in the full elimination).
void InvertMatrix(int n, const Mat10& a, Mat10& x);
// p = a x b; p must differ from a and b.
void MultiplyMatrix(int n, const Mat10& a, const Mat10& b, Mat10& p);
// y = a x x; y must differ from x.
void MultiplyMatrixVector(int n, const Mat10& a, const Vec10& x, Vec10& y);

} // namespace qrx
