#include <gtest/gtest.h>

#include "check_case.h"

namespace qrx {
namespace {

using test::CheckCase;

TEST(CheckParameters, StaircaseIncrementAndPeriod)
{
    const float cases[][2] = {
        {0.00034f, 0.0002f}, {0.0007f, 0.0005f}, {0.0025f, 0.002f}, {0.00095f, 0.0005f},
        {0.0001f, 0.0001f},  {0.001f, 0.001f},   {0.004f, 0.004f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        CParamSmD p;
        p.m_nTechnique = TECH_SCV;
        p.m_fIncrE = c[0];
        p.m_fPulsePeriod = 0.2004f;
        p.m_fSampleWidth = 0.0167f;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(p.m_fIncrE, c[1]);
        EXPECT_FLOAT_EQ(p.m_fPulsePeriod, 0.2f);
    }
    // A sampling width that fills the period becomes half of it.
    CParamSmD p;
    p.m_nTechnique = TECH_SCV;
    p.m_fPulsePeriod = 0.05f;
    p.m_fSampleWidth = 0.04995f;
    p.CheckParameters(ParamCheckEnvironment{});
    EXPECT_FLOAT_EQ(p.m_fSampleWidth, 0.025f);
}

TEST(CheckParameters, ChronoamperometryPulseWidthLadder)
{
    const float cases[][2] = {
        {0.25f, 0.25f}, {12.34f, 12.3f}, {123.4f, 123.0f}, {0.00345f, 0.003f}, {0.0036f, 0.0035f}, {2.345f, 2.34f},
    };
    for (int technique : {TECH_CA, TECH_CC}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c[0]);
            CParamSmD p;
            p.m_nTechnique = technique;
            p.m_fPulseWidth = c[0];
            p.CheckParameters(ParamCheckEnvironment{});
            EXPECT_FLOAT_EQ(p.m_fPulseWidth, c[1]);
        }
    }
}

TEST(CheckParameters, ChronoamperometryWindow)
{
    test::RunCheckCases({
        {"collapsed window widened to take in init",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_CA;
             p.m_fInitE = 0.0f;
             p.m_fHighE = p.m_fLowE = 0.3f;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fHighE, 0.3f);
             EXPECT_FLOAT_EQ(p.m_fLowE, 0.0f);
             EXPECT_EQ(p.m_fInitPolarity, 1.0f);
         },
         {}},
        {"exchanged limits, start above the window steps negative",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_CA;
             p.m_fInitE = 0.8f;
             p.m_fHighE = -0.2f;
             p.m_fLowE = 0.4f;
             p.m_fInitPolarity = 1;
             p.m_bAuxRecording = 1;
             p.m_bE2On = p.m_bE2Scan = p.m_bSwapElectrodes = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fHighE, 0.4f);
             EXPECT_FLOAT_EQ(p.m_fLowE, -0.2f);
             EXPECT_EQ(p.m_fInitPolarity, 0.0f);
             EXPECT_EQ(p.m_bE2On + p.m_bE2Scan + p.m_bSwapElectrodes, 0);
         },
         {}},
    });
}

void Pulse(CParamSmD& p, int technique, float width, float sampleWidth, float period)
{
    p.m_nTechnique = technique;
    p.m_fPulseWidth = width;
    p.m_fSampleWidth = sampleWidth;
    p.m_fPulsePeriod = period;
}

TEST(CheckParameters, PulseTiming)
{
    test::RunCheckCases({
        {"DPV width halved to fit the period",
         [](CParamSmD& p) { Pulse(p, TECH_DPV, 0.05f, 0.0167f, 0.06f); },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fPulseWidth, 0.03f);
             EXPECT_FLOAT_EQ(p.m_fSampleWidth, 0.0167f);
             EXPECT_FLOAT_EQ(p.m_fPulsePeriod, 0.06f);
         },
         {}},
        {"NPV period raised to width + sampling + 2.5 ms",
         [](CParamSmD& p) { Pulse(p, TECH_NPV, 0.05f, 0.021f, 0.045f); },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fPulseWidth, 0.0225f);
             EXPECT_FLOAT_EQ(p.m_fSampleWidth, 0.021f);
             EXPECT_FLOAT_EQ(p.m_fPulsePeriod, 0.046f);
         },
         {}},
        {"DPV sampling width at least the width is halved",
         [](CParamSmD& p) { Pulse(p, TECH_DPV, 0.05f, 0.06f, 0.5f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleWidth, 0.025f); },
         {}},
        {"DNPV widths become a third of the period",
         [](CParamSmD& p) {
             Pulse(p, TECH_DNPV, 0.1f, 0.05f, 0.2f);
             p.m_fPulseWidth2 = 0.1f;
         },
         [](const CParamSmD& p) {
             EXPECT_NEAR(p.m_fPulseWidth, 0.2f / 3, 1e-6);
             EXPECT_NEAR(p.m_fPulseWidth2, 0.2f / 3, 1e-6);
             EXPECT_FLOAT_EQ(p.m_fSampleWidth, 0.05f);
         },
         {}},
        {"SWV rounds its timings down to 1 ms and has no pulse rule",
         [](CParamSmD& p) {
             Pulse(p, TECH_SWV, 0.0261f, 0.5f, 0.0101f);
             p.m_fIncrE = 0.00409f;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fPulseWidth, 0.026f);
             EXPECT_FLOAT_EQ(p.m_fPulsePeriod, 0.01f);
             EXPECT_FLOAT_EQ(p.m_fIncrE, 0.004f);
             EXPECT_FLOAT_EQ(p.m_fSampleWidth, 0.5f);
         },
         {}},
    });
}

TEST(CheckParameters, TimeBasedTechniques)
{
    test::RunCheckCases({
        {"i-t interval limited to a tenth of the run time",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_IT;
             p.m_fRunTime = 5.0f;
             p.m_fSampleInterval = 1.0f;
             p.m_bAuxRecording = 1;
             p.m_bE2On = p.m_bI2On = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.5f);
             EXPECT_EQ(p.m_bE2On + p.m_bI2On, 0);
         },
         {}},
        {"OCPT run time to 1 ms, limits exchanged",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_OCPT;
             p.m_fRunTime = 10.00049f;
             p.m_fSampleInterval = 0.1f;
             p.m_fHighE = -1;
             p.m_fLowE = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fRunTime, 10.0f);
             EXPECT_FLOAT_EQ(p.m_fHighE, 1.0f);
             EXPECT_FLOAT_EQ(p.m_fLowE, -1.0f);
         },
         {}},
        {"bulk electrolysis interval and pre-electrolysis time",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_BE;
             p.m_fSampleInterval = 0.0352f;
             p.m_fHoldTime = 12.6f;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.04f);
             EXPECT_FLOAT_EQ(p.m_fHoldTime, 13.0f);
         },
         {}},
        {"hydrodynamic modulation amplitude limited to the rotation rate",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_HMV;
             p.m_fRotationRate = 400;
             p.m_fAmplitude = 500;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fAmplitude, 400.0f); },
         {}},
        {"chronopotentiometry with auxiliary recording: no hold times",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_CP;
             p.m_bAuxRecording = 1;
             p.m_fHighE = -1;
             p.m_fLowE = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_fStepTime[2], 0.0f);
             EXPECT_EQ(p.m_fStepTime[3], 0.0f);
             EXPECT_EQ(p.m_fStepTime[1], 100.0f);
             EXPECT_FLOAT_EQ(p.m_fHighE, 1.0f);
         },
         {}},
        {"triple pulse direction from the third pulse potential",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_TPA;
             p.m_fIncrE = 0.0021f;
             p.m_fInitE = 0.5f;
             p.m_fFinalE = 0.2f;
             p.m_fStepE[2] = 0.1f;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fIncrE, 0.002f);
             EXPECT_EQ(p.m_fInitPolarity, 1.0f);
         },
         {}},
        {"sweep-step functions: a fast sweep drops auxiliary recording",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_SSF;
             p.m_bAuxRecording = 1;
             p.m_fSweepRate[4] = 1.5f;
             p.m_fRunTime = 0.01f;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_bAuxRecording, 0); },
         {}},
    });
}

void Steps(CParamSmD& p, float time, float cycles, float interval)
{
    p.m_nTechnique = TECH_STEP;
    p.m_fStepTime.fill(time);
    p.m_fStepTime2.fill(time);
    p.m_fCycles = cycles;
    p.m_fSampleInterval = interval;
}

TEST(CheckParameters, MultiPotentialStepPoints)
{
    ParamCheckEnvironment sparse;
    sparse.dataPointInterval = kSparseStepRecordingDataPointInterval;
    ParamCheckEnvironment fast;
    fast.fastComPort = 1;
    test::RunCheckCases({
        {"twelve 100 s steps at 0.1 ms: 262120 point limit, 6.4 ms, one warning",
         [](CParamSmD& p) { Steps(p, 100, 1, 0.0001f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.0064f); },
         {20}},
        {"fits already: no change",
         [](CParamSmD& p) { Steps(p, 1, 1, 0.01f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.01f); },
         {}},
        {"sparse recording skips the limit",
         [](CParamSmD& p) { Steps(p, 100, 1, 0.0001f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.0001f); },
         {},
         sparse},
        {"one long step over 65535 points",
         [](CParamSmD& p) {
             Steps(p, 0, 1, 0.01f);
             p.m_fStepTime[0] = 1000;
         },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.02f); },
         {20}},
        {"second electrode needs 0.2 ms before the points are counted",
         [](CParamSmD& p) {
             Steps(p, 1, 10, 0.0001f);
             p.m_bE2On = 1;
         },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.0008f); },
         {20}},
        {"1 ms on the standard port: limit 262120 points",
         [](CParamSmD& p) { Steps(p, 21.844f, 1, 0.001f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.002f); },
         {20}},
        {"1 ms on the fast port: the data length is the limit",
         [](CParamSmD& p) { Steps(p, 21.844f, 1, 0.001f); },
         [](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.001f); },
         {},
         fast},
    });
}

TEST(CheckParameters, SpecialStepFunctions)
{
    test::RunCheckCases({
        {"no active step leaves the cycles",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_SSTEP;
             p.m_fStepTime.fill(0);
             p.m_fSweepRate.fill(0);
             p.m_fCycles = 1e9f;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fCycles, 1e9f); },
         {}},
        {"short times cleared or raised, active steps limit the cycles",
         [](CParamSmD& p) {
             p.m_nTechnique = TECH_SSTEP;
             p.m_fStepTime = {0.005f, 1.0f, 1.0f, 0.005f, 1.0f, 0.1f};
             p.m_fSweepRate = {0.001f, 0.002f, 0.5f, 0.3f, 0.0f, 0.2f};
             p.m_fCycles = 1e6f;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_fStepTime[0], 0.0f);
             EXPECT_FLOAT_EQ(p.m_fSweepRate[0], 0.005f);
             EXPECT_FLOAT_EQ(p.m_fSweepRate[1], 0.005f); // raised, then kept: 1 - 0.005 >= 0.005
             EXPECT_EQ(p.m_fStepTime[3], 0.0f);
             EXPECT_EQ(p.m_fSweepRate[3], 0.0f);         // its step time is gone
             EXPECT_FLOAT_EQ(p.m_fSweepRate[5], 0.095f); // a - b below 5 ms
             EXPECT_EQ(p.m_fCycles, static_cast<float>(262144 / 2));
         },
         {}},
    });
}

} // namespace
} // namespace qrx
