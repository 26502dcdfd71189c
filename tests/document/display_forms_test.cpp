#include <gtest/gtest.h>

#include <cmath>

#include "display_support.h"

namespace qrx {
namespace {

class ImpedanceForms : public test::DisplayTest {
protected:
    static constexpr int n = 4;
    // Z' and Z'' of four points at 1, 10, 100 and 1000 Hz.
    void Spectrum(float re[n], float im[n], bool fit)
    {
        Data(14, n);
        P().m_bSourceFit = fit;
        for (int i = 0; i < n; ++i) {
            XR()[i] = std::pow(10.0f, float(i));
            YR()[i] = re[i];
            YR()[n + i] = im[i];
            YR()[2 * n + i] = re[i] + 1.0f; // the fitted spectrum
            YR()[3 * n + i] = im[i] - 1.0f;
        }
    }
};

TEST_F(ImpedanceForms, NyquistWithAFitShowsTheFitInTheSecondPart)
{
    float re[n] = {10, 12, 15, 20}, im[n] = {-5, -4, -2, -1};
    for (bool fit : {false, true}) {
        Spectrum(re, im, fit);
        P().m_nDisplayMode = 0;
        Prepare();
        EXPECT_EQ(Last(), fit ? 2 * n : n);
        EXPECT_EQ(X()[1], 12.0f);
        EXPECT_EQ(Y()[1], 4.0f);
        if (fit) {
            EXPECT_EQ(X()[n + 1], 13.0f);
            EXPECT_EQ(Y()[n + 1], 5.0f);
        }
    }
}

TEST_F(ImpedanceForms, SubstitutesForZeroComponents)
{
    float re[n] = {0, 4, 3, 1}, im[n] = {0, 0, -4, 1};
    Spectrum(re, im, false);
    struct Case {
        const char* what;
        int mode, index;
        float x, y;
    } cases[] = {
        {"log Y of a zero impedance", 6, 0, 0.0f, -20.0f},
        {"log Y with Y'' = 0 is log |Y'|", 6, 1, 1.0f, std::log10(0.25f)},
        {"admittance of a zero impedance", 7, 0, 1e20f, 1e20f},
        {"admittance", 7, 2, 3.0f / 25.0f, 4.0f / 25.0f},
        {"cot(phase) with Z'' = 0", 11, 1, std::sqrt(6.2831855f * 10.0f), 1e20f},
        {"log |Z| of a zero impedance", 2, 0, 0.0f, -10.0f},
        {"Bode phase", 1, n + 2, 2.0f, std::atan2(4.0f, 3.0f) * 180.0f / 3.1415927f},
    };
    for (const Case& c : cases) {
        P().m_nDisplayMode = c.mode;
        Prepare();
        EXPECT_FLOAT_EQ(X()[c.index], c.x) << c.what;
        EXPECT_FLOAT_EQ(Y()[c.index], c.y) << c.what;
    }
    EXPECT_EQ(doc_.m_nPlotMode, 3); // the Bode form is two-panel
}

TEST_F(ImpedanceForms, ImpedanceAgainstTimeFloors)
{
    Data(17, 2, 0);
    YR()[0] = 0.0f, YR()[2] = 0.0f; // point 0: zero impedance
    YR()[1] = 3.0f, YR()[3] = 4.0f;
    Prepare();
    EXPECT_FLOAT_EQ(Y()[0], -3.0f); // IMPT: log of 0.001
    EXPECT_FLOAT_EQ(Y()[1], std::log10(5.0f));
    P().m_nTechnique = 28;
    Prepare();
    EXPECT_FLOAT_EQ(Y()[0], -20.0f); // IMPE: log of 1e-20
    P().m_nDisplayMode = 6;
    Prepare();
    EXPECT_EQ(Last(), 4);
    EXPECT_FLOAT_EQ(Y()[2], -20.0f);
    EXPECT_EQ(X()[2], X()[0]);
}

class ChronopotentiometryForms : public test::DisplayTest {};

TEST_F(ChronopotentiometryForms, DerivativeNeedsMoreThanSixPoints)
{
    Data(15, 6, 2);
    P().m_fSampleInterval = 0.1f;
    for (int i = 0; i < 6; ++i) YR()[i] = 0.5f + i;
    YR()[0] = 0.0f;
    Prepare();
    // The engine leaves six points alone: dt/dE is the inverse of the potential itself.
    EXPECT_FLOAT_EQ(Y()[1], 1.0f / 1.5f);
    EXPECT_EQ(Y()[0], 1e12f);
    EXPECT_EQ(X()[3], YR()[3]);

    Data(15, 40, 1);
    for (int i = 0; i < 40; ++i) YR()[i] = 0.02f * float(i);
    Prepare();
    EXPECT_NEAR(Y()[20], 0.2f, 1e-4f); // 0.02 V per 0.1 s
}

// The derivative engine holds the n points alone: what the arrays hold behind them (another
// curve, an older data set) changes nothing, and both forms give the ramp's slope.
TEST_F(ChronopotentiometryForms, DerivativeReadsOnlyTheDataSet)
{
    const int n = 20;
    for (const int mode : {1, 2}) {
        std::vector<float> shown[2];
        for (const float behind : {0.0f, 7.5f}) {
            Data(15, n, mode);
            P().m_fSampleInterval = 0.1f;
            for (int i = 0; i < n; ++i) YR()[size_t(i)] = 0.5f + 0.02f * float(i);
            for (size_t i = n; i < kLength; ++i) YR()[i] = behind + float(i);
            Prepare();
            shown[behind != 0.0f].assign(Y().begin(), Y().begin() + n);
        }
        EXPECT_EQ(shown[0], shown[1]) << mode;
        EXPECT_NEAR(shown[1][10], mode == 1 ? 0.2f : 5.0f, 1e-3f) << mode; // 0.02 V per 0.1 s
    }
}

TEST_F(ChronopotentiometryForms, CapacityFollowsTheMeasuredCurrent)
{
    const int n = 12;
    Data(15, n, 3);
    P().m_bSecondChannel = 1;
    P().m_fSampleInterval = 3.6f;
    P().m_fInitPN = 0.0f;
    // 1 mA (a discharge current under the cathodic-positive convention), then 0, which
    // never switches, then -1 mA, which switches to charge.
    for (int i = 0; i < n; ++i) YR()[n + i] = i < 4 ? 1e-3f : i < 8 ? 0.0f : -1e-3f;
    Prepare();
    EXPECT_FLOAT_EQ(X()[3], -4e-3f); // 1 mA x 3.6 s = 1e-3 mA h per point
    EXPECT_FLOAT_EQ(X()[7], -4e-3f);
    EXPECT_FLOAT_EQ(X()[8], -3e-3f);
    EXPECT_FLOAT_EQ(X()[11], 0.0f);

    P().m_nDisplayMode = 5; // time from zero restarts at the switch
    Prepare();
    EXPECT_FLOAT_EQ(X()[7], 8 * 3.6f);
    EXPECT_FLOAT_EQ(X()[8], 3.6f);
}

TEST_F(ChronopotentiometryForms, CapacityFromThePotential)
{
    // A discharge at the set cathodic current with a steady fall of the potential, then a
    // jump far above the recent distance to the low limit: the charge at the anodic current
    // begins.
    const int n = 30;
    Data(15, n, 3);
    P().m_fSampleInterval = 3.6f;
    P().m_fCurrent = 1e-3f;
    P().m_fCurrent2 = 2e-3f;
    P().m_fLowE = 0.0f;
    P().m_fHighE = 2.0f;
    for (int i = 0; i < 20; ++i) YR()[i] = 1.0f - 0.04f * i;
    for (int i = 20; i < n; ++i) YR()[i] = 1.0f + 0.01f * (i - 20);
    Prepare();
    EXPECT_FLOAT_EQ(X()[0], -1e-3f);   // no rule at the first point
    EXPECT_FLOAT_EQ(X()[19], -20e-3f); // discharging all along
    EXPECT_FLOAT_EQ(X()[20], -18e-3f); // switched at the jump
    EXPECT_NEAR(X()[n - 1], 0.0f, 1e-6f);

    P().m_nDisplayMode = 4; // capacity from zero restarts at the switch
    Prepare();
    EXPECT_FLOAT_EQ(X()[19], 20e-3f);
    EXPECT_FLOAT_EQ(X()[20], 2e-3f);
}

TEST_F(ChronopotentiometryForms, SecondIdCapacityByPointStates)
{
    Data(43, 4, 4);
    P().m_fSampleInterval = 3.6f;
    P().m_fCurrent = 1e-3f;
    P().m_fCurrent2 = 2e-3f;
    doc_.m_pPointStateRaw = {0, 0, 1, 1};
    Prepare();
    EXPECT_FLOAT_EQ(X()[1], 2e-3f);
    EXPECT_FLOAT_EQ(X()[2], 2e-3f); // restarted at the change of state
    EXPECT_FLOAT_EQ(X()[3], 4e-3f);
}

class TransformForms : public test::DisplayTest {};

TEST_F(TransformForms, NoiseSpectrumShowsHalfTheTransform)
{
    Data(37, 10, 1);
    P().m_nEcnMode = 0;
    P().m_fSampleInterval = 0.1f;
    for (int i = 0; i < 10; ++i) XR()[i] = 0.1f * i, YR()[i] = std::sin(float(i));
    Prepare();
    EXPECT_EQ(D().m_nPointCount, 8); // 16-point transform, halved
    EXPECT_EQ(First(), 0);
    EXPECT_EQ(Last(), 8);
    EXPECT_EQ(D().m_nSpectrumOpt[0], 1);
    // The zero frequency takes half the next one: log10(0.3125).
    EXPECT_FLOAT_EQ(X()[0], std::log10(0.5f / 1.6f));
    EXPECT_FLOAT_EQ(X()[1], std::log10(1.0f / 1.6f));
}

TEST_F(TransformForms, FtacvWithAnUnusablePeriodShowsTheDataAsAcquired)
{
    for (int i = 0; i < 32; ++i) XR()[i] = float(i), YR()[i] = float(i % 4);
    struct Case {
        float perPeriod, total;
        int mode;
    } cases[] = {{0.5f, 32, 1}, {4, 2, 2}, {4, 30, 3}, {4, 32, 14}, {4, 1e12f, 4}};
    for (const Case& c : cases) {
        Data(41, 32, c.mode);
        P().m_fRunTime = c.perPeriod;
        P().m_fTolerance = c.total;
        P().m_fFrequency = 10.0f;
        Prepare();
        EXPECT_EQ(Last(), 32) << c.mode;
        EXPECT_EQ(Y()[5], YR()[5]) << c.mode;
    }
    // A usable period: the DC component averages each period.
    Data(41, 32, 2);
    P().m_fRunTime = 4.0f;
    P().m_fTolerance = 32.0f;
    Prepare();
    EXPECT_EQ(Last(), 8);
    EXPECT_FLOAT_EQ(Y()[0], 6.0f / 4.0f);
    EXPECT_FLOAT_EQ(X()[1], (4 + 5 + 6 + 7) / 4.0f);
}

} // namespace
} // namespace qrx
