// Setup > Parameters with the amperometric, A.C., impedance and scanning-probe dialogs: which
// dialog opens, how record fields reach the controls and come back after OK.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <tuple>

#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/dialog_transcript.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_d.h"

namespace qrx {
namespace {

using test::TypeMinimums;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

class EditDriverFamilies : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        InstallTechniqueParamEditor();
    }
    void TearDown() override { SetParamEditor(nullptr); }
    ScriptedHost host_;
};

CParamSmD Record(TechniqueId technique, int twoChannel = 0, int model = kModelNumberSm00)
{
    CParamSmD r;
    r.m_nTechnique = technique;
    r.m_bTwoChannel = twoChannel;
    r.m_nModel = model;
    return r;
}

// Each technique opens its dialog, and OK writes the typed value into the bound field.
TEST_F(EditDriverFamilies, EachTechniqueOpensItsDialogAndOkWritesTheFieldBack)
{
    struct Case {
        TechniqueId technique;
        int twoChannel;
        int templateId;
        int control;
        const char* typed;
        std::function<float(const CParamSmD&)> field;
        float expected;
    };
    const Case cases[] = {
        {TECH_IT, 0, 644, 158, "20", [](const CParamSmD& r) { return r.m_fRunTime; }, 20.0f},
        {TECH_IT, 1, 645, 522, "0.3", [](const CParamSmD& r) { return r.m_fStepE[1]; }, 0.3f},
        {TECH_DPA, 0, 639, 531, "0.4", [](const CParamSmD& r) { return r.m_fStepE[0]; }, 0.4f},
        {TECH_DPA, 0, 639, 535, "0.5", [](const CParamSmD& r) { return r.m_fStepE[2]; }, 0.5f},
        {TECH_DPA, 0, 639, 128, "12", [](const CParamSmD& r) { return r.m_fCycles; }, 12.0f},
        {TECH_DPA, 1, 762, 1416, "-0.2", [](const CParamSmD& r) { return r.m_fSubstrateE2; }, -0.2f},
        {TECH_TPA, 0, 655, 526, "0.2", [](const CParamSmD& r) { return r.m_fStepTime[2]; }, 0.2f},
        {TECH_TPA, 1, 673, 153, "0.01", [](const CParamSmD& r) { return r.m_fIncrE; }, 0.01f},
        {TECH_DDPA, 0, 637, 532, "0.6", [](const CParamSmD& r) { return r.m_fStepE[3]; }, 0.6f},
        {TECH_DDPA, 1, 637, 523, "0.7", [](const CParamSmD& r) { return r.m_fStepE[4]; }, 0.7f},
        {TECH_DDPA, 0, 637, 536, "0.8", [](const CParamSmD& r) { return r.m_fStepE[5]; }, 0.8f},
        {TECH_DDPA, 0, 637, 529, "3", [](const CParamSmD& r) { return r.m_fStepTime[5]; }, 3.0f},
        {TECH_IPAD, 0, 656, 1092, "-0.3", [](const CParamSmD& r) { return r.m_fStepE[5]; }, -0.3f},
        {TECH_IPAD, 1, 656, 1093, "0.5", [](const CParamSmD& r) { return r.m_fStepTime[5]; }, 0.5f},
        {TECH_IPAD, 0, 656, 128, "30", [](const CParamSmD& r) { return r.m_fCycles; }, 30.0f},
        {TECH_ECN, 1, 667, 158, "60", [](const CParamSmD& r) { return r.m_fRunTime; }, 60.0f},
        {TECH_ACV, 0, 631, 156, "2", [](const CParamSmD& r) { return r.m_fPulsePeriod; }, 2.0f},
        {TECH_SHACV, 1, 650, 157, "50", [](const CParamSmD& r) { return r.m_fFrequency; }, 50.0f},
        {TECH_HMV, 0, 641, 155, "1500", [](const CParamSmD& r) { return r.m_fRotationRate; }, 1500.0f},
        {TECH_HMV, 0, 641, 465, "4", [](const CParamSmD& r) { return r.m_fCycles; }, 4.0f},
        {TECH_HMV, 0, 641, 157, "3", [](const CParamSmD& r) { return r.m_fFrequency; }, 3.0f},
        {TECH_FTACV, 0, 784, 128, "2", [](const CParamSmD& r) { return r.m_fCycles; }, 2.0f},
        {TECH_ACTB, 0, 888, 138, "0.05", [](const CParamSmD& r) { return r.m_fSampleInterval; }, 0.05f},
        {TECH_IMP, 0, 826, 134, "0.25", [](const CParamSmD& r) { return r.m_fInitE; }, 0.25f},
        {TECH_IMP, 1, 826, 1409, "20", [](const CParamSmD& r) { return r.m_fAvrgCycles[5]; }, 20.0f},
        {TECH_IMP, 0, 826, 471, "3", [](const CParamSmD& r) { return r.m_fAvrgCycles[10]; }, 3.0f},
        {TECH_IMPE, 0, 642, 465, "7", [](const CParamSmD& r) { return r.m_fAvrgCycles[5]; }, 7.0f},
        {TECH_IMPE, 0, 642, 153, "0.1", [](const CParamSmD& r) { return r.m_fIncrE; }, 0.1f},
        {TECH_IMPT, 0, 643, 154, "0.01", [](const CParamSmD& r) { return r.m_fAmplitude; }, 0.01f},
        {TECH_IMPT, 1, 643, 465, "9", [](const CParamSmD& r) { return r.m_fAvrgCycles[5]; }, 9.0f},
        // The probe techniques: the second number is the model (0 the first form, 1 and 2 the second).
        {TECH_SECM, 0, 731, 1011, "200", [](const CParamSmD& r) { return r.m_fYDistance; }, 200.0f},
        {TECH_SECM, 1, 732, 1710, "0.1", [](const CParamSmD& r) { return r.m_fXTilt; }, 0.1f},
        {TECH_SECM, 2, 732, 1110, "1e-9", [](const CParamSmD& r) { return r.m_fCurrent; }, 1e-9f},
        {TECH_PAC, 0, 735, 477, "50", [](const CParamSmD& r) { return r.m_fEndCurrentRatio; }, 50.0f},
        {TECH_PAC, 1, 736, 1056, "20", [](const CParamSmD& r) { return r.m_fWithdrawDist; }, 20.0f},
        {TECH_PSC, 0, 733, 1033, "300", [](const CParamSmD& r) { return r.m_fXDistance; }, 300.0f},
        {TECH_PSC, 0, 733, 1062, "0.001", [](const CParamSmD& r) { return r.m_fStopCurrent2; }, 0.001f},
        {TECH_PSC, 2, 734, 1636, "2000", [](const CParamSmD& r) { return r.m_fImpedance; }, 2000.0f},
        {TECH_SPC, 0, 740, 539, "0.3", [](const CParamSmD& r) { return r.m_fProbeE2; }, 0.3f},
        {TECH_SPC, 0, 740, 525, "12", [](const CParamSmD& r) { return r.m_fStepTime[1]; }, 12.0f},
        {TECH_SISECM, 0, 761, 1073, "0.2", [](const CParamSmD& r) { return r.m_fStepE2[1]; }, 0.2f},
        {TECH_SISECM, 0, 761, 1074, "0.4", [](const CParamSmD& r) { return r.m_fStepTime2[1]; }, 0.4f},
        {TECH_SISECM, 0, 761, 141, "0.5", [](const CParamSmD& r) { return r.m_fSweepRate[1]; }, 0.5f},
        {TECH_SISECM, 0, 761, 129, "3", [](const CParamSmD& r) { return r.m_fAvrgCycles[6]; }, 3.0f},
        {TECH_SISECM, 0, 761, 143, "7", [](const CParamSmD& r) { return r.m_fRunTime; }, 7.0f},
        {TECH_SISECM, 0, 761, 1553, "0.6", [](const CParamSmD& r) { return r.m_fTolerance; }, 0.6f},
        {TECH_ZCCC, 0, 796, 138, "0.5", [](const CParamSmD& r) { return r.m_fTimeInterval; }, 0.5f},
        {TECH_ZCCC, 0, 796, 1110, "1e-9", [](const CParamSmD& r) { return r.m_fCurrent; }, 1e-9f},
    };
    constexpr int kModels[3] = {kModelNumberSm00, kModelNumberSm10, kModelNumberSm20};
    for (const Case& c : cases) {
        const bool probe = c.technique == TECH_SECM || c.technique == TECH_PAC || c.technique == TECH_PSC;
        CParamSmD r = probe ? Record(c.technique, 0, kModels[c.twoChannel]) : Record(c.technique, c.twoChannel);
        host_.ClearRecords();
        host_.QueueDialog(DialogScript(c.templateId).Do(TypeMinimums).SetText(c.control, c.typed).Ok());
        EXPECT_EQ(r.EditParameters(), 1) << c.technique;
        ASSERT_EQ(host_.Dialogs().size(), 1u) << c.technique;
        EXPECT_EQ(host_.Dialogs()[0].templateId, c.templateId) << c.technique;
        EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK) << c.technique << " " << host_.LastMessageText();
        EXPECT_FLOAT_EQ(c.field(r), c.expected) << c.technique << " control " << c.control;
    }
}

TEST_F(EditDriverFamilies, AmperometricScalesIntervalsAndElectrodeTwo)
{
    // i-t: both intervals hold the sample interval typed.
    CParamSmD it = Record(TECH_IT);
    it.m_fTimeInterval = 0.5f;
    host_.QueueDialog(DialogScript(644).Do(TypeMinimums).SetText(158, "100").SetText(138, "0.01").Ok());
    EXPECT_EQ(it.EditParameters(), 1);
    EXPECT_FLOAT_EQ(it.m_fSampleInterval, 0.01f);
    EXPECT_FLOAT_EQ(it.m_fTimeInterval, 0.01f);

    // Three scales select the third item; the first item stores one scale.
    CParamSmD dpa = Record(TECH_DPA);
    dpa.m_nScalesDuringRun = 3;
    dpa.m_fSegments = 20.9f;
    host_.QueueDialog(DialogScript(639)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(377).GetCurSel(), 2);
                              EXPECT_EQ(d.GetItemText(128), "20");
                          })
                          .Do(TypeMinimums)
                          .Select(377, 0)
                          .Ok());
    EXPECT_EQ(dpa.EditParameters(), 1);
    EXPECT_EQ(dpa.m_nScalesDuringRun, 1);

    // The two-channel i-t records the second current from box 523.
    CParamSmD bp = Record(TECH_IT, 1);
    bp.m_bI2On = 1;
    bp.m_nSensIndex2 = 8;
    host_.QueueDialog(DialogScript(645)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(523).GetCheck(), 1);
                              EXPECT_EQ(d.Item(510).GetCurSel(), 8);
                          })
                          .Do(TypeMinimums)
                          .Check(523, 0)
                          .Check(521, 1)
                          .Ok());
    EXPECT_EQ(bp.EditParameters(), 1);
    EXPECT_EQ(bp.m_bI2On, 0);
    EXPECT_EQ(bp.m_bE2On, 1);

    // Triple pulse, two channels: "Pulse" is the record's electrode-2 scan flag, and the
    // twelve decades from 0.1 A/V are shown.
    CParamSmD tpa = Record(TECH_TPA, 1);
    tpa.m_bE2Scan = 1;
    tpa.m_bOpenCircuit = 1;
    tpa.m_nSensIndex2 = 0;
    host_.QueueDialog(DialogScript(673)
                          .Do([](Dialog& d) {
                              EXPECT_FALSE(d.Item(1416).IsEnabled());
                              EXPECT_FALSE(d.Item(531).IsEnabled());
                              EXPECT_EQ(d.Item(510).GetItemText(d.Item(510).GetCurSel()), "1.e-001");
                          })
                          .Do(TypeMinimums)
                          .Click(538)
                          .Ok());
    EXPECT_EQ(tpa.EditParameters(), 1);
    EXPECT_EQ(tpa.m_bE2Scan, 0);
    EXPECT_EQ(tpa.m_bOpenCircuit, 1);

    // Noise: the potential gain is the second sensitivity index, the mode a field of its own.
    CParamSmD ecn = Record(TECH_ECN);
    ecn.m_nSensIndex2 = 2;
    ecn.m_nNoiseMode = 1;
    host_.QueueDialog(DialogScript(667)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetRadioIndex(204), 2);
                              EXPECT_EQ(d.GetRadioIndex(201), 1);
                          })
                          .Do(TypeMinimums)
                          .Click(207)
                          .Click(203)
                          .Ok());
    EXPECT_EQ(ecn.EditParameters(), 1);
    EXPECT_EQ(ecn.m_nSensIndex2, 3);
    EXPECT_EQ(ecn.m_nNoiseMode, 2);
}

TEST_F(EditDriverFamilies, FourierTransformPointCountsGoByValue)
{
    // 5 (not a listed count) shows nothing and OK keeps it; 32768 is the third item.
    CParamSmD r = Record(TECH_FTACV);
    r.m_fTolerance = 5.0f;
    r.m_fRunTime = 400.0f;
    host_.QueueDialog(DialogScript(784)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(1629).GetCurSel(), -1);
                              EXPECT_EQ(d.Item(1630).GetCurSel(), -1);
                          })
                          .Do(TypeMinimums)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_FLOAT_EQ(r.m_fTolerance, 5.0f);
    EXPECT_FLOAT_EQ(r.m_fRunTime, 400.0f);

    r.m_fTolerance = 32768.0f;
    host_.QueueDialog(DialogScript(784)
                          .Do([](Dialog& d) { EXPECT_EQ(d.Item(1629).GetCurSel(), 2); })
                          .Do(TypeMinimums)
                          .Select(1630, 6)
                          .Select(1629, 3)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_FLOAT_EQ(r.m_fRunTime, 256.0f);
    EXPECT_FLOAT_EQ(r.m_fTolerance, 65536.0f);

    // The A.C. voltammetry bias list is the record's bias index.
    CParamSmD acv = Record(TECH_ACV);
    acv.m_nBiasDcCurrent = 2;
    host_.QueueDialog(
        DialogScript(631)
            .Do([](Dialog& d) { EXPECT_EQ(d.Item(1338).GetItemText(d.Item(1338).GetCurSel()), "Below 100 Hz"); })
            .Do(TypeMinimums)
            .Select(1338, 3)
            .Ok());
    EXPECT_EQ(acv.EditParameters(), 1);
    EXPECT_EQ(acv.m_nBiasDcCurrent, 3);

    // The modulation frequency is a whole number of hertz.
    CParamSmD hmv = Record(TECH_HMV);
    hmv.m_fFrequency = 3.7f;
    host_.QueueDialog(DialogScript(641).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(157), "3"); }).Cancel());
    EXPECT_EQ(hmv.EditParameters(), 0);
    EXPECT_FLOAT_EQ(hmv.m_fFrequency, 3.7f);
}

TEST_F(EditDriverFamilies, ImpedanceBandsTravelBetweenRecordAndGrid)
{
    CParamSmD r = Record(TECH_IMP);
    r.m_fAvrgCycles[6] = 4.95f; // 0.1 - 1 Hz
    r.m_fAvrgCycles[7] = 4.85f;
    r.m_fAvrgCycles[0] = 0.5f;
    r.m_fLowFreq = 0.25f;
    // Points per decade: record elements 0..4 are bands 6..10, elements 5..10 bands 5..0.
    for (size_t e = 0; e < 11; ++e) r.m_nPointsPerDecade[e] = int(e) + 1;
    r.m_nImpSens = {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    host_.QueueDialog(DialogScript(826)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(466), "5");
                              EXPECT_EQ(d.GetItemText(467), "4");
                              EXPECT_EQ(d.GetItemText(283), "0.5");
                              EXPECT_EQ(d.GetItemText(469), "0.25");
                              EXPECT_EQ(d.GetItemText(1425), "1");  // element 0: band 6
                              EXPECT_EQ(d.GetItemText(1429), "5");  // element 4: band 10
                              EXPECT_EQ(d.GetItemText(1424), "6");  // element 5: band 5
                              EXPECT_EQ(d.GetItemText(1419), "11"); // element 10: band 0
                              EXPECT_EQ(d.Item(508).GetCheck(), 0);
                          })
                          .SetText(1419, "40")
                          .SetText(1429, "0")
                          .Click(507)
                          .Ok());
    host_.QueueDialog(DialogScript(674)
                          .Do([](Dialog& d) { EXPECT_EQ(d.Item(511).GetCurSel(), 5); })
                          .Select(518, 13)
                          .Select(511, 0)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_FLOAT_EQ(r.m_fAvrgCycles[6], 5.0f);
    EXPECT_FLOAT_EQ(r.m_fAvrgCycles[7], 4.0f);
    EXPECT_EQ(r.m_nPointsPerDecade[10], 40);
    EXPECT_EQ(r.m_nPointsPerDecade[4], 0);
    EXPECT_EQ(r.m_nImpSens[3], 0);
    EXPECT_EQ(r.m_nImpSens[10], 13);

    // Cancel of the main dialog drops what "Manual" changed.
    CParamSmD c = Record(TECH_IMP);
    host_.QueueDialog(DialogScript(826).Click(507).Cancel());
    host_.QueueDialog(DialogScript(674).Select(520, 2).Ok());
    EXPECT_EQ(c.EditParameters(), 0);
    EXPECT_EQ(c.m_nImpSens[0], 0);

    // Impedance - time: the list is element 1 of the band sensitivities.
    CParamSmD t = Record(TECH_IMPT);
    t.m_nImpSens[1] = 12;
    t.m_fAvrgCycles[5] = 7.9f;
    t.m_fSampleInterval = 5.0f;
    t.m_fLowFreq = 0.5f;
    host_.QueueDialog(DialogScript(643)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(156), "5");
                              EXPECT_EQ(d.Item(321).GetItemText(d.Item(321).GetCurSel()), "1.e-012");
                              EXPECT_EQ(d.GetItemText(465), "7");
                          })
                          .Do(TypeMinimums)
                          .Select(321, 0)
                          .Ok());
    EXPECT_EQ(t.EditParameters(), 1);
    EXPECT_EQ(t.m_nImpSens[1], 0);
}

TEST_F(EditDriverFamilies, ImagingAndScanCurveModesMapImpedanceToTheThirdButton)
{
    // Mode 3 (impedance) shows the third button; Cancel keeps 3, OK on it stores 3.
    for (auto [technique, templateId, impedance, potentiometry] :
         {std::tuple{TECH_SECM, 731, 205, 204}, std::tuple{TECH_PSC, 733, 209, 208}}) {
        CParamSmD r = Record(technique);
        r.m_nSecmMode = 3;
        host_.QueueDialog(
            DialogScript(templateId).Do([id = impedance](Dialog& d) { EXPECT_EQ(d.Item(id).GetCheck(), 1); }).Cancel());
        EXPECT_EQ(r.EditParameters(), 0);
        EXPECT_EQ(r.m_nSecmMode, 3);
        host_.QueueDialog(DialogScript(templateId).Do(TypeMinimums).Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_nSecmMode, 3);
        // Constant current (2) is not offered: it shows as the third button and is stored as 3.
        r.m_nSecmMode = 2;
        host_.QueueDialog(DialogScript(templateId)
                              .Do([id = impedance](Dialog& d) { EXPECT_EQ(d.Item(id).GetCheck(), 1); })
                              .Do(TypeMinimums)
                              .Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_nSecmMode, 3);
        host_.QueueDialog(DialogScript(templateId).Do(TypeMinimums).Click(potentiometry).Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_nSecmMode, 1);
        // Constant impedance (4) checks no button, and OK keeps the mode.
        r.m_nSecmMode = 4;
        host_.QueueDialog(DialogScript(templateId).Do(TypeMinimums).Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_nSecmMode, 4);
    }

    // The second forms take the mode as it is: 4 is "Constant Impedance".
    CParamSmD two = Record(TECH_PSC, 0, kModelNumberSm20);
    two.m_nSecmMode = 4;
    host_.QueueDialog(DialogScript(734)
                          .Do([](Dialog& d) { EXPECT_EQ(d.Item(1225).GetCheck(), 1); })
                          .Do(TypeMinimums)
                          .Click(1223)
                          .Ok());
    EXPECT_EQ(two.EditParameters(), 1);
    EXPECT_EQ(two.m_nSecmMode, 2);
}

TEST_F(EditDriverFamilies, ProbeDialogsFollowTheModelAndTheirOwnRules)
{
    // The second scan curve measures from 1000 Hz: 500 Hz opens as 1000 Hz, also after Cancel.
    CParamSmD psc = Record(TECH_PSC, 0, kModelNumberSm10);
    psc.m_fFrequency = 500.0f;
    host_.QueueDialog(DialogScript(734).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(157), "1000"); }).Cancel());
    EXPECT_EQ(psc.EditParameters(), 0);
    EXPECT_FLOAT_EQ(psc.m_fFrequency, 1000.0f);
    // The first form keeps 500 Hz.
    CParamSmD first = Record(TECH_PSC);
    first.m_fFrequency = 500.0f;
    host_.QueueDialog(DialogScript(733).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(157), "500"); }).Cancel());
    EXPECT_EQ(first.EditParameters(), 0);

    // The second approach curve's motor group has no "Auto": its positions go as they are.
    CParamSmD pac = Record(TECH_PAC, 0, kModelNumberSm20);
    pac.m_nMotor = 1;
    host_.QueueDialog(
        DialogScript(736).Do([](Dialog& d) { EXPECT_EQ(d.Item(205).GetCheck(), 1); }).Do(TypeMinimums).Click(204).Ok());
    EXPECT_EQ(pac.EditParameters(), 1);
    EXPECT_EQ(pac.m_nMotor, 0);

    // "Create New Pattern" is OK: the record takes the fields.
    CParamSmD spc = Record(TECH_SPC);
    host_.QueueDialog(DialogScript(740).Do(TypeMinimums).SetText(1006, "0.7").Click(1335));
    EXPECT_EQ(spc.EditParameters(), 1);
    EXPECT_FLOAT_EQ(spc.m_fProbeE, 0.7f);

    // Surface interrogation: the three radio groups and the values inside the last one.
    CParamSmD si = Record(TECH_SISECM);
    si.m_nScanDirection = 1;
    si.m_nSmplChannel = 0;
    si.m_nMotor = 2;
    si.m_fDelayTime = 30.0f;
    host_.QueueDialog(DialogScript(761)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetRadioIndex(201), 1);
                              EXPECT_EQ(d.GetRadioIndex(203), 0);
                              EXPECT_EQ(d.GetRadioIndex(205), 2);
                              EXPECT_EQ(d.GetItemText(1261), "30");
                          })
                          .Do(TypeMinimums)
                          .Click(205)
                          .Ok());
    EXPECT_EQ(si.EditParameters(), 1);
    EXPECT_EQ(si.m_nMotor, 0);
    EXPECT_EQ(si.m_nScanDirection, 1);
}

} // namespace
} // namespace qrx
