#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scripted/scripted_host.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_d.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

class EditDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        InstallTechniqueParamEditor();
    }
    void TearDown() override { SetParamEditor(nullptr); }
    static CParamSmD CvRecord(int twoChannel)
    {
        CParamSmD r;
        r.m_nTechnique = TECH_CV;
        r.m_bTwoChannel = twoChannel;
        r.m_fInitE = 0.0f;
        r.m_fHighE = 0.5f;
        r.m_fLowE = -0.5f;
        r.m_fFinalE = 0.0f;
        r.m_fScanRate = 0.1f;
        r.m_fSampleInterval = 0.001f;
        r.m_nSensIndex = 5;
        return r;
    }
    ScriptedHost host_;
};

TEST_F(EditDriver, CvOpensWithTheRecordAndOkCopiesBackAndChecks)
{
    CParamSmD r = CvRecord(0);
    r.m_fSegments = 2.9f;
    r.m_fInitPolarity = 1.0f;
    host_.QueueDialog(DialogScript(820)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(128), "2");
                              EXPECT_EQ(d.GetItemText(149), "0.5");
                              EXPECT_EQ(d.Item(436).GetCurSel(), 1);
                              EXPECT_EQ(d.Item(321).GetCurSel(), 5);
                          })
                          .SetText(149, "0.8")
                          .SetText(128, "4")
                          .Select(321, 3)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_FLOAT_EQ(r.m_fHighE, 0.8f);
    EXPECT_FLOAT_EQ(r.m_fSegments, 4.0f);
    EXPECT_FLOAT_EQ(r.m_fCycles, 4.0f);
    EXPECT_EQ(r.m_nSensIndex, 3);
    EXPECT_FLOAT_EQ(r.m_fSensitivity, 1e-4f);
}

TEST_F(EditDriver, CancelReturnsZeroAndKeepsOnlyThePreDialogAdjustment)
{
    CParamSmD r = CvRecord(0);
    r.m_fScanRate = 1.0f;   // 1000 points per second: too fast for auto sensitivity
    r.m_bAutoSens = 1;
    r.m_fSegments = 2.9f;
    host_.QueueDialog(DialogScript(820)
                          .Do([](Dialog& d) { EXPECT_EQ(d.Item(523).GetCheck(), 0); })
                          .SetText(149, "0.9")
                          .Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(r.m_bAutoSens, 0);
    EXPECT_FLOAT_EQ(r.m_fHighE, 0.5f);
    EXPECT_FLOAT_EQ(r.m_fSegments, 2.9f);

    CParamSmD slow = CvRecord(0);
    slow.m_fScanRate = 0.01f;
    slow.m_bAutoSens = 1;
    host_.QueueDialog(DialogScript(820).Cancel());
    slow.EditParameters();
    EXPECT_EQ(slow.m_bAutoSens, 1);
}

TEST_F(EditDriver, TwoChannelDialogsCarryElectrodeTwoAndTheSwapRule)
{
    CParamSmD r = CvRecord(1);
    r.m_fStepE[1] = 0.2f;
    r.m_bE2On = 1;
    r.m_nSensIndex2 = 6;
    host_.QueueDialog(DialogScript(821)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.GetItemText(522), "0.2");
                              EXPECT_EQ(d.GetRadioIndex(201), 1);
                              EXPECT_EQ(d.Item(510).GetCurSel(), 6);
                          })
                          .SetText(137, "30")
                          .SetText(138, "0.064")
                          .Check(1063, 1)
                          .Click(204)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_bSwapElectrodes, 0);
    EXPECT_EQ(r.m_bE2DiffScan, 1);
    EXPECT_EQ(r.m_bE2On, 0);

    // The second LSV class clears auto sensitivity above 5 points per second.
    CParamSmD lsv;
    lsv.m_nTechnique = TECH_LSV;
    lsv.m_bTwoChannel = 1;
    lsv.m_fScanRate = 0.006f;
    lsv.m_fSampleInterval = 0.001f;
    lsv.m_bAutoSens = 1;
    host_.QueueDialog(DialogScript(720).Cancel());
    EXPECT_EQ(lsv.EditParameters(), 0);
    EXPECT_EQ(lsv.m_bAutoSens, 0);
}

TEST_F(EditDriver, TechniquesWithoutADialog)
{
    // An id with no dialog: the message, then the check as after OK.
    CParamSmD r;
    r.m_nTechnique = TECH_SSTEP;
    r.m_nSensIndex = 4;
    r.m_fSensitivity = 0.5f;
    EXPECT_EQ(r.EditParameters(), 1);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes().front().request.text.rfind("Invalid technique ID = 31.\n\n", 0), 0u);
    EXPECT_FLOAT_EQ(r.m_fSensitivity, 1e-5f);

    CParamSmD bad;
    bad.m_nTechnique = 12345;
    host_.ClearRecords();
    EXPECT_EQ(bad.EditParameters(), 1);
    ASSERT_FALSE(host_.MessageBoxes().empty());
    EXPECT_EQ(host_.MessageBoxes().front().request.text.rfind("Invalid technique ID = 12345.", 0), 0u);

    // A probe technique on a model without probe dialogs: no message.
    CParamSmD probe;
    probe.m_nTechnique = TECH_SECM;
    probe.m_nModel = 1;
    host_.ClearRecords();
    EXPECT_EQ(probe.EditParameters(), 1);
    for (const auto& box : host_.MessageBoxes())
        EXPECT_EQ(box.request.text.find("Invalid technique"), std::string::npos);
    EXPECT_TRUE(host_.Dialogs().empty());
}

TEST_F(EditDriver, WholeNumbersOfBadFloatsStayDefined)
{
    EXPECT_EQ(WholeNumber(2.9f), 2);
    EXPECT_EQ(WholeNumber(-2.9f), -2);
    EXPECT_EQ(WholeNumber(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(WholeNumber(1e30f), std::numeric_limits<int>::max());
    EXPECT_EQ(WholeNumber(-1e30f), std::numeric_limits<int>::min());

    // A record with a zero sample interval and a huge segment count opens and cancels.
    CParamSmD r;
    r.m_nTechnique = TECH_SCV;
    r.m_fSegments = std::numeric_limits<float>::infinity();
    r.m_fSampleInterval = 0.0f;
    host_.QueueDialog(DialogScript(649).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
}

} // namespace
} // namespace qrx
