// The peak searches and the straight line of the processing engine: the spans and windows
// the truncating single-precision arithmetic gives, the rules that refuse candidates, and
// the measurements of shapes whose figures are known in closed form. The constants below
// (sqrt(2 pi) = 2.5066283, 2 sqrt(2 ln 2) = 2.3548200, RT/F at 25 C = 0.0256926 V,
// (RT/F) ln 3 = 0.0282259 V) were computed outside the program.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "processing/proc_engine.h"

namespace qrx {
namespace {

constexpr double kSqrt2Pi = 2.5066283;
constexpr double kFwhmPerSigma = 2.3548200;
constexpr double kRtOverF = 0.0256926;
constexpr double kQuarterOffset = 0.0282259; // (RT/F) ln 3

enum Method { kGaussian = 0, kDiffusive = 1, kSigmoidal = 2 };

// An engine holding y(x) at x = x0 + k dx for k < n.
struct Fixture {
    explicit Fixture(int n) : e(n), n(n) {}
    void Fill(double x0, double dx, const std::function<double(double)>& y)
    {
        for (int k = 0; k < n; ++k) {
            const double x = x0 + k * dx;
            e.m_pX[k] = float(x);
            e.m_pY[k] = float(y(x));
        }
        e.m_fInterval = float(std::fabs(dx));
    }
    CProcEngine e;
    int n;
};

double Gauss(double x, double x0, double s) { return std::exp(-(x - x0) * (x - x0) / (2 * s * s)); }

TEST(PeakSearchSpans, WindowsAndSpansTruncate)
{
    struct Case {
        float interval;
        int window, halfSpan;
    };
    const Case cases[] = {{0.001f, 39, 249}, {0.002f, 19, 124}, {0.01f, 5, 25}, {0.0005f, 49, 499}};
    for (const Case& c : cases) {
        const CProcEngine::PeakSpans s = CProcEngine::PeakSearchSpans(c.interval, 0.5f);
        EXPECT_EQ(s.window, c.window) << c.interval;
        EXPECT_EQ(s.halfSpan, c.halfSpan) << c.interval;
    }
    const CProcEngine::BaseWidths w = CProcEngine::TimeBasedBaseWidths(0.001f, 0.5f, 100.0f);
    EXPECT_EQ(w.min, 1249);
    EXPECT_EQ(w.max, 249999);

    // The search uses that window: 39 points at 0.001 V, 49 at 0.0005 V.
    for (const Case& c : {cases[0], cases[3]}) {
        Fixture f(2000);
        f.Fill(0.0, c.interval, [](double x) { return Gauss(x, 0.5, 0.02); });
        f.e.PeakSearch(0, f.n);
        EXPECT_EQ(f.e.m_nSgPoints, c.window);
        EXPECT_EQ(f.e.m_nSgOrder, 1);
    }
}

TEST(PeakSearch, AnAcceptedPeakMovesTheScanOnByTheHalfSpan)
{
    // Two peaks 0.2 V apart lie within the 249 points the first one passes over; 0.3 V apart
    // both are found.
    for (const auto& [gap, expected] : {std::pair{0.2, 1}, std::pair{0.3, 2}}) {
        Fixture f(1400);
        f.Fill(0.0, 0.001, [g = gap](double x) { return Gauss(x, 0.4, 0.015) + Gauss(x, 0.4 + g, 0.015); });
        f.e.PeakSearch(0, f.n);
        EXPECT_EQ(f.e.m_nPeakCount, expected) << gap;
    }
}

TEST(PeakSearch, EdgeCases)
{
    // Ranges too short for the window (potential scan: 39 points at 0.001 V; time-based:
    // fewer than 16 points) give no rows.
    {
        Fixture f(39);
        f.Fill(0.0, 0.001, [](double x) { return Gauss(x, 0.019, 0.005); });
        f.e.m_nPeakCount = 7;
        f.e.PeakSearch(0, 39);
        EXPECT_EQ(f.e.m_nPeakCount, 0);
        f.e.m_fMinPeakWidth = 0.001f;
        f.e.m_fMinPeakHeight = 0;
        f.e.m_nPeakPolarity = 0;
        f.e.PeakSearchTimeBased(0, 15);
        EXPECT_EQ(f.e.m_nPeakCount, 0);
    }
    // An interval of 0 or not finite has no spans: no rows, in both searches.
    for (float interval : {0.0f, NAN, INFINITY}) {
        Fixture f(1000);
        f.Fill(0.0, 0.001, [](double x) { return Gauss(x, 0.5, 0.02); });
        f.e.m_fInterval = interval;
        f.e.m_nPeakCount = 3;
        f.e.PeakSearch(0, f.n);
        EXPECT_EQ(f.e.m_nPeakCount, 0);
        f.e.m_nPeakCount = 3;
        f.e.PeakSearchTimeBased(0, f.n);
        EXPECT_EQ(f.e.m_nPeakCount, 0);
    }
    // A peak lying wholly below zero current: a row of height 0 (readers skip it).
    {
        Fixture f(1000);
        f.Fill(0.0, 0.001, [](double x) { return -10e-6 + 1e-6 * Gauss(x, 0.5, 0.02); });
        f.e.PeakSearch(0, f.n);
        ASSERT_EQ(f.e.m_nPeakCount, 1);
        EXPECT_EQ(f.e.m_peakTable[1][0], 0.0f);
    }
    // Potentiometric stripping: the interval comes from the data and maxima are searched
    // whatever the direction and polarity say.
    {
        Fixture f(1000);
        f.Fill(-1.0, 0.002, [](double x) { return Gauss(x, -0.2, 0.02); });
        f.e.m_nTechnique = 16;
        f.e.m_fInterval = 0.5f;
        f.e.m_fScanDirection = 1.0f; // would be minima for the other techniques
        f.e.m_nPolarity = 1;
        f.e.PeakSearch(0, f.n);
        EXPECT_FLOAT_EQ(f.e.m_fInterval, float(float(std::fabs(f.e.m_pX[999] - f.e.m_pX[0]) / 1000.0f) / 1.25));
        EXPECT_EQ(f.e.m_nPeakDir, 0);
        ASSERT_EQ(f.e.m_nPeakCount, 1);
        EXPECT_NEAR(f.e.m_peakTable[0][0], -0.2, 0.002);
        EXPECT_GT(f.e.m_peakTable[1][0], 0.9f);
    }
    // A Diffusive candidate closer than b / 3 points (83 at 0.001 V) to its left boundary is
    // refused; further in, the same peak is measured.
    for (const auto& [at, expected] : {std::pair{0.070, 0}, std::pair{0.120, 1}}) {
        Fixture f(600);
        f.Fill(0.0, 0.001, [a = at](double x) { return Gauss(x, a, 0.008); });
        f.e.m_nPeakMethod = kDiffusive;
        f.e.PeakSearch(0, f.n);
        EXPECT_EQ(f.e.m_nPeakCount, expected) << at;
    }
    // A 29th time-based peak ends the search with 28 rows; 28 peaks give 28.
    for (const auto& [peaks, rows] : {std::pair{27, 27}, std::pair{28, 28}, std::pair{29, 28}}) {
        Fixture f(300 * 30 + 300);
        f.Fill(0.0, 0.001, [p = peaks](double t) {
            double y = 0;
            for (int k = 0; k < p; ++k) y += 1e-6 * Gauss(t, 0.3 + 0.3 * k, 0.01);
            return y;
        });
        f.e.m_fMinPeakWidth = 0.005f;
        f.e.m_fMaxPeakWidth = 0.1f;
        f.e.m_fMinPeakHeight = 1e-8f;
        f.e.m_nPeakPolarity = 0; // reduction: maxima with cathodic currents positive
        f.e.m_nPolarity = 1;
        f.e.PeakSearchTimeBased(0, f.n);
        EXPECT_EQ(f.e.m_nPeakCount, rows) << peaks;
        EXPECT_NEAR(f.e.m_peakTable[0][0], 0.3, 0.001);
    }
}

TEST(LinearRegression, DegenerateRanges)
{
    CProcEngine e(16);
    const float xs[] = {1, 2, 3, 4}, ys[] = {5, 5, 5, 5};
    for (int k = 0; k < 4; ++k) e.m_pX[k] = xs[k], e.m_pY[k] = ys[k];
    e.m_fSlope = e.m_fIntercept = e.m_fCorrelation = 9;
    e.LinearRegression(0, 2); // two points
    EXPECT_EQ(e.m_fSlope, 0.0f);
    EXPECT_EQ(e.m_fIntercept, 0.0f);
    EXPECT_EQ(e.m_fCorrelation, 0.0f);
    e.LinearRegression(0, 4); // equal y
    EXPECT_EQ(e.m_fSlope, 0.0f);
    EXPECT_EQ(e.m_fIntercept, 5.0f);
    EXPECT_EQ(e.m_fCorrelation, 0.0f);
    // All x equal: slope 0, intercept the mean y, correlation 0.
    for (int k = 0; k < 4; ++k) e.m_pX[k] = 2, e.m_pY[k] = float(k);
    e.LinearRegression(0, 4);
    EXPECT_EQ(e.m_fSlope, 0.0f);
    EXPECT_FLOAT_EQ(e.m_fIntercept, 1.5f);
    EXPECT_EQ(e.m_fCorrelation, 0.0f);
    // A line: y = 2x - 1.
    for (int k = 0; k < 4; ++k) e.m_pX[k] = float(k), e.m_pY[k] = 2.0f * float(k) - 1;
    e.LinearRegression(0, 4);
    EXPECT_FLOAT_EQ(e.m_fSlope, 2.0f);
    EXPECT_FLOAT_EQ(e.m_fIntercept, -1.0f);
    EXPECT_FLOAT_EQ(e.m_fCorrelation, 1.0f);
}

TEST(PeakSearch, GaussianOnASlopingLine)
{
    // h = 10 uA, s = 20 mV at 0.3 V on 2 uA + 5 uA/V; 1 mV per point, positive-going data,
    // maxima (negative-going scan, cathodic currents positive).
    const double h = 10e-6, s = 0.020, x0 = 0.3, dx = 0.001;
    Fixture f(700);
    f.Fill(0.0, dx, [&](double x) { return 2e-6 + 5e-6 * x + h * Gauss(x, x0, s); });
    f.e.PeakSearch(0, f.n);
    ASSERT_EQ(f.e.m_nPeakCount, 1);
    const auto col = [&](int c) { return double(f.e.m_peakTable[c][0]); };
    EXPECT_NEAR(col(0), x0, dx);
    EXPECT_NEAR(col(1) / h, 1.0, 0.005);
    EXPECT_NEAR(col(3), kFwhmPerSigma * s, 2 * dx);
    EXPECT_NEAR(col(4) / (h * s * kSqrt2Pi), 1.0, 0.01);
    // The half-peak potential lies half a width before the peak.
    EXPECT_NEAR(col(2), x0 - kFwhmPerSigma * s / 2, 2 * dx);
    // Baseline from the left to the right boundary; the height line from the top down by h.
    EXPECT_LT(col(5), x0 - 3 * s);
    EXPECT_GT(col(7), x0 + 3 * s);
    EXPECT_EQ(col(9), col(0));
    EXPECT_EQ(col(11), col(0));
    EXPECT_NEAR(col(10) - col(12), col(1), 1e-12);

    // The same peak on a negative-going scan with anodic currents shown positive, drawn
    // downwards, is a minimum of the same size.
    Fixture g(700);
    g.Fill(0.0, dx, [&](double x) { return -2e-6 - h * Gauss(x, x0 + 0.0004, s); });
    g.e.m_fScanDirection = 0;
    g.e.m_nPolarity = 0;
    g.e.PeakSearch(0, g.n);
    ASSERT_EQ(g.e.m_nPeakCount, 1);
    EXPECT_NEAR(g.e.m_peakTable[1][0] / -h, 1.0, 0.005);
    EXPECT_LT(g.e.m_peakTable[4][0], 0.0f);
}

TEST(PeakSearch, PeakCentredOnASamplePoint)
{
    // A Gaussian whose top is a sample point: the data are mirror images about it, so the
    // smoothed derivative is exactly 0 there, and the baseline must still reach from flank
    // foot to flank foot on both sides. h = 10 uA, s = 20 mV on 2 uA at point 300 of 700,
    // 1 mV per point; the time-based search sees the same table as 2 uA, s = 0.1 s at 1 ms.
    struct Case {
        const char* what;
        bool timeBased;
        bool minimum;
        double h, s;
    };
    const Case cases[] = {
        {"maximum", false, false, 10e-6, 0.020},
        {"minimum", false, true, 10e-6, 0.020},
        {"time-based maximum", true, false, 2e-6, 0.1},
        {"time-based minimum", true, true, 2e-6, 0.1},
    };
    for (const Case& c : cases) {
        const int n = c.timeBased ? 3000 : 700, top = c.timeBased ? 1500 : 300;
        const double step = 0.001, sign = c.minimum ? -1 : 1;
        Fixture f(n);
        for (int k = 0; k < n; ++k) {
            f.e.m_pX[k] = float(k * step);
            f.e.m_pY[k] = float(sign * (2e-6 + c.h * Gauss((k - top) * step, 0, c.s)));
        }
        f.e.m_fInterval = float(step);
        if (c.timeBased) {
            f.e.m_fMinPeakWidth = 0.05f;
            f.e.m_fMaxPeakWidth = 1.0f;
            f.e.m_fMinPeakHeight = 1e-7f;
            f.e.m_nPeakPolarity = 0;
            f.e.m_nPolarity = c.minimum ? 0 : 1;
            f.e.PeakSearchTimeBased(0, n);
        } else {
            f.e.m_fScanDirection = 0; // negative-going: the polarity picks the sense
            f.e.m_nPolarity = c.minimum ? 0 : 1;
            f.e.PeakSearch(0, n);
        }
        ASSERT_EQ(f.e.m_nPeakCount, 1) << c.what;
        const auto col = [&](int k) { return double(f.e.m_peakTable[k][0]); };
        EXPECT_NEAR(col(0), top * step, step / 2) << c.what;
        EXPECT_NEAR(col(1) / (sign * c.h), 1.0, 0.001) << c.what;
        EXPECT_NEAR(col(3), kFwhmPerSigma * c.s, 2 * step) << c.what;
        // The baseline's feet lie beyond three widths on either side, equally far out.
        EXPECT_LT(col(5), top * step - 3 * c.s) << c.what;
        EXPECT_GT(col(7), top * step + 3 * c.s) << c.what;
        EXPECT_NEAR(col(7) - top * step, top * step - col(5), 2 * step) << c.what;
    }
}

TEST(PeakSearch, SigmoidalWave)
{
    // i_lim / (1 + exp(-(E - E1/2) F / RT)), i_lim 5 uA, E1/2 = -0.1 V, 1 mV per point.
    const double ilim = 5e-6, e12 = -0.1, dx = 0.001;
    Fixture f(800);
    f.Fill(-0.5, dx, [&](double x) { return ilim / (1 + std::exp(-(x - e12) / kRtOverF)); });
    f.e.m_nPeakMethod = kSigmoidal;
    f.e.PeakSearch(0, f.n);
    int row = -1;
    for (int k = 0; k < f.e.m_nPeakCount; ++k)
        if (f.e.m_peakTable[1][k] != 0) row = k;
    ASSERT_GE(row, 0);
    EXPECT_NEAR(f.e.m_peakTable[0][row], e12, dx);
    EXPECT_NEAR(f.e.m_peakTable[1][row] / ilim, 1.0, 0.01);
    EXPECT_NEAR(f.e.m_peakTable[2][row], e12 - kQuarterOffset, dx);
    EXPECT_EQ(f.e.m_pX[f.e.m_iPeakTangentLeft[row]], f.e.m_peakTable[5][row]);
    EXPECT_EQ(f.e.m_pX[f.e.m_iPeakTangentRight[row]], f.e.m_peakTable[15][row]);
}

TEST(PeakSearchTimeBased, GaussianInTime)
{
    // 2 uA, s = 0.1 s at 1.5 s on a small drift, 1 ms per point.
    const double h = 2e-6, s = 0.1, t0 = 1.5, dt = 0.001;
    Fixture f(3000);
    f.Fill(0.0, dt, [&](double t) { return 1e-7 + 1e-8 * t + h * Gauss(t, t0, s); });
    f.e.m_fMinPeakWidth = 0.05f;
    f.e.m_fMaxPeakWidth = 1.0f;
    f.e.m_fMinPeakHeight = 1e-7f;
    f.e.m_nPeakPolarity = 0;
    f.e.PeakSearchTimeBased(0, f.n);
    ASSERT_EQ(f.e.m_nPeakCount, 1);
    EXPECT_NEAR(f.e.m_peakTable[0][0], t0, dt);
    EXPECT_NEAR(f.e.m_peakTable[1][0] / h, 1.0, 0.005);
    EXPECT_NEAR(f.e.m_peakTable[3][0], kFwhmPerSigma * s, 2 * dt);
    EXPECT_NEAR(f.e.m_peakTable[4][0] / (h * s * kSqrt2Pi), 1.0, 0.01);
    EXPECT_EQ(f.e.m_nSgPoints, 7);

    // Above the threshold only: the same peak with a 3 uA threshold is not reported.
    f.e.m_fMinPeakHeight = 3e-6f;
    f.e.PeakSearchTimeBased(0, f.n);
    EXPECT_EQ(f.e.m_nPeakCount, 0);
}

} // namespace
} // namespace qrx
