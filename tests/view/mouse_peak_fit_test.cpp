// The mouse fit object's fits of a marked region: the straight line of a Tafel plot, the
// Gaussian and diffusive peaks against the line through the marks, the wave between two
// marked tangents, and the rules for marks too close together. Shapes with known figures:
// a Gaussian (full width at half height 2.3548200 s, area h s sqrt(2 pi) with sqrt(2 pi) =
// 2.5066283) and a sigmoidal wave (RT/F = 0.0256926 V at 25 C), constants computed outside
// the program.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"
#include "view/mouse/mouse_peak_fit.h"

namespace qrx {
namespace {

constexpr double kFwhmPerSigma = 2.3548200;
constexpr double kSqrt2Pi = 2.5066283;
constexpr double kRtOverF = 0.0256926;

double Gauss(double x, double x0, double s) { return std::exp(-(x - x0) * (x - x0) / (2 * s * s)); }

// A fit over n points x = x0 + k dx, marks at the given x with y on the curve.
struct MarkedFit {
    MarkedFit(int n, double x0, double dx, std::function<double(double)> f) : fit(n), f(std::move(f))
    {
        fit.m_nFirst = 0;
        fit.m_nLast = n;
        for (int k = 0; k < n; ++k) {
            fit.m_x[size_t(k)] = float(x0 + k * dx);
            fit.m_y[size_t(k)] = float(this->f(x0 + k * dx));
        }
    }
    void Mark(int i, double x)
    {
        fit.m_fMarkX[i] = float(x);
        fit.m_fMarkY[i] = float(f(x));
    }
    CMousePeakFit fit;
    std::function<double(double)> f;
};

class MousePeakFitTest : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    platform::ScriptedHost host_;
};

TEST_F(MousePeakFitTest, TafelMarksThreePointsApartFitThreePoints)
{
    // A line, except the point of the upper mark: it is not part of the fit.
    MarkedFit m(12, 0.0, 1.0, [](double x) { return x == 5.0 ? 100.0 : 3 * x + 1; });
    m.fit.m_nTechnique = TECH_TAFEL;
    m.Mark(0, 5.2); // marked from right to left
    m.Mark(1, 2.1);
    ASSERT_EQ(m.fit.FitMarkedRegion(), 1);
    EXPECT_NEAR(m.fit.m_fSlope, 3.0, 1e-5);
    EXPECT_NEAR(m.fit.m_fIntercept, 1.0, 1e-5);
    EXPECT_NEAR(m.fit.m_fCorrelation, 1.0, 1e-6);
    EXPECT_EQ(host_.MessageBoxes().size(), 0u);

    m.Mark(0, 4.1); // points 2 and 4: two apart
    EXPECT_EQ(m.fit.FitMarkedRegion(), 0);
    EXPECT_EQ(host_.LastMessageText(), "At least 3 points for curve fitting.");
    EXPECT_EQ(host_.Beeps(), 1);
}

TEST_F(MousePeakFitTest, GaussianPeakOnAMarkedLine)
{
    // h = 2 uA, s = 25 mV at 0.2 V on 1 uA + 3 uA/V, 1 mV per point; marks 0.1 V and 0.3 V.
    const double h = 2e-6, s = 0.025, x0 = 0.2, dx = 0.001;
    const auto curve = [&](double x) { return 1e-6 + 3e-6 * x + h * Gauss(x, x0, s); };
    MarkedFit a(400, 0.0, dx, curve), b(400, 0.0, dx, curve);
    for (MarkedFit* m : {&a, &b}) m->fit.m_nTechnique = TECH_DPV;
    a.Mark(0, 0.05), a.Mark(1, 0.35);
    b.Mark(0, 0.35), b.Mark(1, 0.05); // right to left
    ASSERT_EQ(a.fit.FitMarkedRegion(), 1);
    ASSERT_EQ(b.fit.FitMarkedRegion(), 1);
    const CMousePeakFit& f = a.fit;
    EXPECT_EQ(f.m_nPeakDir, 0);
    EXPECT_NEAR(f.m_x[size_t(f.m_nPeak)], x0, dx);
    EXPECT_NEAR(f.m_fHeight / h, 1.0, 0.005);
    EXPECT_NEAR(std::fabs(f.m_x[size_t(f.m_nHalf1)] - f.m_x[size_t(f.m_nHalf2)]), kFwhmPerSigma * s, 2 * dx);
    EXPECT_NEAR(f.m_fArea / (h * s * kSqrt2Pi), 1.0, 0.01);
    // Right to left measures the same.
    EXPECT_EQ(b.fit.m_nPeak, f.m_nPeak);
    EXPECT_EQ(b.fit.m_nHalf1, f.m_nHalf1);
    EXPECT_EQ(b.fit.m_nHalf2, f.m_nHalf2);
    EXPECT_FLOAT_EQ(b.fit.m_fHeight, f.m_fHeight);
    EXPECT_FLOAT_EQ(b.fit.m_fArea, f.m_fArea);

    // Diffusive: the area runs up to the peak only (half of it for a symmetric peak) and
    // the half point lies before the peak.
    a.fit.m_nPeakShape = 1;
    a.Mark(0, 0.05), a.Mark(1, 0.35);
    ASSERT_EQ(a.fit.FitMarkedRegion(), 1);
    EXPECT_NEAR(a.fit.m_fHeight / h, 1.0, 0.005);
    EXPECT_NEAR(a.fit.m_fArea / (h * s * kSqrt2Pi / 2), 1.0, 0.02);
    EXPECT_NEAR(a.fit.m_x[size_t(a.fit.m_nHalf1)], x0 - kFwhmPerSigma * s / 2, 2 * dx);
}

TEST_F(MousePeakFitTest, ADipOnPositiveCurrentsIsAMinimumUnderBothPolarities)
{
    for (int cathodicPositive : {0, 1}) {
        for (float direction : {0.0f, 1.0f}) {
            MarkedFit m(200, 0.0, 0.001, [](double x) { return 5e-6 - 1e-6 * Gauss(x, 0.1, 0.01); });
            m.fit.m_nTechnique = TECH_SWV;
            m.fit.m_bCathodicPositive = cathodicPositive;
            m.fit.m_fDirection = direction;
            m.Mark(0, 0.04), m.Mark(1, 0.16);
            ASSERT_EQ(m.fit.FitMarkedRegion(), 1);
            EXPECT_EQ(m.fit.m_nPeakDir, 1) << cathodicPositive << direction;
            EXPECT_NEAR(m.fit.m_fHeight, -1e-6, 1e-8);
            EXPECT_LT(m.fit.m_fArea, 0.0f);
        }
    }
}

TEST_F(MousePeakFitTest, MarksTooCloseForAPeakAreRefused)
{
    struct Case {
        int shape;
        double mark2;
        int result;
        const char* message; // nullptr: no box
    };
    // Marks at points 10 and 10 + k.
    const Case cases[] = {
        {0, 0.019, 0, "At least 10 points to define a Gaussian peak."},
        {0, 0.020, 1, nullptr},
        {1, 0.014, 0, "At least 5 points to define a diffusive peak."},
        {1, 0.015, 1, nullptr},
    };
    for (const Case& c : cases) {
        platform::ScriptedHost host;
        host.Install();
        MarkedFit m(100, 0.0, 0.001, [](double x) { return Gauss(x, 0.015, 0.003); });
        m.fit.m_nTechnique = TECH_DPV;
        m.fit.m_nPeakShape = c.shape;
        m.Mark(0, 0.010), m.Mark(1, c.mark2);
        EXPECT_EQ(m.fit.FitMarkedRegion(), c.result) << c.shape << " " << c.mark2;
        if (c.message) {
            ASSERT_EQ(host.MessageBoxes().size(), 1u);
            EXPECT_EQ(host.LastMessageText(), c.message);
            EXPECT_EQ(host.MessageBoxes()[0].request.caption, "Error");
            EXPECT_EQ(host.Beeps(), 1);
        } else {
            EXPECT_TRUE(host.MessageBoxes().empty());
        }
    }
}

TEST_F(MousePeakFitTest, MarksFindTheFirstOfEqualX)
{
    // A forward and a reverse scan share their x values: the forward point is taken.
    CMousePeakFit fit(7);
    const float xs[] = {0, 1, 2, 3, 2, 1, 0};
    for (int k = 0; k < 7; ++k) fit.m_x[size_t(k)] = xs[k];
    EXPECT_EQ(fit.NearestIndex(1.0f, 0, 7), 1);
    EXPECT_EQ(fit.NearestIndex(0.4f, 0, 7), 0);
    EXPECT_EQ(fit.NearestIndex(1.6f, 3, 7), 4);
    EXPECT_EQ(fit.NearestIndex(9.0f, 5, 5), 5); // empty range: its start
}

TEST_F(MousePeakFitTest, SigmoidalWaveBetweenMarkedTangents)
{
    // i_lim / (1 + exp(-(E - E1/2) F / RT)) with i_lim 4 uA, E1/2 = 0.1 V, 1 mV per point;
    // the foot marked at -0.2 and -0.1 V, the plateau at 0.3 and 0.4 V.
    const double ilim = 4e-6, e12 = 0.1, dx = 0.001;
    const auto wave = [&](double x) { return ilim / (1 + std::exp(-(x - e12) / kRtOverF)); };
    for (bool swapped : {false, true}) {
        MarkedFit m(700, -0.25, dx, wave);
        m.fit.m_nTechnique = TECH_LSV;
        m.fit.m_nPeakShape = 2;
        // Marked the plateau first: the pairs change places so that 1-2 is the foot.
        m.Mark(swapped ? 2 : 0, -0.2), m.Mark(swapped ? 3 : 1, -0.1);
        m.Mark(swapped ? 0 : 2, 0.3), m.Mark(swapped ? 1 : 3, 0.4);
        ASSERT_EQ(m.fit.FitMarkedRegion(), 1) << swapped;
        EXPECT_NEAR(m.fit.m_x[size_t(m.fit.m_nPeak)], e12, dx) << swapped;
        EXPECT_NEAR(m.fit.m_fHeight / ilim, 1.0, 0.01) << swapped;
        EXPECT_NEAR(m.fit.m_fWaveBase, 0.0, 0.01 * ilim) << swapped;
    }
    // Mark 4 fewer than 10 points after mark 1: a beep, no box.
    MarkedFit m(700, -0.25, dx, wave);
    m.fit.m_nTechnique = TECH_LSV;
    m.fit.m_nPeakShape = 2;
    m.Mark(0, 0.0), m.Mark(1, 0.002), m.Mark(2, 0.004), m.Mark(3, 0.008);
    EXPECT_EQ(m.fit.FitMarkedRegion(), 0);
    EXPECT_EQ(host_.Beeps(), 1);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

} // namespace
} // namespace qrx
