#include "sim/cv/block_tridiagonal.h"

namespace qrx {

namespace {

int Order(const BlockTridiagonalSystem& s) { return s.n < 1 ? 1 : (s.n > kMatDim - 1 ? kMatDim - 1 : s.n); }
int Boxes(const BlockTridiagonalSystem& s) { return s.N < 1 ? 1 : (s.N > kMaxActiveBoxes ? kMaxActiveBoxes : s.N); }

} // namespace

void FactorBlocks(BlockTridiagonalSystem& s)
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
                s.blockMod[g][i][j] =
                    s.block[g][i][j] - s.coupleOut[g][i] * s.blockInv[g + 1][i][j] * s.coupleIn[g + 1][j];
        InvertMatrix(n, s.blockMod[g], s.blockInv[g]);
    }
}

void FactorElectrodeBlock(BlockTridiagonalSystem& s)
{
    const int n = Order(s);
    // Electrode block: B'_0 = B'_1 inv(S_out) S.
    Mat10 outInv = {}, t = {};
    InvertMatrix(n, s.boundaryOuter, outInv);
    MultiplyMatrix(n, s.blockMod[1], outInv, t);
    MultiplyMatrix(n, t, s.boundary, s.blockMod[0]);
}

void EliminateBlocks(BlockTridiagonalSystem& s)
{
    FactorBlocks(s);
    FactorElectrodeBlock(s);
}

namespace {

// The right-hand-side sweep and the substitution run on every step, over small blocks: they
// are written for a fixed species count so the compiler unrolls the inner loops. The sums
// keep their order, so the results are those of the general loops.
template <int n>
void EliminateRhsFixed(BlockTridiagonalSystem& s, int N)
{
    for (int i = 1; i <= n; ++i) s.rhsMod[N][i] = s.rhs[N][i] + s.coupleOut[N][i] * s.rhs[N + 1][i];
    for (int g = N - 1; g >= 1; --g) {
        const Mat10& inv = s.blockInv[g + 1];
        const Vec10& next = s.rhsMod[g + 1];
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k) sum += inv[i][k] * next[k];
            s.rhsMod[g][i] = s.rhs[g][i] + s.coupleOut[g][i] * sum;
        }
    }
}

template <int n>
void SubstituteOutwardFixed(BlockTridiagonalSystem& s, int N)
{
    for (int g = 1; g <= N; ++g) {
        Vec10 v;
        for (int i = 1; i <= n; ++i) v[i] = s.rhsMod[g][i] + s.coupleIn[g][i] * s.conc[g - 1][i];
        const Mat10& inv = s.blockInv[g];
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k) sum += inv[i][k] * v[k];
            s.conc[g][i] = sum;
        }
    }
}

template <template <int> class Kernel>
void ForSpeciesCount(int n, BlockTridiagonalSystem& s, int N)
{
    switch (n) {
    case 1: Kernel<1>::Run(s, N); break;
    case 2: Kernel<2>::Run(s, N); break;
    case 3: Kernel<3>::Run(s, N); break;
    case 4: Kernel<4>::Run(s, N); break;
    case 5: Kernel<5>::Run(s, N); break;
    case 6: Kernel<6>::Run(s, N); break;
    case 7: Kernel<7>::Run(s, N); break;
    case 8: Kernel<8>::Run(s, N); break;
    default: Kernel<9>::Run(s, N); break;
    }
}

template <int n>
struct EliminateRhsKernel {
    static void Run(BlockTridiagonalSystem& s, int N) { EliminateRhsFixed<n>(s, N); }
};
template <int n>
struct SubstituteKernel {
    static void Run(BlockTridiagonalSystem& s, int N) { SubstituteOutwardFixed<n>(s, N); }
};

} // namespace

void EliminateRhs(BlockTridiagonalSystem& s) { ForSpeciesCount<EliminateRhsKernel>(Order(s), s, Boxes(s)); }

void BackSubstitute(BlockTridiagonalSystem& s)
{
    const int n = Order(s);
    Mat10 m = {}, inv = {};
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m[i][j] = s.blockMod[0][i][j] - (i == j ? s.coupleIn[1][i] : 0.0);
    InvertMatrix(n, m, inv);
    MultiplyMatrixVector(n, inv, s.rhsMod[1], s.conc[0]);
    ForSpeciesCount<SubstituteKernel>(n, s, Boxes(s));
}

void SolveBlockTridiagonal(BlockTridiagonalSystem& s)
{
    EliminateBlocks(s);
    EliminateRhs(s);
    BackSubstitute(s);
}

} // namespace qrx
