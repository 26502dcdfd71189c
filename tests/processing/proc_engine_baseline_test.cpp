// Polynomial baselines: the orthogonal least-squares fit against a certified regression
// problem, both algorithms under a peak on a known baseline, the subset search and the
// Gauss-Jordan inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/proc_engine.h"

namespace qrx {
namespace {

// Fills the baseline points and the curve x of the engine.
void SetPoints(CProcEngine& e, const std::vector<double>& x, const std::vector<double>& y)
{
    for (size_t i = 0; i < x.size(); ++i) {
        e.m_pRe[i] = float(x[i]);
        e.m_pIm[i] = float(y[i]);
        e.m_pX[i] = float(x[i]);
    }
    e.m_nFitPoints = int(x.size());
    e.m_nCount = int(x.size());
}

// NIST StRD "Wampler1": y = 1 + x + x^2 + x^3 + x^4 + x^5 at x = 0..20; every certified
// coefficient is exactly 1. Its y values are integers below 2^24, exact in the float arrays.
TEST(BaselineFit, OrthogonalFitRecoversTheCertifiedWampler1Coefficients)
{
    const long long wampler1[21] = {1,      6,      63,      364,     1365,    3906,    9331,
                                    19608,  37449,  66430,   111111,  177156,  271453,  402234,
                                    579195, 813616, 1118481, 1508598, 2000719, 2613660, 3368421};
    std::vector<double> x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(i);
        y.push_back(double(wampler1[i]));
    }
    CProcEngine e(64);
    SetPoints(e, x, y);
    e.OrthoPolyFit(21, 5);
    for (int k = 0; k <= 5; ++k) EXPECT_NEAR(e.m_dCoef[k], 1.0, 1e-7) << "c" << k;
    for (int k = 6; k < CProcEngine::kMaxCoef; ++k) EXPECT_EQ(e.m_dCoef[k], 0.0);
    EXPECT_NEAR(e.m_pAux[20], 3368421.0, 0.5);
}

// A Gaussian peak on the baseline 2 - 0.5 x + 0.3 x^2: with the peak's range left out, both
// algorithms give the quadratic back within 1e-4 of the peak height.
TEST(BaselineFit, BothAlgorithmsFindTheQuadraticUnderAPeak)
{
    const double height = 1.0;
    auto base = [](double x) { return 2.0 - 0.5 * x + 0.3 * x * x; };
    std::vector<double> all, yall, bx, by;
    for (int i = 0; i <= 200; ++i) {
        const double x = -1.0 + 0.01 * i;
        const double y = base(x) + height * std::exp(-x * x / (2 * 0.05 * 0.05));
        all.push_back(x);
        yall.push_back(y);
        if (!(x > -0.4 && x < 0.4)) {
            bx.push_back(x);
            by.push_back(y);
        }
    }
    for (int algorithm = 0; algorithm < 2; ++algorithm) {
        CProcEngine e(512);
        for (size_t i = 0; i < all.size(); ++i) e.m_pX[i] = float(all[i]);
        for (size_t i = 0; i < bx.size(); ++i) {
            e.m_pRe[i] = float(bx[i]);
            e.m_pIm[i] = float(by[i]);
        }
        e.m_nCount = int(all.size());
        e.m_nFitPoints = int(bx.size());
        e.m_nSgOrder = 2;
        if (algorithm == 0) e.OrthoPolyFit(int(bx.size()), 2);
        else e.BestSubsetPolyFit();
        SCOPED_TRACE(algorithm);
        for (size_t i = 0; i < all.size(); ++i) EXPECT_NEAR(e.m_pAux[i], base(all[i]), 1e-4 * height);
        EXPECT_NEAR(e.m_dCoef[0], 2.0, 1e-4);
        EXPECT_NEAR(e.m_dCoef[1], -0.5, 1e-4);
        EXPECT_NEAR(e.m_dCoef[2], 0.3, 1e-4);
    }
}

// The subset search picks the evenly spaced subset with the smallest relative error: on a
// line with one spoiled point only the subset that misses it is exact.
TEST(BaselineFit, BestSubsetAvoidsTheSubsetThroughAnOutlier)
{
    std::vector<double> x, y;
    for (int i = 0; i < 6; ++i) {
        x.push_back(i + 1);
        y.push_back(3.0 + 2.0 * (i + 1));
    }
    y[0] = 100.0; // subset 0 (points 0, 3) goes through it; subset 1 (1, 4), 2 (2, 5) do not
    CProcEngine e(64);
    SetPoints(e, x, y);
    e.m_nSgOrder = 1;
    e.BestSubsetPolyFit();
    EXPECT_NEAR(e.m_dCoef[0], 3.0, 1e-9);
    EXPECT_NEAR(e.m_dCoef[1], 2.0, 1e-9);
}

// Two points close to 0 that no evenly spaced pair passes through together: every line misses
// one of them by far more than its own size, so no subset's relative error stays below 1e20,
// and the orthogonal fit stands in instead of coefficients nobody chose.
TEST(BaselineFit, BestSubsetFallsBackToTheOrthogonalFitWhenNoSubsetQualifies)
{
    const std::vector<double> x = {0, 1, 2, 3}, y = {1e-12, -1e-12, 1, 1};
    CProcEngine e(64);
    SetPoints(e, x, y);
    e.m_nSgOrder = 1;
    for (double& c : e.m_dCoef) c = 12345.0;
    e.BestSubsetPolyFit();
    // Least squares through the four points: slope 0.4, intercept -0.1.
    EXPECT_NEAR(e.m_dCoef[0], -0.1, 1e-6);
    EXPECT_NEAR(e.m_dCoef[1], 0.4, 1e-6);
}

TEST(BaselineFit, GaussJordanInvertsWithFullPivotingAndSurvivesASingularMatrix)
{
    // [[0, 2, 1], [1, 1, 0], [3, 0, 1]]: a zero in the first pivot place.
    double a[9] = {0, 2, 1, 1, 1, 0, 3, 0, 1};
    const double m[9] = {0, 2, 1, 1, 1, 0, 3, 0, 1};
    CProcEngine::GaussJordan(a, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += m[r * 3 + k] * a[k * 3 + c];
            EXPECT_NEAR(v, r == c ? 1.0 : 0.0, 1e-12);
        }
    double s[4] = {1, 2, 2, 4};
    CProcEngine::GaussJordan(s, 2); // no crash, no error: large values
    for (double v : s) EXPECT_FALSE(std::isnan(v));
}

TEST(BaselineFit, PolynomialThroughPointsIsExact)
{
    const double x[4] = {-1, 0, 1, 2}, y[4] = {-1 + 1 - 1 + 3, 3, 1 + 1 + 1 + 3, 8 + 4 + 2 + 3};
    double c[CProcEngine::kMaxCoef] = {};
    CProcEngine::SolvePolyThroughPoints(3, x, y, c); // x^3 + x^2 + x + 3
    EXPECT_NEAR(c[0], 3, 1e-9);
    EXPECT_NEAR(c[1], 1, 1e-9);
    EXPECT_NEAR(c[2], 1, 1e-9);
    EXPECT_NEAR(c[3], 1, 1e-9);
}

} // namespace
} // namespace qrx
