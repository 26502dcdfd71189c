/*
 * Checks how a document turns raw curves and present parameters into the displayed arrays, the
 * drawn range and the plot mode. Most tests set parameters and raw values first, run the
 * preparation, and then read the display side. One test sweeps combinations of technique, mode and
 * flags for properties that must hold everywhere, while others pin worked values for single
 * display forms. The last two tests write parameters and values straight into the display side, as
 * for a loaded file, and run the overlay preparation, which transforms those arrays in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "display_support.h"

namespace qrx {
namespace {

// Equal bit for bit (a NaN equals itself).
bool Same(const ZeroedFloatArray& a, const ZeroedFloatArray& b)
{
    // Sizes are compared first, so memcmp cannot read past the shorter array. Comparing bits also
    // tells 0.0 from -0.0, which == would not.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Fixture whose raw arrays get recognisable contents: X rises in steps of 0.01 from 0.5 and so
// stays positive, Y swings between both signs, and the second Y starts at 100, far from either.
class DisplayData : public test::DisplayTest {
protected:
    // Distinct raw values everywhere, so that a misplaced index shows.
    void FillRaw()
    {
        for (size_t i = 0; i < kLength; ++i) {
            XR()[i] = 0.01f * float(i) + 0.5f;
            YR()[i] = std::sin(float(i)) * 1e-3f;
            doc_.m_pY2Raw[i] = 100.0f + float(i);
        }
    }
};

TEST_F(DisplayData, NoPointsOnlyCopiesTheHeader)
{
    FillRaw();
    for (int tech = 0; tech <= 44; ++tech) {
        Data(tech, 0, 1);
        P().m_nChannelShown = 2;
        doc_.CommitSetupToData();
        // The fill comes after the commit, so a 7 that survives shows the preparation itself left
        // the arrays alone. The display mode is spoiled for the opposite reason: it must come back
        // as 1 from the present parameters.
        std::fill(X().begin(), X().end(), 7.0f);
        std::fill(Y().begin(), Y().end(), 7.0f);
        D().m_nDisplayMode = 0;
        doc_.PrepareDisplayData();
        EXPECT_EQ(First(), 0) << tech;
        EXPECT_EQ(Last(), 0) << tech;
        EXPECT_EQ(D().m_nDisplayMode, 1) << tech;
        EXPECT_EQ(D().m_nChannelShown, 2) << tech;
        EXPECT_EQ(X()[0], 7.0f) << tech;
        EXPECT_EQ(Y()[5], 7.0f) << tech;
    }
}

// Every technique, display mode and data flag: preparing twice gives the same display, the
// raw arrays never change, and the drawn range stays within the arrays even where the
// technique's parts (up to 6n) reach beyond them.
TEST_F(DisplayData, EveryFormIsRepeatableBoundedAndLeavesTheRawData)
{
    FillRaw();
    // Full copies taken before the sweep; each combination is compared with them, so damage shows
    // at the first combination that causes it.
    const ZeroedFloatArray xr = XR(), yr = YR(), y2r = doc_.m_pY2Raw;
    struct Flags {
        int second, aux, qcm, sel, cd, extra;
    } flagSets[] = {
        {0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 1, 0},
        {0, 1, 0, 2, 0, 0}, {0, 0, 1, 1, 0, 1}, {0, 0, 1, 9, 1, 1},
    };
    doc_.m_bShowErrors = 0;
    for (int n : {3, 20, 40}) {
        for (int tech = 0; tech <= 44; ++tech) {
            for (int mode = 0; mode <= 19; ++mode) {
                for (const Flags& f : flagSets) {
                    ParamSet& p = P();
                    // Starts each combination from default parameters, so nothing set for the
                    // previous one can leak into it.
                    p = ParamSet();
                    Data(tech, n, mode);
                    p.m_bSecondChannel = f.second;
                    p.m_bAuxSignal = f.aux;
                    p.m_bQcm = f.qcm;
                    p.m_bQcmResistance = f.qcm;
                    p.m_bExtraData = f.extra;
                    p.m_nExtraPoints = f.extra ? 30 : 0;
                    p.m_nChannelShown = f.sel;
                    p.m_bCurrentDensity = f.cd;
                    p.m_fElectrodeArea = 0.5f;
                    p.m_nPointsPerSegment = n / 2;
                    p.m_fSegments = 2.0f;
                    p.m_fHighE = 1.0f;
                    p.m_fLowE = -1.0f;
                    p.m_fSampleInterval = 0.1f;
                    p.m_fScanRate = 0.1f;
                    p.m_fQcmFreq = 8e6f;
                    p.m_fFrequency = 10.0f;
                    p.m_fAmplitude = 0.005f;
                    p.m_bDpaDual = p.m_bDdpaFull = 1;
                    p.m_nEcnMode = 2;
                    p.m_fRunTime = 4.0f;
                    p.m_fTolerance = 32.0f;
                    p.m_nSecmMode = mode % 5;
                    // Integer division gives part ends that never decrease and finish at n. With n
                    // = 3 they are 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, so empty parts are covered
                    // too.
                    for (int k = 0; k < 12; ++k) p.m_nPartEnd[k] = (k + 1) * n / 12;
                    p.m_fSegScanRate[1] = p.m_fSegScanRate[3] = 1.0f;
                    p.m_fSegScanRate[0] = p.m_fSegScanRate[2] = p.m_fSegScanRate[4] = 0.1f;
                    doc_.m_nPlotKind2 = mode % 3;
                    // Reset because the preparation may change the plot mode; a value left by the
                    // previous combination would otherwise carry over.
                    doc_.m_nPlotMode = 0;
                    Prepare();
                    // Results of the first pass are held by value, since the second pass writes to
                    // the same arrays.
                    const ZeroedFloatArray x1 = X(), y1 = Y();
                    const ParamSet d1 = D();
                    const int plot1 = doc_.m_nPlotMode;
                    doc_.PrepareDisplayData();
                    const std::string what = "n " + std::to_string(n) + " technique " + std::to_string(tech) +
                                             " mode " + std::to_string(mode) + " flags " +
                                             std::to_string(&f - flagSets);
                    // The display may hold NaN for some combinations, and == would call two
                    // identical results different, hence the bitwise comparison. The raw arrays
                    // are finite, so == is enough for them below.
                    ASSERT_TRUE(Same(X(), x1)) << what;
                    ASSERT_TRUE(Same(Y(), y1)) << what;
                    ASSERT_TRUE(D() == d1) << what;
                    ASSERT_EQ(doc_.m_nPlotMode, plot1) << what;
                    ASSERT_EQ(XR(), xr) << what;
                    ASSERT_EQ(YR(), yr) << what;
                    ASSERT_EQ(doc_.m_pY2Raw, y2r) << what;
                    ASSERT_LE(0, First()) << what;
                    ASSERT_LE(First(), Last()) << what;
                    // The end of the drawn range is exclusive, so it may equal the array length.
                    ASSERT_LE(Last(), int(kLength)) << what;
                }
            }
        }
    }
}

TEST_F(DisplayData, FourierSpectrumDataAreShownAsTheyAre)
{
    FillRaw();
    Data(14, 10, 1);
    P().m_bProcessed[15] = 1;
    Prepare();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(X()[i], XR()[i]);
        EXPECT_EQ(Y()[i], YR()[i]);
    }
    EXPECT_EQ(Last(), 10);
    EXPECT_EQ(doc_.m_nPlotMode, 0);
}

TEST_F(DisplayData, CvTimeDisplayDrawsAgainstTime)
{
    FillRaw();
    Data(0, 10);
    P().m_fSampleInterval = 0.002f;
    P().m_fScanRate = 0.1f;
    P().m_fHighE = 1.0f;
    P().m_fLowE = -1.0f;
    P().m_fInitPN = 1.0f;
    P().m_bSecondChannel = 1;
    g_bCvTimeDisplay = 1;
    Prepare();
    // Each point takes 0.002 / 0.1 = 0.02, and the first point already counts one step: point 0
    // lies at 0.02 and point 9 at 0.2. The second part starts over at index 10.
    EXPECT_FLOAT_EQ(X()[0], 0.02f);
    EXPECT_FLOAT_EQ(X()[9], 0.2f);
    EXPECT_FLOAT_EQ(X()[10], 0.02f); // second channel's part too
    // The time display flag is still set here, so this shows that technique 4 ignores it.
    Data(4, 10);
    Prepare();
    EXPECT_EQ(X()[3], XR()[3]); // other techniques keep their X
}

TEST_F(DisplayData, CottrellDoubleStepNeedsMoreThanOnePointOneSegments)
{
    for (int i = 0; i < 20; ++i) XR()[i] = 0.1f * float(i + 1), YR()[i] = 1.0f;
    struct Case {
        float segments;
        int last;
    } cases[] = {{1.0f, 8}, {1.1f, 8}, {1.2f, 16}, {2.0f, 16}};
    // With 8 points per segment, 1.1 segments still draw one step (end 8), while 1.2 draw two (end
    // 16).
    for (const Case& c : cases) {
        Data(4, 20, 1);
        P().m_nPointsPerSegment = 8;
        P().m_fSegments = c.segments;
        Prepare();
        EXPECT_EQ(Last(), c.last) << c.segments;
        EXPECT_FLOAT_EQ(X()[0], 1.0f / std::sqrt(0.1f)) << c.segments;
    }
    // The last case leaves the double step in the display. Index 10 is in the second step: t1 =
    // 0.8 and t = 1.1, giving 1/sqrt(0.3) - 1/sqrt(1.1), about 0.872.
    const double t1 = XR()[7], t = XR()[10];
    EXPECT_NEAR(X()[10], 1.0 / std::sqrt(t - t1) - 1.0 / std::sqrt(t), 1e-5);
}

TEST_F(DisplayData, LogarithmsOfZeroGetTheirFloors)
{
    struct Case {
        const char* what;
        int tech, mode;
        float expected;
    } cases[] = {
        {"Tafel log current", 3, 0, -15.0f},
        {"CA log current", 4, 2, -15.0f},
        {"BE log current", 12, 2, -12.0f},
    };
    for (const Case& c : cases) {
        std::fill(YR().begin(), YR().end(), 0.0f);
        Data(c.tech, 10, c.mode);
        P().m_fSampleInterval = 0.01f;
        P().m_fHighE = 1.0f;
        P().m_fLowE = -1.0f;
        Prepare();
        EXPECT_EQ(Y()[0], c.expected) << c.what;
        EXPECT_EQ(Y()[3], c.expected) << c.what;
    }
}

TEST_F(DisplayData, SquareWaveReverseIsDrawnFromItsEnd)
{
    FillRaw();
    const int n = 10;
    Data(8, n, 3);
    Prepare();
    // The reverse curve is the third part of the raw Y. Point 0 takes X from index 9 and Y from
    // index 29, point 9 takes them from 0 and 20.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(X()[i], XR()[n - 1 - i]) << i;
        EXPECT_EQ(Y()[i], YR()[3 * n - 1 - i]) << i;
    }
    Data(8, n, 5);
    Prepare();
    EXPECT_EQ(Last(), 3 * n);
    // With all three parts drawn, Y keeps its raw order and only the abscissa of the third part
    // runs backwards: index 22 gets raw X 7, while index 12 gets raw X 2.
    EXPECT_EQ(Y()[n + 2], YR()[n + 2]);
    EXPECT_EQ(X()[n + 2], XR()[2]);
    EXPECT_EQ(X()[2 * n + 2], XR()[n - 3]);
}

TEST_F(DisplayData, AllFourDoublePulseCurvesShareTheAbscissa)
{
    FillRaw();
    const int n = 10;
    Data(20, n, 9);
    P().m_bDdpaFull = 1;
    Prepare();
    EXPECT_EQ(Last(), 4 * n);
    // Raw X beyond the first n points must not be used: indices 13, 23 and 33 all take raw X 3.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(X()[k * n + 3], XR()[3]) << k;
        EXPECT_EQ(Y()[k * n + 3], YR()[k * n + 3]) << k;
    }
}

TEST_F(DisplayData, AcCapacitanceAndPhaseSelectiveCurrent)
{
    const int n = 4;
    Data(9, n, 3);
    P().m_fAmplitude = 0.005f;
    P().m_fFrequency = 100.0f;
    for (int i = 0; i < n; ++i) YR()[n + i] = 3e-6f, YR()[2 * n + i] = 4e-6f;
    YR()[2 * n + 1] = 0.0f; // no quadrature part: the 1e-20 substitute
    Prepare();
    // k comes to about 2. Point 0 has 9e-12 + 16e-12 = 25e-12 as its squared total, so 25e-12 /
    // 4e-6 / 2 = 3.125e-6.
    const float k = 0.005f * 0.63662f * 2.0f * 3.1415927f * 100.0f;
    EXPECT_FLOAT_EQ(Y()[0], 25e-12f / 4e-6f / k);
    EXPECT_FLOAT_EQ(Y()[1], 9e-12f / 1e-20f / k);
    Data(9, n, 1);
    P().m_fPhase = 0.0f;
    Prepare();
    EXPECT_FLOAT_EQ(Y()[0], 3e-6f); // cos(ph) |I| is the in-phase part
}

TEST_F(DisplayData, ChargeOfAmperometryIsARunningSum)
{
    Data(11, 5, 1);
    P().m_fSampleInterval = 0.5f;
    for (int i = 0; i < 5; ++i) YR()[i] = 2.0f;
    Prepare();
    // Each point adds 2 * 0.5 = 1, the first included, so the sum is 1 at point 0 and 5 at point
    // 4.
    EXPECT_EQ(Y()[0], 1.0f);
    EXPECT_EQ(Y()[4], 5.0f);
}

TEST_F(DisplayData, OverlayAppliesTheFormsInPlaceOnTheFilesData)
{
    // A CA file in the Cottrell form with a double step above 1.001: the second step's
    // abscissa uses the time of the first step's last point as loaded.
    const int n = 12;
    D() = ParamSet();
    D().m_nTechnique = 4;
    D().m_nPointCount = n;
    D().m_nDisplayMode = 1;
    D().m_nPointsPerSegment = 6;
    D().m_fSegments = 1.05f;
    for (int i = 0; i < n; ++i) X()[i] = 0.1f * float(i + 1), Y()[i] = 1.0f;
    doc_.PrepareOverlayDisplayData();
    EXPECT_EQ(Last(), 12);
    // Index 8 holds time 0.9 and the first step ends at index 5, time 0.6. Since X is overwritten
    // in place, that 0.6 has to be read before index 5 is converted.
    EXPECT_NEAR(X()[8], 1.0 / std::sqrt(0.9 - 0.6) - 1.0 / std::sqrt(0.9), 1e-5);

    // SWV reverse: natural order from the third part, X unchanged.
    D() = ParamSet();
    D().m_nTechnique = 8;
    D().m_nPointCount = 5;
    D().m_nDisplayMode = 3;
    for (int i = 0; i < 15; ++i) X()[i] = float(i), Y()[i] = 10.0f * i;
    doc_.PrepareOverlayDisplayData();
    // Y comes from index 2 * 5 + 1 = 11, which holds 110; a reversed order would give 130.
    EXPECT_EQ(Y()[1], 110.0f);
    EXPECT_EQ(X()[1], 1.0f);

    // A CA file in mode 2 shows its second part, whatever it holds.
    D() = ParamSet();
    D().m_nTechnique = 4;
    D().m_nPointCount = 5;
    D().m_nDisplayMode = 2;
    doc_.PrepareOverlayDisplayData();
    // The second part is selected by moving the drawn range to 5..10.
    EXPECT_EQ(First(), 5);
    EXPECT_EQ(Last(), 10);

    // An ECN potential file takes its noise mode as display mode.
    D().m_nTechnique = 37;
    D().m_nEcnMode = 1;
    D().m_nDisplayMode = 0;
    doc_.PrepareOverlayDisplayData();
    EXPECT_EQ(D().m_nDisplayMode, 1);

    // A Fourier spectrum file stays as it is; the present data are never touched.
    D().m_nTechnique = 14;
    D().m_bProcessed[15] = 1;
    D().m_nDisplayMode = 0;
    const ZeroedFloatArray before = Y();
    doc_.PrepareOverlayDisplayData();
    EXPECT_EQ(Y(), before);
    // The raw Y was never written in this test, so it must still equal a fresh zeroed array.
    EXPECT_EQ(YR(), ZeroedFloatArray(kLength));
}

TEST_F(DisplayData, OverlayCurrentDensityDividesOnce)
{
    D() = ParamSet();
    D().m_nTechnique = 0;
    D().m_nPointCount = 10;
    D().m_bCurrentDensity = 1;
    D().m_fElectrodeArea = 2.0f;
    D().m_fSampleInterval = 0.1f;
    D().m_fHighE = 1.0f;
    D().m_fLowE = 0.0f;
    D().m_fInitPN = 1.0f;
    D().m_nFirstSegment = D().m_nLastSegment = 1;
    for (int i = 0; i < 10; ++i) Y()[i] = 4.0f;
    doc_.PrepareOverlayDisplayData();
    // 4 / 2 = 2; dividing by the area a second time would give 1.
    EXPECT_EQ(Y()[3], 2.0f);
    EXPECT_EQ(Last(), 10);
}

} // namespace
} // namespace qrx
