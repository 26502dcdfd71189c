/*
 * Checks the values a document gives its two parameter sets and how it copies one to the other.
 * ResetData fills them according to the technique in the present set, which must therefore be
 * chosen first. CommitSetupToData copies the present set and the raw arrays to the displayed ones,
 * and RestoreSetupFromData goes the other way; both exchange the reference electrode and the
 * rotate-during-run flag with g_appSettings. Because those settings are shared, tests that depend
 * on them set them beforehand. The remaining tests cover the scan rate limits, plot modes, data
 * length, colors and fonts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "document/lb_doc.h"
#include "test_support.h"

namespace qrx {
namespace {

using ParamSets = test::DocumentTest;

// One expected value after ResetData. The getter returns a double whatever the field's type, so
// integers, floats and program settings fit in one table.
struct ResetCase {
    int technique;
    int lineFrequency;
    const char* what;
    double (*get)(const CLbDoc&);
    double want;
};

// P and D work only inside CASE, because they rely on its lambda parameter being called d.
#define P(field) d.m_presentParams.field
#define D(field) d.m_displayedParams.field
// The lambda captures nothing, so it converts to the plain function pointer in ResetCase. #expr
// keeps the expression as written, for example P(m_fScanRate), and that text names the field when
// a case fails. Some expressions read only g_appSettings, hence the maybe_unused.
#define CASE(tech, freq, expr, want)                                                                                   \
    {                                                                                                                  \
        tech, freq, #expr, []([[maybe_unused]] const CLbDoc& d) -> double { return double(expr); }, want               \
    }

// The f on fractions matters: a stored float widened to double equals 0.01f but not 0.01. Some
// times follow the mains: a pulse width of 0.05 s is three periods at 60 Hz and 0.06 s is three at
// 50 Hz, while sample widths of 0.0167 and 0.02 s are one period. For 39 and 41 the two sets are
// meant to differ in m_fTolerance. 99 and -1 stand for numbers with no technique.
const ResetCase kResetCases[] = {
    CASE(0, 60, P(m_nPeakShape), 1),
    CASE(0, 60, P(m_fSegments2), 2),
    CASE(0, 60, D(m_fSegments), 2),
    CASE(0, 60, d.m_nPeakDisplayOption, 1),
    CASE(0, 60, d.m_nModifyOption, 1),
    CASE(1, 60, d.m_nPlotKind, 1),
    CASE(1, 60, P(m_nPeakShape), 1),
    CASE(2, 60, P(m_nPeakShape), 1),
    CASE(3, 60, P(m_fScanRate), 0.01f),
    CASE(4, 60, P(m_fSegments), 2),
    CASE(5, 60, P(m_fSampleInterval), 0.00025f),
    CASE(5, 60, D(m_fSweepSampleInterval), 0.00025f),
    CASE(6, 60, P(m_fPulseWidth), 0.05f),
    CASE(6, 50, P(m_fPulseWidth), 0.06f),
    CASE(6, 60, P(m_fAmplitude), 0.05f),
    CASE(6, 60, P(m_fPulsePeriod), 0.5f),
    CASE(7, 60, P(m_fPulseWidth), 0.05f),
    CASE(7, 50, P(m_fPulseWidth), 0.06f),
    CASE(7, 60, P(m_nPeakShape), 2),
    CASE(8, 60, P(m_fFrequency), 15),
    CASE(9, 60, P(m_fPulsePeriod), 1),
    CASE(10, 60, P(m_nIBias), 1),
    CASE(11, 60, P(m_fSampleInterval), 0.1f),
    CASE(11, 60, P(m_fQuietTime), 0),
    CASE(12, 60, P(m_bAutoSensitivity), 1),
    CASE(12, 60, P(m_fRunTime), 40000),
    CASE(12, 60, d.m_bStabCapOn, 1),
    CASE(13, 60, P(m_fRdeRate), 3000),
    CASE(13, 60, P(m_fAmplitude), 100),
    CASE(14, 60, P(m_nIBias), 2),
    CASE(14, 60, P(m_fHighFreq), 100000),
    CASE(14, 60, P(m_fImpValue), 10),
    CASE(15, 60, P(m_fLowE), -1),
    CASE(15, 60, P(m_fStepT[1]), 10),
    CASE(15, 60, P(m_fStepT[4]), 0.1f),
    CASE(15, 60, P(m_bSecondChannel), 0),
    CASE(15, 60, d.m_bStabCapOn, 1),
    CASE(16, 60, P(m_bStripping), 1),
    CASE(16, 60, P(m_bDepositionE), 1),
    CASE(16, 60, P(m_fSampleInterval), 0.01f),
    CASE(17, 60, P(m_fCycles[5]), 1),
    CASE(17, 60, P(m_fRunTime), 1500),
    CASE(18, 60, P(m_fSegments), 400),
    CASE(20, 60, P(m_fSegments2), 400),
    CASE(19, 60, P(m_fIncrE), 0),
    CASE(19, 60, P(m_fStepT[0]), 0.1f),
    CASE(19, 60, P(m_fAmplitude), 0.05f),
    CASE(21, 60, P(m_fScanRate), 1e-10f),
    CASE(22, 60, P(m_fPulseWidth), 0.2f),
    CASE(22, 60, P(m_fPulseWidth2), 0.05f),
    CASE(22, 50, P(m_fPulseWidth2), 0.06f),
    CASE(23, 60, P(m_fXDistance), 80),
    CASE(23, 60, g_appSettings.g_nProbeOption, 1),
    CASE(24, 60, P(m_fEndCurrentRatio), 75),
    CASE(24, 60, g_appSettings.g_nProbeOption, 1),
    CASE(25, 60, P(m_fIncrDist), 0.5f),
    CASE(25, 60, P(m_fCurrent), 1e-9f),
    CASE(26, 60, P(m_fHighE), 1),
    CASE(26, 60, P(m_fQuietTime), 0),
    CASE(27, 60, P(m_fStepT[1]), 0),
    CASE(27, 60, P(m_fRunTime), 0.002f),
    CASE(28, 60, P(m_fCycles[5]), 5),
    CASE(28, 60, P(m_fIncrE), 0.05f),
    CASE(29, 60, P(m_fStepT[0]), 0.2f),
    CASE(29, 60, P(m_fStepT[1]), 0),
    CASE(29, 60, g_appSettings.g_bSmoothAfterRun, 0),
    CASE(30, 60, P(m_bQcm), 1),
    CASE(31, 60, P(m_fSegments), 100),
    CASE(31, 60, P(m_fStepT[3]), 0.2f),
    CASE(32, 60, P(m_fStepT[0]), 10),
    CASE(32, 60, P(m_fStepT[2]), 0),
    CASE(33, 60, P(m_fSegments2), 400),
    CASE(33, 60, g_appSettings.g_bSmoothAfterRun, 0),
    CASE(34, 60, g_appSettings.g_nProbeOption, 0),
    CASE(35, 60, P(m_fSampleWidth), 0.0167f),
    CASE(35, 50, P(m_fSampleWidth), 0.02f),
    CASE(35, 60, P(m_fIncrTime), 0.0333333f),
    CASE(35, 50, P(m_fIncrTime), 0.04f),
    CASE(35, 60, g_appSettings.g_nProbeOption, -1),
    CASE(35, 60, g_appSettings.g_bSmoothAfterRun, 1),
    CASE(36, 60, P(m_fCurrent), 0.02f),
    CASE(36, 60, P(m_fStepT[2]), 0.5f),
    CASE(37, 60, P(m_nSensIndex2), 2),
    CASE(37, 60, D(m_nSensIndex2), 2),
    CASE(38, 60, d.m_nSamplingOption, 1),
    CASE(38, 60, d.m_bDummyCell, 1),
    CASE(38, 60, P(m_fFrequency), 976562.5f),
    CASE(38, 60, P(m_nPointsPerSegment), 4096),
    CASE(39, 60, P(m_fSampleWidth), 0.001f),
    CASE(39, 60, P(m_fTolerance), 0),
    CASE(39, 60, D(m_fTolerance), 1),
    CASE(40, 60, P(m_fFrequency), 5000),
    CASE(41, 60, P(m_fTolerance), 32768),
    CASE(41, 60, D(m_fTolerance), 1),
    CASE(42, 60, P(m_nSensIndex), 8),
    CASE(42, 60, P(m_fSensitivity), 1e-9f),
    CASE(42, 60, P(m_nScanDirection), 1),
    CASE(43, 60, P(m_fInitPN), 1),
    CASE(43, 60, P(m_fSampleInterval), 0.2f),
    CASE(44, 60, P(m_fRunTime), 51.2f),
    CASE(44, 60, P(m_fSampleInterval), 0.000390625f),
    CASE(99, 60, P(m_fFrequency), 100),
    CASE(-1, 50, P(m_fSampleWidth), 0.02f),
};

TEST_F(ParamSets, ResetDataPerTechnique)
{
    for (const ResetCase& c : kResetCases) {
        SCOPED_TRACE(testing::Message() << "technique " << c.technique << " at " << c.lineFrequency
                                        << " Hz: " << c.what);
        // ResetData also changes program settings, so each case starts from new ones; otherwise
        // its result would depend on the cases before it.
        g_appSettings = CAppSettings();
        g_appSettings.g_nLineFrequency = c.lineFrequency;
        // Starting values chosen so that a change can be seen. Technique 23 must turn the probe
        // option to 1 and 34 to 0, and 29 must switch smoothing off, while 35 must leave both at
        // -1 and 1.
        g_appSettings.g_nProbeOption = -1;
        g_appSettings.g_bSmoothAfterRun = 1;
        CLbDoc d;
        d.m_presentParams.m_nTechnique = c.technique;
        d.ResetData();
        // An exact comparison: the values are assigned constants, not computed results, so no
        // tolerance is needed.
        EXPECT_EQ(c.get(d), c.want);
    }
}

TEST_F(ParamSets, ResetDataCommonValuesKeepsAndDocumentValues)
{
    // 45 and -3 have no case of their own in the table above, so they must end up with the same
    // common values as 35.
    for (int technique : {35, 45, -3}) {
        SCOPED_TRACE(technique);
        CLbDoc d;
        ParamSet& p = d.m_presentParams;
        p.m_nTechnique = technique;
        // The fields are given unusual values first, so that a field that is kept can be told from
        // one that is set anew.
        p.m_bPolarographic = 1;
        p.m_nRunYear = 2024;
        p.m_fLowFreq = 0.5f;
        p.m_nPointCount = 900;
        p.m_bSecondChannel = 1;
        d.m_displayedParams.m_nTechnique = 4;
        d.m_displayedParams.m_fSegments2 = 9;
        // Marks several places in each array, because the reset is selective: OCP option 6
        // survives while 0 and 7 are cleared, and band sensitivity 5 is cleared while 0 and 10
        // survive.
        d.m_bOcpOption[0] = d.m_bOcpOption[6] = d.m_bOcpOption[7] = 1;
        d.m_nImpBandSens[0] = d.m_nImpBandSens[5] = d.m_nImpBandSens[10] = 3;
        d.m_bStabCapOn = 1;
        d.ResetData();
        // kept
        EXPECT_EQ(p.m_bPolarographic, 1);
        EXPECT_EQ(p.m_nRunYear, 2024);
        EXPECT_EQ(p.m_fLowFreq, 0.5f);
        EXPECT_EQ(p.m_bSecondChannel, 1);
        // new
        EXPECT_EQ(p.m_nPointCount, 0);
        EXPECT_EQ(p.m_nSensIndex, 5);
        EXPECT_EQ(p.m_fScanRate, 0.1f);
        EXPECT_EQ(p.m_nReservedD[2], 7);
        // Index 5 gets a value and index 6 gets 0, in contrast to the impedance technique, which
        // fills all eleven bands.
        EXPECT_EQ(p.m_nImpPointsPerDecade[5], 1);
        EXPECT_EQ(p.m_nImpPointsPerDecade[6], 0);
        EXPECT_EQ(p.m_bElectrodeOn[0], 1);
        EXPECT_EQ(p.m_bElectrodeOn[1], 0);
        EXPECT_EQ(p.m_fStepT[1], 0.1f);
        EXPECT_EQ(p.m_fSegScanRate[5], 0.1f);
        // the displayed set: counts follow, its own technique and segment count stay
        EXPECT_EQ(d.m_displayedParams.m_nPointCount, 0);
        EXPECT_EQ(d.m_displayedParams.m_nTechnique, 4);
        EXPECT_EQ(d.m_displayedParams.m_fSegments2, 9);
        EXPECT_EQ(d.m_displayedParams.m_fWithdrawDist, 50);
        // document values
        EXPECT_EQ(d.m_bOcpOption[0], 0);
        EXPECT_EQ(d.m_bOcpOption[6], 1);
        EXPECT_EQ(d.m_bOcpOption[7], 0);
        EXPECT_EQ(d.m_nImpBandSens[0], 3);
        EXPECT_EQ(d.m_nImpBandSens[5], 0);
        EXPECT_EQ(d.m_nImpBandSens[10], 3);
        EXPECT_EQ(d.m_bStabCapOn, 0);
        EXPECT_EQ(d.m_fPacRg, 5.0f);
        EXPECT_EQ(d.m_nPlotOption[0], 2);
        EXPECT_EQ(d.m_nPlotOption[1], 0);
        EXPECT_EQ(d.m_nPlotOption[2], 1);
        EXPECT_EQ(d.m_strTitleText, "Empty");
    }
}

TEST_F(ParamSets, ResetDataForImpedanceFillsEveryBand)
{
    CLbDoc d;
    d.m_presentParams.m_nTechnique = 14;
    d.ResetData();
    // Indexes 0 to 10, one for each band; the points per decade must reach the displayed set as
    // well.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(d.m_presentParams.m_fCycles[i], 1.0f) << i;
        EXPECT_EQ(d.m_presentParams.m_nImpPointsPerDecade[i], 12) << i;
        EXPECT_EQ(d.m_displayedParams.m_nImpPointsPerDecade[i], 12) << i;
    }
}

TEST_F(ParamSets, ResetDataForPolarographicScv)
{
    CLbDoc d;
    d.m_presentParams.m_nTechnique = 2;
    // The flag has to be set before ResetData, which keeps it and reads it: technique 2 gets peak
    // shape 1 without it, as in the table, and 2 with it.
    d.m_presentParams.m_bPolarographic = 1;
    d.ResetData();
    EXPECT_EQ(d.m_presentParams.m_nPeakShape, 2);
    EXPECT_EQ(d.m_displayedParams.m_nPeakShape, 2);
}

// Fills every number of a set with a distinct value, so a field that a copy forgets shows.
void FillDistinct(ParamSet& p, int32_t seed)
{
    // The numbers lie in front of the first string, so the distance to m_strTechAbbrev is the size
    // of the part that may be overwritten byte by byte. Going further would destroy the string
    // objects. A number declared after that string would not be filled.
    const size_t numeric = size_t(reinterpret_cast<char*>(&p.m_strTechAbbrev) - reinterpret_cast<char*>(&p));
    char* base = reinterpret_cast<char*>(&p);
    for (size_t off = 0, i = 0; off + 4 <= numeric; off += 4, ++i) {
        // The same small integer pattern is written over float fields too. There it reads as a
        // tiny positive number, far from the patterns of NaN, so comparing two sets still works.
        const int32_t v = seed + int32_t(i);
        std::memcpy(base + off, &v, 4);
    }
    // Strings own memory and must be assigned properly, so they are listed by name; a new string
    // field has to be added here to be covered.
    std::string* texts[] = {&p.m_strTechAbbrev,   &p.m_strTechName,    &p.m_strHeader, &p.m_strNote,
                            &p.m_strTitleX,       &p.m_strUnitX,       &p.m_strTitleY, &p.m_strUnitY,
                            &p.m_strRefElectrode, &p.m_strSerialNumber};
    int n = 0;
    for (std::string* t : texts) *t = "text " + std::to_string(seed + n++);
}

TEST_F(ParamSets, CommitCopiesEverythingButThePresentOnlyFields)
{
    CLbDoc d;
    ASSERT_TRUE(d.AllocateDataArrays(64));
    // The seeds lie 4000 apart, so the same number field differs between the two sets and a field
    // that was not copied shows.
    FillDistinct(d.m_presentParams, 1000);
    FillDistinct(d.m_displayedParams, 5000);
    // Taken before the commit, because the fields that must not be copied are compared with their
    // old displayed values.
    const ParamSet before = d.m_displayedParams;
    // These two settings differ from what FillDistinct put in the present set, so the result shows
    // which source the commit used.
    g_appSettings.g_bRotateDuringRun = 1;
    g_appSettings.g_strRefElectrode = "SCE";
    for (int i = 0; i < 64; ++i) {
        d.m_pXRaw[i] = float(i);
        d.m_pYRaw[i] = float(-i);
        d.m_pY2Raw[i] = 7.0f;
    }
    d.CommitSetupToData();

    // Starts from the whole present set and puts back only the exceptions: six fields keep their
    // displayed values and two come from the program settings. A field added to ParamSet later is
    // therefore expected to be copied unless it is listed here.
    ParamSet expected = d.m_presentParams;
    expected.m_nCorrosionOpt = before.m_nCorrosionOpt;
    expected.m_nPeakThresholdIndex = before.m_nPeakThresholdIndex;
    expected.m_bSequential = before.m_bSequential;
    expected.m_nRomVersion = before.m_nRomVersion;
    expected.m_nProgramVersion = before.m_nProgramVersion;
    expected.m_fIrCompTestR = before.m_fIrCompTestR;
    expected.m_bRotateDuringRun = 1;
    expected.m_strRefElectrode = "SCE";
    EXPECT_EQ(d.m_displayedParams, expected);
    // The last of the 64 elements, so a copy that stops early would fail.
    EXPECT_EQ(d.m_pXDisp[63], 63.0f);
    EXPECT_EQ(d.m_pYDisp[5], -5.0f);
    EXPECT_EQ(d.m_pY2Disp[5], 0.0f); // the second curve is not copied
}

TEST_F(ParamSets, CommitThenRestoreReturnsTheSameSet)
{
    CLbDoc d;
    ASSERT_TRUE(d.AllocateDataArrays(16));
    FillDistinct(d.m_presentParams, 1);
    FillDistinct(d.m_displayedParams, 9000);
    g_appSettings.g_bRotateDuringRun = 1;
    g_appSettings.g_strRefElectrode = "Ag/AgCl";
    d.m_pXRaw[3] = 3.5f;
    // The snapshot holds the filled reference electrode text, not "Ag/AgCl". The restore must
    // therefore return that setting to g_appSettings and leave the present set's own text alone.
    const ParamSet present = d.m_presentParams;
    d.CommitSetupToData();
    // Wiped after the commit, so the 3.5 found at the end can only have come back from the
    // displayed array.
    d.m_pXRaw[3] = 0.0f;
    d.RestoreSetupFromData();
    EXPECT_EQ(d.m_presentParams, present);
    EXPECT_EQ(d.m_pXRaw[3], 3.5f);
    EXPECT_EQ(g_appSettings.g_bRotateDuringRun, 1);
    EXPECT_EQ(g_appSettings.g_strRefElectrode, "Ag/AgCl");
}

TEST_F(ParamSets, RestoreCarriesTheDataSetsProgramWideValues)
{
    CLbDoc d;
    FillDistinct(d.m_presentParams, 1);
    FillDistinct(d.m_displayedParams, 300);
    // Here the values start in the displayed set, unlike in the round trip above, so the restore
    // has to carry them into g_appSettings itself.
    d.m_displayedParams.m_bRotateDuringRun = 1;
    d.m_displayedParams.m_strRefElectrode = "Hg/HgO";
    const int32_t romVersion = d.m_presentParams.m_nRomVersion;
    d.RestoreSetupFromData(); // no data arrays: the copy of the arrays is skipped
    EXPECT_EQ(g_appSettings.g_bRotateDuringRun, 1);
    EXPECT_EQ(g_appSettings.g_strRefElectrode, "Hg/HgO");
    // The ROM version is one of the six fields a commit leaves out, and a restore must leave it
    // alone as well.
    EXPECT_EQ(d.m_presentParams.m_nRomVersion, romVersion);
    EXPECT_EQ(d.m_presentParams.m_fInitE, d.m_displayedParams.m_fInitE);
}

TEST_F(ParamSets, ClampScanRate)
{
    struct Case {
        int technique;
        float rate;
        float want;
    };
    // Techniques 0 and 1 are held between 1e-6 and 1e4, so 0 and -5 rise to 1e-6 and 15000 falls
    // to 10000, while a rate exactly on a limit stays. Techniques 8 and 21 keep values beyond
    // those limits.
    const Case cases[] = {{0, 0.0f, 1e-6f},    {0, -5.0f, 1e-6f},       {0, 1e-6f, 1e-6f},
                          {0, 0.5f, 0.5f},     {0, 1e4f, 1e4f},         {1, 15000.0f, 10000.0f},
                          {1, 20000.0f, 1e4f}, {8, 50000.0f, 50000.0f}, {21, 1e-10f, 1e-10f}};
    for (const Case& c : cases) {
        CLbDoc d;
        d.m_presentParams.m_nTechnique = c.technique;
        d.m_presentParams.m_fScanRate = c.rate;
        d.ClampScanRate();
        EXPECT_EQ(d.m_presentParams.m_fScanRate, c.want) << c.technique << " " << c.rate;
    }
}

TEST_F(ParamSets, ResetPlotModesKeepsZoomInMode)
{
    CLbDoc d;
    // Raises all the flags first, so that each one must really be cleared. m_bZoomMode, the mode
    // itself, must survive, while m_bZoomed must not.
    d.m_bZoomMode = d.m_bZoomed = d.m_bBaselineMode = d.m_bPointModifyMode = 1;
    d.m_bManualResultsMode = d.m_bResultsShown = d.m_bXyPlot = d.m_bSemilogPlot = 1;
    d.m_bCalibrationPlot = d.m_bStdAdditionPlot = d.m_bTimeDepPlot = d.m_bPeakParamPlot = 1;
    d.m_bSpecialPlot = d.m_bCorrosionShown = 1;
    // This flag goes the opposite way: it starts at 0 and the reset must set it to 1.
    d.m_bPresentDataPlot = 0;
    d.m_nPlotMode = 2;
    d.ResetPlotModes();
    EXPECT_EQ(d.m_bZoomMode, 1);
    EXPECT_EQ(d.m_bPresentDataPlot, 1);
    EXPECT_EQ(d.m_nPlotMode, 0);
    for (int32_t flag : {d.m_bZoomed, d.m_bBaselineMode, d.m_bPointModifyMode, d.m_bManualResultsMode,
                         d.m_bResultsShown, d.m_bXyPlot, d.m_bCalibrationPlot, d.m_bStdAdditionPlot, d.m_bTimeDepPlot,
                         d.m_bPeakParamPlot, d.m_bSemilogPlot, d.m_bSpecialPlot, d.m_bCorrosionShown})
        EXPECT_EQ(flag, 0);
}

TEST(DataLength, FollowsTheSettingOnlyWithinItsRange)
{
    // Each step of the index doubles the length from 262144, so index 3 gives 8 times and index 6
    // gives 64 times as much. Outside 0 to 6 the second argument, 256000, comes back.
    const std::pair<int32_t, int32_t> cases[] = {{0, 262144}, {3, 2097152}, {6, 16777216}, {7, 256000}, {-1, 256000}};
    for (auto [index, length] : cases) EXPECT_EQ(DataLengthForIndex(index, 256000), length) << index;
}

TEST_F(ParamSets, DefaultColorsAndFontsRestoreTheTables)
{
    CLbDoc d;
    // Changes a few colors, sizes and fonts at different array positions; the comparison with a
    // new CAppSettings then checks that the two calls restore every setting.
    g_appSettings.g_clrGrid = 0;
    g_appSettings.g_nCurveSize[4] = 3;
    g_appSettings.g_fontGraph[6].SetFaceName("Other");
    g_appSettings.g_nFontSize[0] = 40;
    // The curve interval belongs to the document, so the comparison of the settings would miss it
    // and it is checked separately.
    d.m_nCurveInterval[2] = 9;
    d.SetDefaultColors();
    d.SetDefaultFonts();
    EXPECT_EQ(g_appSettings, CAppSettings());
    EXPECT_EQ(d.m_nCurveInterval[2], 1);
    const LogFontRecord& f = g_appSettings.g_fontGraph[1];
    // In a LOGFONT a negative height means the character height rather than the cell height, and
    // weight 700 is bold. Pitch and family 0x12 combine the roman family, 0x10, with variable
    // pitch, 2.
    EXPECT_EQ(f.lfHeight, -21);
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(f.lfPitchAndFamily, 0x12);
    EXPECT_EQ(f.lfOutPrecision, 3);
    EXPECT_EQ(f.lfClipPrecision, 2);
    EXPECT_EQ(f.lfQuality, 1);
    EXPECT_EQ(f.FaceName(), "Times New Roman");
}

} // namespace
} // namespace qrx
