#include <gtest/gtest.h>

#include "check_case.h"

namespace qrx {
namespace {

using test::CheckCase;

void Imp(CParamSmD& p, int mode, float low, float high)
{
    p.m_nTechnique = TECH_IMP;
    p.m_nImpMode = mode;
    p.m_fLowFreq = low;
    p.m_fHighFreq = high;
}

auto Freqs(float low, float high)
{
    return [low, high](const CParamSmD& p) {
        EXPECT_FLOAT_EQ(p.m_fLowFreq, low);
        EXPECT_FLOAT_EQ(p.m_fHighFreq, high);
    };
}

TEST(CheckParameters, ImpedanceFrequencies)
{
    test::RunCheckCases({
        {"exchanged", [](CParamSmD& p) { Imp(p, 1, 2000, 1); }, Freqs(1, 2000), {}},
        {"equal: low a decade below", [](CParamSmD& p) { Imp(p, 1, 100, 100); }, Freqs(10, 100), {}},
        {"galvanostatic above 10 kHz", [](CParamSmD& p) { Imp(p, 2, 1, 100000); }, Freqs(1, 10000), {15}},
        {"galvanostatic low limited too", [](CParamSmD& p) { Imp(p, 2, 5000, 100000); }, Freqs(1000, 10000), {15}},
        {"FT above 100 kHz", [](CParamSmD& p) { Imp(p, 0, 50000, 1000000); }, Freqs(10000, 100000), {17}},
        {"single frequency has no upper limit", [](CParamSmD& p) { Imp(p, 1, 1, 1000000); }, Freqs(1, 1000000), {}},
    });
}

TEST(CheckParameters, ImpedanceTimeInterval)
{
    {
        test::RecordingHost host;
        CParamSmD p;
        p.m_nTechnique = TECH_IMPT;
        p.m_fFrequency = 1.0f;
        p.m_fAvrgCycles[5] = 3.0f;
        p.m_fSampleInterval = 2.0f;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_EQ(p.m_fSampleInterval, 4.0f);
        ASSERT_EQ(host.Boxes().size(), 1u);
        EXPECT_EQ(host.Boxes()[0], (test::ShownBox{false, platform::ApplicationTitle(),
                                                   "Sample interval is adjusted to 4 sec.", platform::MbIcon::None}));
        EXPECT_EQ(host.beeps, 0);
    }
    {
        test::RecordingHost host;
        CParamSmD p;
        p.m_nTechnique = TECH_IMPT;
        p.m_fFrequency = 5000.0f;
        p.m_fSampleInterval = 1.0f;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_EQ(p.m_fSampleInterval, 2.0f);
        ASSERT_EQ(host.Boxes().size(), 1u);
        EXPECT_EQ(host.Boxes()[0],
                  (test::ShownBox{false, "Inform", "When frequency above 1000 Hz, minimum sample interval is 2 sec.",
                                  platform::MbIcon::None}));
    }
    // Low frequency with time to spare: whole seconds, no box.
    test::RunCheckCases({
        {"interval to whole seconds",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_IMPT;
             p.m_fFrequency = 5.0f;
             p.m_fAvrgCycles[5] = 1.0f;
             p.m_fSampleInterval = 7.6f;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fSampleInterval, 8.0f); },
         {}},
    });
}

TEST(CheckParameters, AcAmperometryPoints)
{
    test::RecordingHost host;
    CParamSmD p;
    p.m_nTechnique = TECH_ACTB;
    p.m_fRunTime = 1500.0f;
    p.m_fSampleInterval = 0.001f;
    p.m_fFrequency = 10.0f;
    p.CheckParameters(ParamCheckEnvironment{});
    EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.008f);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0], (test::ShownBox{false, "Inform", "Sample interval is adjusted due to long data length.",
                                               platform::MbIcon::None}));

    const std::string aliasing = "Sample frequency is less than twice of signal frequency. Aliasing will occur.";
    test::RunCheckCases({
        {"20 Hz at 0.05 s: aliasing box, nothing changes",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_ACTB;
             p.m_fSampleInterval = 0.05f;
             p.m_fFrequency = 20.0f;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fSampleInterval, 0.05f); },
         {0}},
        {"slow sampling doubles up to the data length",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_ACTB;
             p.m_fRunTime = 1000.0f;
             p.m_fSampleInterval = 0.003f;
             p.m_fFrequency = 1.0f;
         },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.006f); },
         {0}},
        {"fast sampling doubled into the fast buffer only",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_ACTB;
             p.m_fRunTime = 1.0f;
             p.m_fSampleInterval = 1e-6f;
             p.m_fFrequency = 1.0f;
         },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 4e-6f); },
         {0}},
        {"fast sampling doubled, then halved back while the points fill less than half",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_ACTB;
             p.m_fRunTime = 10000.0f;
             p.m_fSampleInterval = 1e-6f;
             p.m_fFrequency = 1.0f;
         },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.004096f); },
         {0},
         ParamCheckEnvironment{4194304, 0, 1}},
    });
}

void Secm(CParamSmD& p, float x, float y, float incr, float time)
{
    p.m_nTechnique = TECH_SECM;
    p.m_fXDistance = x;
    p.m_fYDistance = y;
    p.m_fIncrDist = incr;
    p.m_fIncrTime = time;
}

TEST(CheckParameters, ProbeImagingGridAndMotor)
{
    test::RunCheckCases({
        {"1024 x 768 um at 1 um: 2 um, no warning",
         [](CParamSmD& p) { Secm(p, 1024, -768, 1, 0.1f); },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fIncrDist, 2.0f); },
         {}},
        {"Y distance 0: warning 3",
         [](CParamSmD& p) { Secm(p, 1024, 0, 1, 0.1f); },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fIncrDist, 2.0f); },
         {3}},
        {"patterned conditioning, both too coarse",
         [](CParamSmD& p) {
             Secm(p, 1, 1, 1, 0.1f);
             p.m_nTechnique = TECH_SPC;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fIncrDist, 1.0f); },
         {2, 3}},
        {"10 um every 2 ms becomes every 8 ms with one warning",
         [](CParamSmD& p) { Secm(p, 100, 100, 10, 0.002f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fIncrTime, 0.008f); },
         {19}},
        {"timed probe pulse: no motor speed rule",
         [](CParamSmD& p) {
             Secm(p, 100, 100, 10, 0.002f);
             p.m_fPulseDuration = 0.1f;
         },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fIncrTime, 0.002f); },
         {}},
    });
}

void ScanCurve(CParamSmD& p, int mode)
{
    p.m_nTechnique = TECH_PSC;
    p.m_fXDistance = 100;
    p.m_fIncrDist = 1;
    p.m_fIncrTime = 0.1f;
    p.m_nSecmMode = mode;
}

TEST(CheckParameters, ProbeScanCurveAndChannels)
{
    test::RunCheckCases({
        {"zero distance: 1 um, warning 4",
         [](CParamSmD& p) {
             ScanCurve(p, 0);
             p.m_fXDistance = 0;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fXDistance, 1.0f); },
         {4}},
        {"potentiometry with i2: warning 10, both flags cleared",
         [](CParamSmD& p) {
             ScanCurve(p, 1);
             p.m_bI2On = 1;
             p.m_bE2On = 1;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_bI2On + p.m_bE2On, 0); },
         {10}},
        {"impedance with i2: warning 14",
         [](CParamSmD& p) {
             ScanCurve(p, 3);
             p.m_bI2On = 1;
             p.m_bE2On = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_bI2On, 0);
             EXPECT_EQ(p.m_bE2On, 1);
         },
         {14}},
        {"Z scan on Sm20 cannot regulate current: amperometry, warning 8",
         [](CParamSmD& p) {
             ScanCurve(p, 2);
             p.m_nModel = kModelNumberSm20;
             p.m_nScanDirection = 2;
             p.m_bI2On = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_nSecmMode, 0);
             EXPECT_EQ(p.m_bI2On, 1);
         },
         {8}},
        {"constant impedance on Sm20 Z scan: warning 8",
         [](CParamSmD& p) {
             ScanCurve(p, 4);
             p.m_nModel = kModelNumberSm20;
             p.m_nScanDirection = 2;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_nSecmMode, 0); },
         {8}},
        {"constant current on imaging with i2: warning 11",
         [](CParamSmD& p) {
             Secm(p, 100, 100, 1, 0.1f);
             p.m_nSecmMode = 2;
             p.m_bI2On = 1;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_bI2On, 0); },
         {11}},
    });
}

} // namespace
} // namespace qrx
