// The record of series Lx, generation A: its technique table against the transcription
// beside this file, the order of its rules around the dialog, its silent checks and its
// sensitivity scale. Its command-line cases are in tests/series/record_cli/param_lx_a.cmake.
#include <gtest/gtest.h>

#include <string>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_case_checks.h"
#include "record_table_checks.h"
#include "series/params/param_lx_a.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

class LxARecord : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    ScriptedHost host_;
};

TEST(LxA, TableMatchesItsTranscription)
{
    test::ExpectTableMatchesCsv(CParamLxA::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_lx_a_table.csv");
}

// Fields in their stored order, with their defaults; the fields it leaves unset
// start at 0.
TEST(LxA, FieldsAndDefaults)
{
    test::ExpectFieldsAndDefaults<CParamLxA>(
        "m_bOpenCircuitCleaning=0 m_bOpenCircuitCleaning2=0 m_bAutoSens=0 m_bFtMode=0 m_bAuxRecording=0 "
        "m_bEnableFinalE=0 m_bOcpCenter=0 m_iImpSensIndex=0,0,0,0,0,0,0,0,0,0,0 m_iBiasCurrent=-1 m_iMeasurementMode=0 "
        "m_iBandPoints=1,1,1,1,1,1,1,1,1,1,1 m_iTechnique=0 m_iSensIndex=15 m_iCurrentSwitchingPriority=0 m_fInitE=0 "
        "m_fFinalE=0 m_fHighE=0 m_fLowE=0 m_fScanRate=0.1 m_fIncrE=0.004 m_fInitPolarity=0 m_fCycles=1 m_fSegments=1 "
        "m_fItSampleInterval=0.001 m_fSampleInterval=0.001 m_fSensitivity=2 m_fQuietTime=2 m_fPulseWidth=0.25 "
        "m_fPulseWidth2=0.25 m_fSampleWidth=0.0167 m_fRunTime=400 m_fPulsePeriod=0.2 m_fAmplitude=0.025 "
        "m_fFrequency=100 "
        "m_fEndCurrentRatio=0 m_fPreelecE=0 m_fPreelecTime=0 m_fLowFreq=1 m_fHighFreq=10000 m_fBandAverage=1,1,1,1,1 "
        "m_fBandCycles=10,5,2,1,1,1 m_fDepositE=0 m_fDepositTime=0 m_fCathodicCurrent=0 m_fAnodicCurrent=0 "
        "m_fRotationRate=0 m_iPotentialGain=0 m_iScalesDuringRun=3 m_fStepE=0,0,0,0,0,0 "
        "m_fStepTime=100,100,100,100,100,100 m_fSweepInitE=0,0,0,0,0,0 m_fSweepFinalE=0,0,0,0,0,0 "
        "m_fSweepScanRate=0,0,0,0,0,0 ");
}

TEST(LxA, EveryBindingCarriesBothWays) { test::ExpectEveryBindingCarriesBothWays<CParamLxA>(); }

TEST_F(LxARecord, EveryCaseOpensItsDialog) { test::ExpectEveryCaseOpensItsDialog<CParamLxA>(host_); }

// The sweep rules act after the numbers reach the dialog and before the flags do: the dialog
// shows the interval as it was and the flags as the rules left them; the record keeps the
// adjusted interval after Cancel.
TEST(LxA, SweepRulesActBetweenNumbersAndFlags)
{
    CParamLxA r;
    r.m_fScanRate = 0.25f;
    r.m_fSampleInterval = 0.0005f;
    r.m_bAuxRecording = 1;
    r.m_bAutoSens = 1; // 500 points per second: too fast for automatic sensitivity
    r.m_fHighE = 0.5f;
    test::BindingStandIn::answer.clear();
    test::BindingStandIn::result = platform::IDCANCEL;
    SetRecordDialogRunner(test::BindingStandIn::Run);
    EXPECT_EQ(r.EditParameters(), 0);
    SetRecordDialogRunner(nullptr);
    const MemberBag& given = test::BindingStandIn::given;
    EXPECT_EQ(given.at("m_fSampleInterval")[0], double(0.0005f));
    EXPECT_EQ(given.at("m_bAutoSens")[0], 0.0);
    EXPECT_EQ(given.at("m_bAuxRecord")[0], 1.0);
    EXPECT_EQ(r.m_fSampleInterval, 0.001f);
    EXPECT_EQ(r.m_bAutoSens, 0);
    EXPECT_EQ(r.m_bAuxRecording, 1);
}

// Cyclic voltammetry: an ordered window starts positive and a reversed one negative, so the
// dialog's direction survives only when the start and both limits are equal; then the start
// against the window; then Final E.
TEST(LxA, CyclicLimitsAndDirection)
{
    struct Case {
        const char* what;
        float init, high, low, final, polarity, segments;
        int enableFinalE;
        float high2, low2, final2, polarity2, segments2;
        int enableFinalE2;
    };
    const Case cases[] = {
        {"inside an ordered window", 0, 1, -1, 0, 0, 2, 0, 1, -1, 0, 1, 2, 0},
        {"inside a reversed window", 0, -1, 1, 0, 1, 2, 0, 1, -1, 0, 0, 2, 0},
        {"all equal keeps the dialog's", 0.2f, 0.2f, 0.2f, 0, 1, 2, 0, 0.2f, 0.2f, 0, 1, 2, 0},
        {"collapsed above the start", 0, 0.5f, 0.5f, 0, 0, 2, 0, 0.5f, 0, 0, 1, 2, 0},
        {"collapsed below the start", 0.8f, 0.5f, 0.5f, 0, 1, 2, 0, 0.8f, 0.5f, 0, 0, 2, 0},
        {"start on the low limit", -0.2f, 0.5f, -0.2f, 0.8f, 0, 2, 1, 0.5f, -0.2f, 0.5f, 1, 1, 0},
        {"start on the high limit, odd", 0.5f, 0.5f, -0.2f, 0.5f, 1, 3, 1, 0.5f, -0.2f, 0.5f, 0, 2, 0},
        {"final away from the vertex", -0.2f, 0.5f, -0.2f, 0.2f, 0, 2, 1, 0.5f, -0.2f, 0.2f, 1, 2, 1},
        {"one segment has no final", 0, 1, -1, 0.5f, 0, 1, 1, 1, -1, 0.5f, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParamLxA r;
        r.m_fInitE = c.init;
        r.m_fHighE = c.high;
        r.m_fLowE = c.low;
        r.m_fFinalE = c.final;
        r.m_fInitPolarity = c.polarity;
        r.m_fSegments = r.m_fCycles = c.segments;
        r.m_bEnableFinalE = c.enableFinalE;
        r.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(r.m_fHighE, c.high2);
        EXPECT_FLOAT_EQ(r.m_fLowE, c.low2);
        EXPECT_FLOAT_EQ(r.m_fFinalE, c.final2);
        EXPECT_EQ(r.m_fInitPolarity, c.polarity2);
        EXPECT_EQ(r.m_fSegments, c.segments2);
        EXPECT_EQ(r.m_fCycles, c.segments2);
        EXPECT_EQ(r.m_bEnableFinalE, c.enableFinalE2);
    }
}

// Impedance: the high frequency up to its decade (to 1 MHz), the low one down, FT at most
// 2.25 V.
TEST(LxA, ImpedanceFrequenciesAndAmplitude)
{
    struct Case {
        float high, low, high2, low2;
    };
    const Case cases[] = {{50000, 5000, 100000, 1000}, {10, 10, 100, 10},        {100500, 20000, 100500, 20000},
                          {200000, 50, 1000000, 10},   {5000, 1e6f, 1e6f, 1000}, {10.005f, 0.5f, 10.005f, 0.5f}};
    for (const Case& c : cases) {
        CParamLxA r;
        r.m_iTechnique = TECH_IMP;
        r.m_fHighFreq = c.high;
        r.m_fLowFreq = c.low;
        r.CheckParameters(ParamCheckEnvironment{});
        EXPECT_EQ(r.m_fHighFreq, c.high2) << c.high << " " << c.low;
        EXPECT_EQ(r.m_fLowFreq, c.low2) << c.high << " " << c.low;
    }
    for (int ft = 0; ft < 2; ++ft) {
        CParamLxA r;
        r.m_iTechnique = TECH_IMP;
        r.m_bFtMode = ft;
        r.m_fAmplitude = 3.0f;
        r.CheckParameters(ParamCheckEnvironment{});
        EXPECT_EQ(r.m_fAmplitude, ft ? 2.25f : 3.0f);
    }
}

TEST(LxA, SensitivityTableAndLadder)
{
    const float values[16] = {0.1f,  0.01f,  1e-3f,  1e-4f,  1e-5f, 1e-6f, 1e-7f, 1e-8f,
                              1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-6f, 1e-7f, 1e-8f, 1e-9f};
    for (int k = -1; k <= 16; ++k) {
        CParamLxA r;
        r.m_iSensIndex = k;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, k >= 0 && k < 16 ? values[k] : 2.0f) << k;
    }
    CParamLxA cc;
    cc.m_iTechnique = TECH_CC;
    cc.m_iSensIndex = 13;
    cc.SetSensitivityIndex();
    EXPECT_EQ(cc.m_iSensIndex, 13);
    EXPECT_EQ(cc.m_fSensitivity, 1e-7f);
    CParamLxA other;
    other.m_iSensIndex = 13;
    other.SetSensitivityIndex(); // the default 2 A/V
    EXPECT_EQ(other.m_iSensIndex, 0);
    EXPECT_EQ(other.m_fSensitivity, 0.1f);
}

// The record warns about nothing: no check shows a box, whatever the values.
TEST(LxA, ChecksAreSilent) { EXPECT_EQ(test::ExpectChecksEndOnAnyValue<CParamLxA>({TECH_IMPT}), 0u); }

} // namespace
} // namespace qrx
