// The microbalance record of generation B: its technique table against the transcription
// beside this file, its dialogs, its warnings, its sensitivity scale and the checks that its
// command-line cases (tests/series/record_cli/param_qz_b.cmake) do not reach.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_case_checks.h"
#include "record_table_checks.h"
#include "series/params/param_qz_b.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

class QzBRecord : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    ScriptedHost host_;
};

TEST(QzB, TableMatchesItsTranscription)
{
    test::ExpectTableMatchesCsv(CParamQzB::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_qz_b_table.csv");
}

// Fields in their stored order, with their defaults; the fields it leaves unset
// start at 0.
TEST(QzB, FieldsAndDefaults)
{
    test::ExpectFieldsAndDefaults<CParamQzB>(
        "m_bAutoSens=0 m_bOcpCenter=0 m_bEnableFinalE=0 m_bAuxRecording=0 m_bQcmOn=0 m_bFtMode=0 m_bDummyCell=0 "
        "m_bSimulation=1 m_iImpSensIndex=0,0,0,0,0,0,0,0,0,0 m_iBandPoints=1,1,1,1,1,1,1,1,1,1 m_iScalesDuringRun=3 "
        "m_iMeasurementMode=0 m_iBiasCurrent=0 m_iNumberOfPoints=4096 m_iGain=0,0,0,0 m_iChannel=0 m_iTechnique=0 "
        "m_iSensIndex=4 m_iPotentialGain=4 m_fInitE=0 m_fFinalE=0 m_fHighE=0 m_fLowE=0 m_fScanRate=0.1 m_fIncrE=0.004 "
        "m_fInitPolarity=0 m_fCycles=2 m_fSegments=2 m_fItSampleInterval=0.001 m_fSampleInterval=0.001 "
        "m_fSensitivity=1e-6 "
        "m_fQuietTime=2 m_fPulseWidth=0.25 m_fPulseWidth2=0.25 m_fSampleWidth=0.0167 m_fRunTime=400 m_fPulsePeriod=0.2 "
        "m_fAmplitude=0.025 m_fFrequency=100 m_fPhase=0 m_fEndCurrentRatio=0 m_fPreelecE=0 m_fPreelecTime=0 "
        "m_fLowFreq=1 "
        "m_fHighFreq=10000 m_fBandCycles=1,1,1,1,10,5,2,1,1,1 m_fDepositE=0 m_fDepositTime=0 m_fCathodicCurrent=0 "
        "m_fAnodicCurrent=0 m_fRotationRate=0 m_fStepE=0,0,0,0,0,0 m_fStepTime=100,100,100,100,100,100 "
        "m_fSweepInitE=0,0,0,0,0,0 m_fSweepFinalE=0,0,0,0,0,0 m_fSweepScanRate=0,0,0,0,0,0 m_bOpenCircuitCleaning=0 "
        "m_bOpenCircuitCleaning2=0 m_iCurrentSwitchingPriority=0 ");
}

TEST(QzB, EveryBindingCarriesBothWays) { test::ExpectEveryBindingCarriesBothWays<CParamQzB>(); }

TEST_F(QzBRecord, EveryCaseOpensItsDialog) { test::ExpectEveryCaseOpensItsDialog<CParamQzB>(host_); }

// The flags the scan rate rules out are cleared before the dialog shows them, and stay so
// after Cancel; nothing else changes.
TEST_F(QzBRecord, CancelKeepsTheFlagsClearedBeforeTheDialog)
{
    CParamQzB r;
    r.m_fScanRate = 1.0f;
    r.m_bQcmOn = 1;
    r.m_bAuxRecording = 1;
    r.m_fHighE = 0.5f;
    r.m_iSensIndex = 2; // out of step with the value: Cancel must not apply it
    CParamQzB expected = r;
    expected.m_bQcmOn = 0;
    expected.m_bAuxRecording = 0;
    host_.QueueDialog(DialogScript(0).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(test::FieldBits(r), test::FieldBits(expected));
}

// Both recordings asked for: the microbalance wins in cyclic voltammetry, the auxiliary
// signal in chronopotentiometry.
TEST_F(QzBRecord, OneRecordingWinsByTechnique)
{
    for (int id : {TECH_CV, TECH_CP}) {
        SCOPED_TRACE(id);
        CParamQzB r;
        r.m_iTechnique = id;
        r.m_fScanRate = 0.1f;
        r.m_fSampleInterval = id == TECH_CP ? 0.01f : 0.001f;
        r.m_fHighE = 0.5f;
        r.m_bQcmOn = 1;
        r.m_bAuxRecording = 1;
        host_.QueueDialog(DialogScript(0).Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_bQcmOn, id == TECH_CV ? 1 : 0);
        EXPECT_EQ(r.m_bAuxRecording, id == TECH_CV ? 0 : 1);
    }
}

TEST_F(QzBRecord, StrippingCurrentIsAMagnitudeEvenAfterCancel)
{
    CParamQzB r;
    r.m_iTechnique = TECH_PSA;
    r.m_fCathodicCurrent = -0.001f;
    host_.QueueDialog(DialogScript(0).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(r.m_fCathodicCurrent, 0.001f);
}

// The chronocoulometry dialog lists the decades without the charge ranges.
TEST_F(QzBRecord, ChronocoulometryListsNoChargeRanges)
{
    CParamQzB r;
    r.m_iTechnique = TECH_CC;
    r.m_iSensIndex = 0;
    host_.QueueDialog(DialogScript(0)
                          .Do([](Dialog& d) {
                              const platform::Control list = d.Item(321);
                              ASSERT_EQ(list.GetCount(), 12);
                              EXPECT_EQ(list.GetItemText(0), "1.e-001");
                              EXPECT_EQ(list.GetItemText(11), "1.e-012");
                          })
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fSensitivity, 0.1f);
}

TEST(QzB, WarningsBeepAndShowTheirTexts)
{
    RecordingHost boxes;
    CParamQzB r;
    for (int index : {21, 22, 23, 24, 25, 20}) r.ShowAdjustMessage(index);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].text, "Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.");
    EXPECT_EQ(shown[1].text, "When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is "
                             "adjusted to 0.001V");
    EXPECT_EQ(shown[2].text, "When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is "
                             "adjusted to 0.0002V");
    EXPECT_EQ(shown[3].text,
              "Minimum sample interval 0.001V, if EQCM or Auxiliary channel enabled or Auto sensitivity.");
    EXPECT_EQ(shown[4].text, "");
    EXPECT_EQ(shown[5].text, "");
    for (const auto& b : shown) {
        EXPECT_TRUE(b.beeped);
        EXPECT_EQ(b.caption, "Warning");
    }
}

// Index to value and value to index, typed from the record's tables: the decades 0.1 ..
// 1e-12 A/V; the charge ranges of the record in use are not this record's.
TEST(QzB, SensitivityTableAndLadder)
{
    const float decades[12] = {0.1f, 0.01f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
    for (int k = -1; k <= 16; ++k) {
        CParamQzB r;
        r.m_iSensIndex = k;
        r.m_fSensitivity = 3e-3f;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, k >= 0 && k < 12 ? decades[k] : 3e-3f) << k;
    }
    struct Case {
        float value;
        int index;
        float rounded;
    };
    // A value goes up to the decade at or above it.
    const Case cases[] = {{2.0f, 0, 0.1f},   {0.0101f, 0, 0.1f},   {0.01f, 1, 0.01f},     {5e-6f, 4, 1e-5f},
                          {1e-5f, 4, 1e-5f}, {2e-12f, 10, 1e-11f}, {1.5e-13f, 11, 1e-12f}};
    for (const Case& c : cases) {
        CParamQzB r;
        r.m_iTechnique = TECH_CC;
        r.m_iSensIndex = 13;
        r.m_fSensitivity = c.value;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, c.index) << c.value;
        EXPECT_EQ(r.m_fSensitivity, c.rounded) << c.value;
    }
    for (float kept : {1e-13f, 0.0f, -1.0f}) {
        CParamQzB r;
        r.m_fSensitivity = kept;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, 4);
        EXPECT_EQ(r.m_fSensitivity, kept);
    }
}

// Multi-potential steps: the interval doubles until the points of all steps and cycles fit
// the limit and each step's points fit 65535; a sample interval that no dialog would give
// starts from the dialog's minimum.
TEST(QzB, StepPointBudget)
{
    struct Case {
        const char* what;
        std::array<float, 12> durations;
        float cycles;
        float interval;
        int fast;
        int dataLength;
        float expected;
    };
    const std::array<float, 12> sixOf100{100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        // 600 s: 600000 points at 1 ms, above the 262120 of a short interval whatever the length.
        {"six steps, slow link", sixOf100, 1, 0.001f, 0, 262144 << 4, 0.004f},
        // At 2 ms the data length itself limits: 300000 > 262144, 150000 fit.
        {"at the link interval", sixOf100, 1, 0.002f, 0, 262144, 0.004f},
        {"a longer data length", sixOf100, 1, 0.002f, 0, 262144 << 1, 0.002f},
        // One step of 100 s: 100000 points fit the limit but not one step's 65535.
        {"one long step", {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0.001f, 0, 262144, 0.002f},
        // Steps 7 to 12 count as well.
        {"twelve steps", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 1, 0.002f, 0, 262144, 0.004f},
        // 300000 points at 1 ms: on the slow link the short interval's limit applies, on the
        // fast one (a sixth of 2 ms) 0.001 s is no longer short.
        {"slow link", {50, 50, 50, 50, 50, 50, 0, 0, 0, 0, 0, 0}, 1, 0.001f, 0, 262144 << 2, 0.002f},
        {"fast link", {50, 50, 50, 50, 50, 50, 0, 0, 0, 0, 0, 0}, 1, 0.001f, 1, 262144 << 2, 0.001f},
        {"zero interval", sixOf100, 1, 0.0f, 0, 262144, 0.0032f},
        {"negative interval", sixOf100, 1, -1.0f, 0, 262144, 0.0032f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost boxes;
        CParamQzB r;
        r.m_iTechnique = TECH_STEP;
        for (int k = 0; k < 6; ++k) {
            r.m_fStepTime[k] = c.durations[k];
            r.m_fSweepFinalE[k] = c.durations[6 + k];
        }
        r.m_fCycles = c.cycles;
        r.m_fSampleInterval = c.interval;
        ParamCheckEnvironment env;
        env.fastComPort = c.fast;
        env.dataLength = c.dataLength;
        r.CheckParameters(env);
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected);
        const bool grew = c.expected > c.interval && c.interval > 0.0f;
        ASSERT_EQ(boxes.Boxes().size(), grew || c.interval <= 0.0f ? 1u : 0u);
        if (!boxes.Boxes().empty()) {
            EXPECT_FALSE(boxes.Boxes()[0].beeped);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
            EXPECT_EQ(boxes.Boxes()[0].text, "Too many data points. Automatically increase the sample interval.");
        }
    }
}

TEST(QzB, ChecksEndOnAnyValue) { test::ExpectChecksEndOnAnyValue<CParamQzB>({TECH_STEP, TECH_IMPT}); }

} // namespace
} // namespace qrx
