#include "sim/cv/block_tridiagonal.h"

namespace qrx {

namespace {

int Order(const BlockTridiagonalSystem& s) { return s.n < 1 ? 1 : (s.n > kMatDim - 1 ? kMatDim - 1 : s.n); }
int Boxes(const BlockTridiagonalSystem& s) { return s.N < 1 ? 1 : (s.N > kMaxActiveBoxes ? kMaxActiveBoxes : s.N); }

} // namespace

void EliminateBlocks(BlockTridiagonalSystem& s)
{
    const int n = Order(s);
    const int N = Boxes(s);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) s.blockMod[N][i][j] = s.block[N][i][j];
    InvertMatrix(n, s.blockMod[N], s.blockInv[N]);
    for (int g = N - 1; g >= 1; --g) {
        // B'_g = B_g - diag(out_g) inv(B'_g+1) diag(in_g+1)
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                s.blockMod[g][i][j] = s.block[g][i][j] -
                                      s.coupleOut[g][i] * s.blockInv[g + 1][i][j] * s.coupleIn[g + 1][j];
        InvertMatrix(n, s.blockMod[g], s.blockInv[g]);
    }
    // Electrode block: B'_0 = B'_1 inv(S_out) S.
    Mat10 outInv = {}, t = {};
    InvertMatrix(n, s.boundaryOuter, outInv);
    MultiplyMatrix(n, s.blockMod[1], outInv, t);
    MultiplyMatrix(n, t, s.boundary, s.blockMod[0]);
}

void EliminateRhs(BlockTridiagonalSystem& s)
{
    const int n = Order(s);
    const int N = Boxes(s);
    for (int i = 1; i <= n; ++i) s.rhsMod[N][i] = s.rhs[N][i] + s.coupleOut[N][i] * s.rhs[N + 1][i];
    for (int g = N - 1; g >= 1; --g) {
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k) sum += s.blockInv[g + 1][i][k] * s.rhsMod[g + 1][k];
            s.rhsMod[g][i] = s.rhs[g][i] + s.coupleOut[g][i] * sum;
        }
    }
}

void BackSubstitute(BlockTridiagonalSystem& s)
{
    const int n = Order(s);
    const int N = Boxes(s);
    Mat10 m = {}, inv = {};
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m[i][j] = s.blockMod[0][i][j] - (i == j ? s.coupleIn[1][i] : 0.0);
    InvertMatrix(n, m, inv);
    MultiplyMatrixVector(n, inv, s.rhsMod[1], s.conc[0]);
    for (int g = 1; g <= N; ++g) {
        Vec10 v = {};
        for (int i = 1; i <= n; ++i) v[i] = s.rhsMod[g][i] + s.coupleIn[g][i] * s.conc[g - 1][i];
        MultiplyMatrixVector(n, s.blockInv[g], v, s.conc[g]);
    }
}

void SolveBlockTridiagonal(BlockTridiagonalSystem& s)
{
    EliminateBlocks(s);
    EliminateRhs(s);
    BackSubstitute(s);
}

} // namespace qrx
