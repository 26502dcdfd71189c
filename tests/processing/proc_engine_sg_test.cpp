// Savitzky-Golay weights against the textbook coefficients and a direct least-squares fit,
// smoothing, derivatives, trapezoid integration and semi-integration.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "processing/proc_engine.h"

namespace qrx {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Value (s = 0) or s-th derivative at t of the degree-p least-squares polynomial through the
// points i = -m..m, as weights of the points: solved directly by the normal equations.
std::vector<double> DirectFitWeights(int m, int p, int t, int s)
{
    const int cols = p + 1;
    const int rows = 2 * m + 1;
    // A = V^T V, solve A c = V^T e_i for every data point i.
    std::vector<std::vector<double>> a(cols, std::vector<double>(cols, 0.0));
    for (int r = 0; r < rows; ++r) {
        const double x = r - m;
        for (int u = 0; u < cols; ++u)
            for (int v = 0; v < cols; ++v) a[u][v] += std::pow(x, u) * std::pow(x, v);
    }
    std::vector<double> weights(rows);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::vector<double>> g = a;
        std::vector<double> b(cols);
        for (int u = 0; u < cols; ++u) b[u] = std::pow(static_cast<double>(r - m), u);
        for (int c = 0; c < cols; ++c) { // Gaussian elimination with partial pivoting
            int piv = c;
            for (int q = c + 1; q < cols; ++q)
                if (std::fabs(g[q][c]) > std::fabs(g[piv][c])) piv = q;
            std::swap(g[c], g[piv]);
            std::swap(b[c], b[piv]);
            for (int q = c + 1; q < cols; ++q) {
                const double f = g[q][c] / g[c][c];
                for (int v = c; v < cols; ++v) g[q][v] -= f * g[c][v];
                b[q] -= f * b[c];
            }
        }
        std::vector<double> coef(cols);
        for (int c = cols - 1; c >= 0; --c) {
            double sum = b[c];
            for (int v = c + 1; v < cols; ++v) sum -= g[c][v] * coef[v];
            coef[c] = sum / g[c][c];
        }
        double value = 0;
        for (int u = s; u < cols; ++u) {
            double f = 1;
            for (int q = 0; q < s; ++q) f *= u - q;
            value += coef[u] * f * std::pow(static_cast<double>(t), u - s);
        }
        weights[r] = value;
    }
    return weights;
}

TEST(SavitzkyGolay, TextbookCentralCoefficients)
{
    CProcEngine e(64);
    e.BuildWeightTable(2, 2, 0);
    const double smooth5[] = {-3, 12, 17, 12, -3};
    for (int i = -2; i <= 2; ++i) EXPECT_NEAR(e.Weight(0, i), smooth5[i + 2] / 35.0, 1e-7) << i;

    e.BuildWeightTable(3, 2, 1);
    for (int i = -3; i <= 3; ++i) EXPECT_NEAR(e.Weight(0, i), i / 28.0, 1e-7) << i;

    e.BuildWeightTable(3, 2, 0); // 7-point smoothing: (-2, 3, 6, 7, 6, 3, -2) / 21
    const double smooth7[] = {-2, 3, 6, 7, 6, 3, -2};
    for (int i = -3; i <= 3; ++i) EXPECT_NEAR(e.Weight(0, i), smooth7[i + 3] / 21.0, 1e-7) << i;
}

TEST(SavitzkyGolay, EveryRowMatchesADirectLeastSquaresFit)
{
    struct Case {
        int m, p, s;
    };
    for (Case c : {Case{2, 2, 0}, Case{3, 2, 1}, Case{3, 3, 3}, Case{5, 4, 2}, Case{4, 5, 5}, Case{7, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "m " << c.m << " p " << c.p << " s " << c.s);
        CProcEngine e(64);
        e.BuildWeightTable(c.m, c.p, c.s);
        for (int t = -c.m; t <= c.m; ++t) {
            const auto direct = DirectFitWeights(c.m, c.p, t, c.s);
            for (int i = -c.m; i <= c.m; ++i) {
                ASSERT_NEAR(e.Weight(t, i), direct[i + c.m], 2e-5 * (1 + std::fabs(direct[i + c.m])))
                    << "t " << t << " i " << i;
            }
        }
    }
}

TEST(SavitzkyGolay, GramRecurrenceAgreesWithTheClosedForms)
{
    for (int m : {2, 3, 7, 24}) {
        for (int i = -m; i <= m; ++i) {
            const double mm = m, x = i;
            EXPECT_NEAR(CProcEngine::GramPolynomial(i, m, 1, 0), x / mm, 1e-12);
            EXPECT_NEAR(CProcEngine::GramPolynomial(i, m, 2, 0), (3 * x * x - mm * (mm + 1)) / (mm * (2 * mm - 1)),
                        1e-12);
            EXPECT_NEAR(CProcEngine::GramPolynomial(i, m, 3, 0),
                        x * (5 * x * x - (3 * mm * mm + 3 * mm - 1)) / (mm * (mm - 1) * (2 * mm - 1)), 1e-12);
            EXPECT_NEAR(CProcEngine::GramPolynomial(i, m, 4, 0),
                        (3 * mm * (mm * mm - 1) * (mm + 2) - 5 * x * x * (6 * mm * mm + 6 * mm - 5 - 7 * x * x)) /
                            (2 * mm * (2 * mm - 1) * (2 * mm - 3) * (mm - 1)),
                        1e-10);
            EXPECT_NEAR(CProcEngine::GramPolynomial(i, m, 2, 1), 6 * x / (mm * (2 * mm - 1)), 1e-12);
        }
    }
    EXPECT_EQ(CProcEngine::GramPolynomial(1, 3, 0, 1), 0.0);
    EXPECT_EQ(CProcEngine::GramPolynomial(1, 3, -1, 0), 0.0);
    EXPECT_EQ(CProcEngine::FallingFactorial(5, 0), 1.0);
    EXPECT_EQ(CProcEngine::FallingFactorial(5, 3), 60.0);
}

TEST(SavitzkyGolay, SmoothingKeepsAParabolaEndsIncluded)
{
    CProcEngine e(128);
    for (int window : {5, 7, 25, 49}) {
        SCOPED_TRACE(window);
        for (int j = 0; j < 100; ++j) e.m_pY[j] = static_cast<float>(0.5 + 0.1 * j - 0.002 * j * j);
        e.m_nSmoothPoints = window;
        e.Smooth(0, 100);
        for (int j = 0; j < 100; ++j) ASSERT_NEAR(e.m_pY[j], 0.5 + 0.1 * j - 0.002 * j * j, 2e-5) << j;
    }
}

TEST(SavitzkyGolay, CentreIsTheWeightedSumInTapOrder)
{
    // Every centre point is the sum over the taps, from the left, of the single-precision
    // weight times the value, in double precision and rounded once: bit for bit, for ranges
    // whose centre is and is not a multiple of the points done together.
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int window : {5, 25, 49}) {
        for (int n : {61, 64, 1003}) {
            SCOPED_TRACE(testing::Message() << window << " points, range " << n);
            CProcEngine e(1100);
            std::vector<float> y(n + 10);
            for (float& v : y) v = dist(gen);
            std::copy(y.begin(), y.end(), e.m_pY);
            e.m_nSmoothPoints = window;
            e.Smooth(5, 5 + n);
            const int m = window / 2;
            for (int j = m; j < n - m; ++j) {
                double sum = 0.0;
                for (int i = -m; i <= m; ++i) sum += static_cast<double>(e.Weight(0, i)) * y[5 + j + i];
                ASSERT_EQ(e.m_pY[5 + j], static_cast<float>(sum)) << j;
            }
        }
    }
}

TEST(SavitzkyGolay, SmoothingReducesNoise)
{
    CProcEngine e(512);
    std::mt19937 gen(4);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int j = 0; j < 500; ++j) e.m_pY[j] = static_cast<float>(noise(gen));
    e.m_nSmoothPoints = 25;
    e.Smooth(0, 500);
    double sum = 0;
    for (int j = 20; j < 480; ++j) sum += static_cast<double>(e.m_pY[j]) * e.m_pY[j];
    EXPECT_LT(std::sqrt(sum / 460), 0.4);
}

TEST(SavitzkyGolay, DerivativesOfPolynomialsAreExact)
{
    struct Case {
        int order, window;
        double expected() const
        {
            switch (order) {
            case 1: return 1.0;  // of y = x
            case 2: return 2.0;  // of y = x^2
            default: return 6.0; // of y = x^3 (and of its 4th derivative: 0)
            }
        }
    };
    for (Case c : {Case{1, 7}, Case{1, 5}, Case{1, 49}, Case{2, 7}, Case{3, 9}}) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " window " << c.window);
        CProcEngine e(256);
        e.m_fInterval = 0.01f;
        e.m_nDerivOrder = c.order;
        e.m_nDerivPoints = c.window;
        for (int j = 0; j < 200; ++j) {
            const double x = j * 0.01;
            e.m_pY[j] = static_cast<float>(std::pow(x, c.order));
        }
        e.Derivative(0, 200);
        const double tol = c.order == 1 ? 1e-4 : c.order == 2 ? 2e-2 : 0.5;
        for (int j = 0; j < 200; ++j) ASSERT_NEAR(e.m_pY[j], c.expected(), tol) << j;
    }
}

TEST(SavitzkyGolay, WindowLongerThanTheRangeShrinksToIt)
{
    // A window of 25 on 9 points is the 9-point window.
    CProcEngine a(64), b(64);
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> d(-1, 1);
    for (int j = 0; j < 9; ++j) a.m_pY[3 + j] = b.m_pY[3 + j] = static_cast<float>(d(gen));
    a.m_nSmoothPoints = 25;
    b.m_nSmoothPoints = 9;
    a.Smooth(3, 12);
    b.Smooth(3, 12);
    for (int j = 0; j < 64; ++j) ASSERT_EQ(a.m_pY[j], b.m_pY[j]) << j;

    // A window beyond the 49-point table is the 49-point window.
    CProcEngine c(256), f(256);
    for (int j = 0; j < 200; ++j) c.m_pY[j] = f.m_pY[j] = static_cast<float>(d(gen));
    c.m_nSmoothPoints = 101;
    f.m_nSmoothPoints = 49;
    c.Smooth(0, 200);
    f.Smooth(0, 200);
    for (int j = 0; j < 200; ++j) ASSERT_EQ(c.m_pY[j], f.m_pY[j]) << j;
}

TEST(SavitzkyGolay, TooShortRangesStayUnchanged)
{
    CProcEngine e(32);
    for (int j = 0; j < 32; ++j) e.m_pY[j] = static_cast<float>(j * j % 7);
    const std::vector<float> before(e.m_pY, e.m_pY + 32);
    e.Smooth(0, 4);
    e.Smooth(10, 10);
    e.Derivative(0, 6);
    e.Integrate(5, 6);
    e.SemiIntegral(0, 4);
    e.m_nSmoothMode = 7; // no such mode
    e.Smooth(0, 32);
    EXPECT_EQ(std::vector<float>(e.m_pY, e.m_pY + 32), before);
}

TEST(SavitzkyGolay, NegativeIntervalIsMadePositiveAndStaysSo)
{
    CProcEngine e(64);
    e.m_fInterval = -0.01f;
    for (int j = 0; j < 20; ++j) e.m_pY[j] = static_cast<float>(j * 0.01);
    e.Derivative(0, 20);
    EXPECT_FLOAT_EQ(e.m_fInterval, 0.01f);
    EXPECT_NEAR(e.m_pY[10], 1.0, 1e-4);

    e.m_fInterval = -0.5f;
    e.Integrate(0, 3);
    EXPECT_FLOAT_EQ(e.m_fInterval, 0.5f);
    e.m_fInterval = -0.25f;
    e.SemiIntegral(0, 10);
    EXPECT_FLOAT_EQ(e.m_fInterval, 0.25f);
}

TEST(SavitzkyGolay, DerivativeWithoutAStepLeavesTheData)
{
    CProcEngine e(32);
    e.m_fInterval = 0.0f;
    for (int j = 0; j < 20; ++j) e.m_pY[j] = static_cast<float>(j);
    e.Derivative(0, 20);
    e.m_nSemiMode = 0;
    e.SemiIntegral(0, 20);
    for (int j = 0; j < 20; ++j) ASSERT_EQ(e.m_pY[j], static_cast<float>(j));
}

TEST(Integration, RunningTrapezoidSum)
{
    CProcEngine e(16);
    e.m_fInterval = 0.5f;
    e.m_pY[4] = e.m_pY[5] = e.m_pY[6] = 1.0f;
    e.Integrate(4, 7);
    EXPECT_FLOAT_EQ(e.m_pY[4], 0.0f);
    EXPECT_FLOAT_EQ(e.m_pY[5], 0.5f);
    EXPECT_FLOAT_EQ(e.m_pY[6], 1.0f);
}

TEST(Integration, ExactOnALine)
{
    CProcEngine e(1024);
    const double h = 0.01;
    e.m_fInterval = static_cast<float>(h);
    for (int j = 0; j < 1000; ++j) e.m_pY[j] = static_cast<float>(3.0 * j * h + 2.0);
    e.Integrate(0, 1000);
    for (int j = 0; j < 1000; ++j) {
        const double x = j * h;
        ASSERT_NEAR(e.m_pY[j], 1.5 * x * x + 2.0 * x, 1e-4 * (1 + x * x)) << j;
    }
}

TEST(SemiIntegral, OfOneFollowsTwoRootTOverPi)
{
    constexpr int n = 2000;
    const double h = 0.01;
    CProcEngine e(n);
    e.m_nSemiMode = 1;
    e.m_fInterval = static_cast<float>(h);
    for (int j = 0; j < n; ++j) e.m_pY[j] = 1.0f;
    e.SemiIntegral(0, n);
    EXPECT_NEAR(e.m_pY[0], std::sqrt(h), 1e-6);
    for (int k : {100, 500, 1999}) {
        const double expected = 2.0 * std::sqrt(k * h / kPi);
        EXPECT_NEAR(e.m_pY[k], expected, 0.01 * expected) << k;
    }
}

TEST(SemiIntegral, CottrellCurrentBecomesAConstant)
{
    // i = 1/sqrt(t) has the semi-integral sqrt(pi) at every time.
    constexpr int n = 4000;
    const double h = 0.001;
    CProcEngine e(n);
    e.m_nSemiMode = 1;
    e.m_fInterval = static_cast<float>(h);
    for (int j = 0; j < n; ++j) e.m_pY[j] = static_cast<float>(1.0 / std::sqrt((j + 0.5) * h));
    e.SemiIntegral(0, n);
    for (int k : {1000, 2000, 3999}) EXPECT_NEAR(e.m_pY[k], std::sqrt(kPi), 0.03 * std::sqrt(kPi)) << k;
}

TEST(SemiIntegral, SemiDerivativeUndoesTheSemiIntegralOfOne)
{
    // The semi-derivative of 2 sqrt(t/pi) is 1.
    constexpr int n = 2000;
    const double h = 0.01;
    CProcEngine e(n);
    e.m_nSemiMode = 0;
    e.m_fInterval = static_cast<float>(h);
    for (int j = 0; j < n; ++j) e.m_pY[j] = static_cast<float>(2.0 * std::sqrt((j + 1) * h / kPi));
    e.SemiIntegral(0, n);
    for (int k : {500, 1500, 1990}) EXPECT_NEAR(e.m_pY[k], 1.0, 0.03) << k;
}

TEST(EndSmoothing, TailAndEndsTouchOnlyTheirHalfWindows)
{
    CProcEngine e(64);
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<float> noisy(40);
    for (auto& v : noisy) v = static_cast<float>(d(gen));

    // The reference: a full smoothing pass gives the same end values.
    std::copy(noisy.begin(), noisy.end(), e.m_pY);
    e.m_nSmoothPoints = 7;
    e.Smooth(0, 40);
    const std::vector<float> full(e.m_pY, e.m_pY + 40);

    std::copy(noisy.begin(), noisy.end(), e.m_pY);
    e.SmoothTail(0, 40);
    for (int j = 0; j < 37; ++j) ASSERT_EQ(e.m_pY[j], noisy[j]) << j;
    for (int j = 37; j < 40; ++j) ASSERT_FLOAT_EQ(e.m_pY[j], full[j]) << j;

    std::copy(noisy.begin(), noisy.end(), e.m_pY);
    e.SmoothEnds(0, 40);
    for (int j = 0; j < 3; ++j) ASSERT_FLOAT_EQ(e.m_pY[j], full[j]) << j;
    for (int j = 3; j < 37; ++j) ASSERT_EQ(e.m_pY[j], noisy[j]) << j;
    for (int j = 37; j < 40; ++j) ASSERT_FLOAT_EQ(e.m_pY[j], full[j]) << j;
}

// Few points, long windows, high orders and ranges outside the arrays: nothing is read or
// written outside them (the sanitizer build watches), no division by zero, values stay finite.
TEST(SavitzkyGolayShortRanges, TinyRangesWithLongWindows)
{
    struct Range {
        int start, end;
    };
    const Range ranges[] = {{0, 0},   {0, 1},   {0, 2},   {0, 3},  {4, 9}, {0, 7},
                            {13, 16}, {15, 16}, {16, 16}, {-2, 3}, {9, 4}, {10, 20}};
    for (Range r : ranges) {
        for (int window : {0, 1, 5, 15, 49, 51, 1000}) {
            SCOPED_TRACE(testing::Message() << r.start << ".." << r.end << " window " << window);
            CProcEngine e(16);
            for (int j = 0; j < 16; ++j) e.m_pY[j] = static_cast<float>((j * 7) % 5);
            e.m_nSmoothPoints = window;
            e.m_nDerivPoints = window;
            e.m_nDerivOrder = 5;
            e.Smooth(r.start, r.end);
            e.SmoothTail(r.start, r.end);
            e.SmoothEnds(r.start, r.end);
            e.Derivative(r.start, r.end);
            e.Integrate(r.start, r.end);
            e.SemiIntegral(r.start, r.end);
            e.m_nSgOrder = 3;
            e.m_nSgPoints = window;
            e.SgConvolve(r.start, r.end);
            for (int j = 0; j < 16; ++j) {
                ASSERT_TRUE(std::isfinite(e.m_pY[j])) << j;
                ASSERT_TRUE(std::isfinite(e.m_pRe[j])) << j;
            }
        }
    }
}

TEST(SavitzkyGolayShortRanges, ConvolutionOfFewPointsKeepsTheirPolynomial)
{
    // Two points: the half width is 0 and each point is its own value; three points fit a
    // parabola exactly.
    CProcEngine e(8);
    e.m_nSgOrder = 0;
    e.m_nSgPoints = 7;
    e.m_pY[0] = 1.0f;
    e.m_pY[1] = 4.0f;
    e.SgConvolve(0, 2);
    EXPECT_FLOAT_EQ(e.m_pRe[0], 1.0f);
    EXPECT_FLOAT_EQ(e.m_pRe[1], 4.0f);
    e.m_pY[2] = 9.0f;
    e.SgConvolve(0, 3);
    EXPECT_NEAR(e.m_pRe[0], 1.0, 1e-5);
    EXPECT_NEAR(e.m_pRe[1], 4.0, 1e-5);
    EXPECT_NEAR(e.m_pRe[2], 9.0, 1e-5);
    e.m_nSgOrder = 1;
    e.SgConvolve(0, 2); // no slope from a zero-width window
    EXPECT_EQ(e.m_pRe[0], 0.0f);
}

} // namespace
} // namespace qrx
