// One implicit step of the diffusive CV simulation as a block-tridiagonal system over the
// electrode box 0 and the solution boxes 1..N. For every box g = 1..N and species s:
//
//   -in[g][s] c[g-1][s] + sum_t B[g][s][t] c[g][t] - out[g][s] c[g+1][s] = r[g][s]
//
// with c[N+1] = r[N+1] (the bulk) and the electrode condition S_out c[1] = S c[0]. Solved by
// block elimination from the outer side toward the electrode, then substitution outward.
#pragma once

#include "sim/cv/small_matrix.h"

namespace qrx {

constexpr int kMaxBoxes = 150;
// The box count is capped here so that the bulk box N + 1 stays inside the arrays.
constexpr int kMaxActiveBoxes = kMaxBoxes - 2;

struct BlockTridiagonalSystem {
    int n = 1; // species, 1..9
    int N = 1; // active boxes, 1..kMaxActiveBoxes
    Mat10 block[kMaxBoxes];
    Mat10 blockMod[kMaxBoxes]; // element 0: the electrode block
    Mat10 blockInv[kMaxBoxes];
    Vec10 coupleIn[kMaxBoxes];
    Vec10 coupleOut[kMaxBoxes];
    Vec10 rhs[kMaxBoxes];
    Vec10 rhsMod[kMaxBoxes];
    Vec10 conc[kMaxBoxes]; // result, boxes 0..N
    Mat10 boundary;        // S
    Mat10 boundaryOuter;   // S_out (the identity in the simulator)
};

// The solution blocks B'_N .. B'_1 and their inverses: they depend on the blocks and the
// couplings only, so a caller whose blocks did not change may keep them from an earlier solve.
void FactorBlocks(BlockTridiagonalSystem& s);
// The electrode block B'_0 from B'_1 and the electrode condition (changes with the potential).
void FactorElectrodeBlock(BlockTridiagonalSystem& s);
// The two in order.
void EliminateBlocks(BlockTridiagonalSystem& s);
void EliminateRhs(BlockTridiagonalSystem& s);
void BackSubstitute(BlockTridiagonalSystem& s);
// The three in order.
void SolveBlockTridiagonal(BlockTridiagonalSystem& s);

} // namespace qrx
