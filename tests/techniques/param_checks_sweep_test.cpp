#include <gtest/gtest.h>

#include "check_case.h"

namespace qrx {
namespace {

using test::CheckCase;

TEST(CheckParameters, RoundingOfPotentialsAndQuietTime)
{
    const float quiet[][2] = {{1.995f, 2.0f}, {1.95f, 1.9f}, {0.25f, 0.2f}};
    for (const auto& q : quiet) {
        CParamSmD p;
        p.m_nTechnique = TECH_IT;
        p.m_fInitE = 0.12345f;
        p.m_fFinalE = -0.1236f;
        p.m_fQuietTime = q[0];
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(p.m_fInitE, 0.123f);
        EXPECT_FLOAT_EQ(p.m_fFinalE, -0.124f);
        EXPECT_FLOAT_EQ(p.m_fQuietTime, q[1]);
    }
}

TEST(CheckParameters, GeneralRuleForEveryOtherId)
{
    // Linear sweep, an unknown id and TECH_NONE alike.
    for (int id : {TECH_LSV, TECH_DPV, 99, TECH_NONE}) {
        SCOPED_TRACE(id);
        CParamSmD p;
        p.m_nTechnique = id;
        p.m_fInitE = 0.5f;
        p.m_fFinalE = -0.2f;
        p.m_fInitPolarity = 1;
        p.m_fSampleInterval = 0.001f;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(p.m_fHighE, 0.5f);
        EXPECT_FLOAT_EQ(p.m_fLowE, -0.2f);
        EXPECT_EQ(p.m_fInitPolarity, 0.0f);

        p.m_fInitE = -0.2f;
        p.m_fFinalE = 0.5f;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(p.m_fHighE, 0.5f);
        EXPECT_FLOAT_EQ(p.m_fLowE, -0.2f);
        EXPECT_EQ(p.m_fInitPolarity, 1.0f);
    }
}

void Cv(CParamSmD& p, float init, float high, float low, float polarity)
{
    p.m_nTechnique = TECH_CV;
    p.m_fInitE = init;
    p.m_fHighE = high;
    p.m_fLowE = low;
    p.m_fInitPolarity = polarity;
    p.m_fSampleInterval = 0.001f;
}

TEST(CheckParameters, CyclicVoltammetryWindowAndDirection)
{
    test::RunCheckCases({
        {"collapsed window above init opens down to init",
         [](CParamSmD& p) { Cv(p, 0.0f, 0.5f, 0.5f, 0); },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fHighE, 0.5f);
             EXPECT_FLOAT_EQ(p.m_fLowE, 0.0f);
             EXPECT_EQ(p.m_fInitPolarity, 1.0f);
         },
         {}},
        {"collapsed window below init opens up to init",
         [](CParamSmD& p) { Cv(p, 0.8f, 0.5f, 0.5f, 1); },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fHighE, 0.8f);
             EXPECT_FLOAT_EQ(p.m_fLowE, 0.5f);
             EXPECT_EQ(p.m_fInitPolarity, 0.0f);
         },
         {}},
        {"low above high are exchanged before the direction",
         [](CParamSmD& p) { Cv(p, 0.6f, -0.2f, 0.6f, 1); },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fHighE, 0.6f);
             EXPECT_FLOAT_EQ(p.m_fLowE, -0.2f);
             EXPECT_EQ(p.m_fInitPolarity, 0.0f); // starts at the high vertex
         },
         {}},
        {"start inside keeps the user's direction",
         [](CParamSmD& p) { Cv(p, 0.1f, 0.5f, -0.5f, 1); },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_fInitPolarity, 1.0f); },
         {}},
        {"final E on the vertex where 2 segments end drops a segment",
         [](CParamSmD& p) {
             Cv(p, 0.5f, 0.5f, -0.5f, 0);
             p.m_bEnableFinalE = 1;
             p.m_fSegments = p.m_fCycles = 2;
             p.m_fFinalE = -0.5f;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_fCycles, 1.0f);
             EXPECT_EQ(p.m_fSegments, 1.0f);
             EXPECT_EQ(p.m_bEnableFinalE, 0);
         },
         {}},
        {"final E away from the vertex keeps the final segment",
         [](CParamSmD& p) {
             Cv(p, 0.5f, 0.5f, -0.5f, 0);
             p.m_bEnableFinalE = 1;
             p.m_fSegments = p.m_fCycles = 2;
             p.m_fFinalE = 0.0f;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_fCycles, 2.0f);
             EXPECT_EQ(p.m_bEnableFinalE, 1);
         },
         {}},
        {"odd count: final E limited to the window, then near the far vertex drops",
         [](CParamSmD& p) {
             Cv(p, 0.5f, 0.5f, -0.5f, 0);
             p.m_bEnableFinalE = 1;
             p.m_fSegments = p.m_fCycles = 3;
             p.m_fFinalE = 0.9f;
         },
         [](const CParamSmD& p) {
             EXPECT_FLOAT_EQ(p.m_fFinalE, 0.5f);
             EXPECT_EQ(p.m_fCycles, 2.0f);
             EXPECT_EQ(p.m_bEnableFinalE, 0);
         },
         {}},
        {"one segment switches the final segment off",
         [](CParamSmD& p) {
             Cv(p, 0.0f, 0.5f, -0.5f, 0);
             p.m_bEnableFinalE = 1;
             p.m_fSegments = p.m_fCycles = 1;
             p.m_fFinalE = 0.9f;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_bEnableFinalE, 0);
             EXPECT_FLOAT_EQ(p.m_fFinalE, 0.9f);
         },
         {}},
    });
}

void Sweep(CParamSmD& p, int technique, float interval, float scanRate)
{
    p.m_nTechnique = technique;
    p.m_fInitE = -0.5f;
    p.m_fFinalE = 0.5f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fSampleInterval = interval;
    p.m_fScanRate = scanRate;
}

auto IntervalIs(float v)
{
    return [v](const CParamSmD& p) { EXPECT_FLOAT_EQ(p.m_fSampleInterval, v); };
}

TEST(CheckParameters, SweepSampleInterval)
{
    test::RunCheckCases({
        {"slow scan: 0.0003 V up to 0.0005 V",
         [](CParamSmD& p) { Sweep(p, TECH_LSV, 0.0003f, 0.001f); },
         IntervalIs(0.0005f),
         {}},
        {"slow scan: 0.00000301 V up to 5e-6 V",
         [](CParamSmD& p) { Sweep(p, TECH_CV, 3.01e-6f, 0.0005f); },
         IntervalIs(5e-6f),
         {}},
        {"slow scan: below 5.001e-7 V unchanged",
         [](CParamSmD& p) { Sweep(p, TECH_CV, 4e-7f, 0.0005f); },
         IntervalIs(4e-7f),
         {}},
        {"0.0012 V becomes 0.001 V", [](CParamSmD& p) { Sweep(p, TECH_LSV, 0.0012f, 0.1f); }, IntervalIs(0.001f), {}},
        {"0.0015 V becomes 0.001 V", [](CParamSmD& p) { Sweep(p, TECH_LSV, 0.0015f, 0.1f); }, IntervalIs(0.001f), {}},
        {"0.0016 V becomes 0.002 V", [](CParamSmD& p) { Sweep(p, TECH_CV, 0.0016f, 0.1f); }, IntervalIs(0.002f), {}},
        {"0.1 V/s with a sub-millivolt interval: warning 21",
         [](CParamSmD& p) { Sweep(p, TECH_CV, 0.0002f, 0.1f); },
         IntervalIs(0.001f),
         {21}},
        {"automatic sensitivity: warning 24 and no warning 21",
         [](CParamSmD& p) {
             Sweep(p, TECH_CV, 0.0002f, 0.1f);
             p.m_bAutoSens = 1;
         },
         IntervalIs(0.001f),
         {24}},
        {"7 V window at 0.0005 V: warning 22",
         [](CParamSmD& p) {
             Sweep(p, TECH_LSV, 0.0005f, 0.001f);
             p.m_fInitE = -3.5f;
             p.m_fFinalE = 3.5f;
         },
         IntervalIs(0.001f),
         {22}},
        {"7 V window at 0.0001 V: warning 23",
         [](CParamSmD& p) {
             Sweep(p, TECH_LSV, 0.0001f, 0.001f);
             p.m_fInitE = -3.5f;
             p.m_fFinalE = 3.5f;
         },
         IntervalIs(0.0002f),
         {23}},
        {"swapped electrodes: 1 mV without a warning",
         [](CParamSmD& p) {
             Sweep(p, TECH_CV, 0.0002f, 0.0005f);
             p.m_bSwapElectrodes = 1;
         },
         IntervalIs(0.001f),
         {}},
    });
}

TEST(CheckParameters, SweepElectrodeSwap)
{
    test::RunCheckCases({
        {"10 V/s on one channel: warning 18, swap cleared",
         [](CParamSmD& p) {
             Sweep(p, TECH_CV, 0.001f, 10.0f);
             p.m_bSwapElectrodes = 1;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_bSwapElectrodes, 0); },
         {18}},
        {"auxiliary recording clears swap and electrode 2 silently",
         [](CParamSmD& p) {
             Sweep(p, TECH_LSV, 0.001f, 10.0f);
             p.m_bSwapElectrodes = 1;
             p.m_bAuxRecording = 1;
             p.m_bE2On = p.m_bE2Scan = p.m_bE2DiffScan = 1;
         },
         [](const CParamSmD& p) {
             EXPECT_EQ(p.m_bSwapElectrodes, 0);
             EXPECT_EQ(p.m_bE2On + p.m_bE2Scan + p.m_bE2DiffScan, 0);
         },
         {}},
        {"6 V/s keeps the swap",
         [](CParamSmD& p) {
             Sweep(p, TECH_CV, 0.001f, 6.0f);
             p.m_bSwapElectrodes = 1;
         },
         [](const CParamSmD& p) { EXPECT_EQ(p.m_bSwapElectrodes, 1); },
         {}},
    });
}

} // namespace
} // namespace qrx
