#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "sim/cv/block_tridiagonal.h"
#include "sim/cv/small_matrix.h"

namespace qrx {
namespace {

// Dense Gaussian elimination with partial pivoting, the reference.
std::vector<double> DenseSolve(std::vector<std::vector<double>> a, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t k = 0; k < n; ++k) {
        size_t p = k;
        for (size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
        std::swap(a[k], a[p]);
        std::swap(b[k], b[p]);
        for (size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (size_t j = k; j < n; ++j) a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    for (size_t k = n; k-- > 0;) {
        double s = b[k];
        for (size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
        x[k] = s / a[k][k];
    }
    return x;
}

TEST(BlockTridiagonal, AgreesWithDenseSolve)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto sys = std::make_unique<BlockTridiagonalSystem>();
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 1 + trial % 5;
        const int N = 1 + (trial * 7) % 23;
        *sys = BlockTridiagonalSystem{};
        sys->n = n;
        sys->N = N;
        for (int g = 1; g <= N + 1; ++g)
            for (int s = 1; s <= n; ++s) {
                sys->coupleIn[g][s] = 0.5 + 10 * (u(rng) + 1);
                sys->coupleOut[g][s] = 0.5 + 10 * (u(rng) + 1);
                sys->rhs[g][s] = u(rng);
            }
        for (int s = 1; s <= n; ++s) sys->rhs[0][s] = u(rng);
        for (int g = 1; g <= N; ++g)
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    sys->block[g][i][j] =
                        (i == j ? 1.0 + sys->coupleIn[g][i] + sys->coupleOut[g][i] + 3.0 : 0.0) + u(rng);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) {
                sys->boundary[i][j] = (i == j ? 2.0 : 0.0) + 0.5 * u(rng);
                sys->boundaryOuter[i][j] = (i == j ? 1.5 : 0.0) + 0.3 * u(rng);
            }

        // Unknowns c_0 .. c_N, n each.
        const int size = (N + 1) * n;
        std::vector<std::vector<double>> a(size, std::vector<double>(size, 0.0));
        std::vector<double> b(size, 0.0);
        auto at = [n](int g, int s) { return g * n + (s - 1); };
        for (int i = 1; i <= n; ++i) // S_out c_1 - S c_0 = 0
            for (int j = 1; j <= n; ++j) {
                a[at(0, i)][at(1, j)] += sys->boundaryOuter[i][j];
                a[at(0, i)][at(0, j)] -= sys->boundary[i][j];
            }
        for (int g = 1; g <= N; ++g)
            for (int s = 1; s <= n; ++s) {
                const int row = at(g, s);
                a[row][at(g - 1, s)] -= sys->coupleIn[g][s];
                for (int t = 1; t <= n; ++t) a[row][at(g, t)] += sys->block[g][s][t];
                b[row] = sys->rhs[g][s];
                if (g < N) a[row][at(g + 1, s)] -= sys->coupleOut[g][s];
                else b[row] += sys->coupleOut[g][s] * sys->rhs[N + 1][s];
            }
        const std::vector<double> x = DenseSolve(a, b);
        SolveBlockTridiagonal(*sys);
        for (int g = 0; g <= N; ++g)
            for (int s = 1; s <= n; ++s)
                EXPECT_NEAR(sys->conc[g][s], x[at(g, s)], 1e-10 * (1 + std::fabs(x[at(g, s)])))
                    << "trial " << trial << " box " << g << " species " << s;
    }
}

TEST(BlockTridiagonal, PureDiffusionKeepsBulk)
{
    auto sys = std::make_unique<BlockTridiagonalSystem>();
    sys->n = 1;
    sys->N = 12;
    for (int g = 0; g <= 13; ++g) sys->rhs[g][1] = 0.7;
    for (int g = 1; g <= 12; ++g) {
        sys->coupleIn[g][1] = 3.0 / g;
        sys->coupleOut[g][1] = 2.0 / g;
        sys->block[g][1][1] = 1.0 + 5.0 / g;
    }
    sys->boundary[1][1] = sys->boundaryOuter[1][1] = 1.0;
    SolveBlockTridiagonal(*sys);
    for (int g = 0; g <= 12; ++g) EXPECT_NEAR(sys->conc[g][1], 0.7, 1e-13);
}

TEST(SmallMatrix, InversionPaths)
{
    Mat10 a = {}, x = {}, p = {};
    // Diagonal only: reciprocals; a zero diagonal element counts as 1e-40, not infinity.
    a[1][1] = 4.0;
    a[2][2] = 0.0;
    InvertMatrix(2, a, x);
    EXPECT_EQ(x[1][1], 0.25);
    EXPECT_EQ(x[2][2], 1e40);
    EXPECT_EQ(a[1][1], 4.0);

    // Full pivoting on a general matrix, and A x inverse(A) = I.
    const double v[4][4] = {{0, 2, 1, 3}, {1, 0, 4, 1}, {2, 1, 0, 5}, {3, 3, 1, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i + 1][j + 1] = v[i][j];
    InvertMatrix(4, a, x);
    MultiplyMatrix(4, a, x, p);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, 1e-12);

    // A zero column: finite but huge values.
    Mat10 s = {};
    s[1][1] = 1.0;
    s[2][1] = 2.0;
    s[1][2] = 0.0;
    s[2][2] = 0.0;
    s[1][2] = 0.0;
    s[2][1] = 1.0;
    GaussJordan(2, s);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_TRUE(std::isfinite(s[i][j]));
    EXPECT_GT(std::fabs(s[2][2]) + std::fabs(s[2][1]), 1e30);
}

} // namespace
} // namespace qrx
