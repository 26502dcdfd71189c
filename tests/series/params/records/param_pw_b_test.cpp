// The power series record of generation B: its technique table against the transcription
// beside this file, its dialogs and sensitivity scale, and its checks against those of the
// microbalance record of generation B, which it follows except where noted.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_case_checks.h"
#include "record_table_checks.h"
#include "series/params/param_pw_b.h"
#include "series/params/param_qz_b.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

// Tests CParamPwB by setting fields, calling one of its methods and comparing what it leaves
// behind. The dialog tests use this fixture, whose SetUp installs a scripted host before any
// record opens a dialog; a script queued on that host inspects the controls and presses OK, and
// the record is then read back. Tests of the checks use a RecordingHost to catch message boxes
// instead. The random comparison writes the same values into a CParamQzB and a CParamPwB by field
// name, checks both, and compares boxes and fields.
class PwBRecord : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    ScriptedHost host_;
};

TEST(PwB, TableMatchesItsTranscription)
{
    test::ExpectTableMatchesCsv(CParamPwB::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_pw_b_table.csv");
}

// Fields in their stored order, with their defaults; the fields it leaves unset
// start at 0.
TEST(PwB, FieldsAndDefaults)
{
    // The pieces join into one string, so each one has to keep its trailing space; without it two
    // fields would run together. Array fields list their elements separated by commas.
    test::ExpectFieldsAndDefaults<CParamPwB>(
        "m_bAutoSens=0 m_bOcpCenter=0 m_bEnableFinalE=0 m_bAuxRecording=0 m_bFtMode=0 m_bDummyCell=0 "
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

TEST(PwB, EveryBindingCarriesBothWays) { test::ExpectEveryBindingCarriesBothWays<CParamPwB>(); }

TEST_F(PwBRecord, EveryCaseOpensItsDialog) { test::ExpectEveryCaseOpensItsDialog<CParamPwB>(host_); }

// The dialogs that list the power series' scale start it at 0.2 A/V; chronocoulometry then
// lists no charge ranges. Index 0 comes back as 0.2 A/V.
TEST_F(PwBRecord, DialogsListThePowerScale)
{
    for (int id : {TECH_CC, TECH_CA, TECH_CV}) {
        SCOPED_TRACE(id);
        CParamPwB r;
        r.m_iTechnique = id;
        r.m_iSensIndex = 0;
        r.m_fSampleInterval = 0.01f;
        r.m_fHighE = 0.5f;
        host_.QueueDialog(DialogScript(0)
                              .Do([](Dialog& d) {
                                  // A failed ASSERT in this lambda leaves only the lambda. The
                                  // script still presses OK and the expectations after
                                  // EditParameters still run.
                                  const platform::Control list = d.Item(321);
                                  ASSERT_EQ(list.GetCount(), 12);
                                  EXPECT_EQ(list.GetItemText(0), "2.e-001");
                                  EXPECT_EQ(list.GetItemText(1), "1.e-002");
                                  EXPECT_EQ(list.GetItemText(11), "1.e-012");
                                  EXPECT_EQ(list.GetCurSel(), 0);
                              })
                              .Ok());
        EXPECT_EQ(r.EditParameters(), 1);
        // The default sensitivity is 1e-6, so 0.2 can only have come from index 0 during the edit.
        EXPECT_EQ(r.m_fSensitivity, 0.2f);
    }
}

TEST_F(PwBRecord, NoMicrobalanceTechnique)
{
    CParamPwB r;
    r.m_iTechnique = TECH_QCM;
    r.m_iSensIndex = 1;
    // The edit succeeds without opening a dialog and still turns the index into its value: index 1
    // gives 0.01 in place of the default 1e-6.
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_TRUE(host_.Dialogs().empty());
    EXPECT_EQ(r.m_fSensitivity, 0.01f);
}

// Index to value and value to index, typed from the record's tables.
TEST(PwB, SensitivityTableAndLadder)
{
    const float values[12] = {0.2f, 0.01f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
    // The loop runs one step past both ends. For -1 and 12 the sensitivity must stay at 3e-3,
    // which is no entry of the table, so a stray lookup would show.
    for (int k = -1; k <= 12; ++k) {
        CParamPwB r;
        r.m_iSensIndex = k;
        r.m_fSensitivity = 3e-3f;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, k >= 0 && k < 12 ? values[k] : 3e-3f) << k;
    }
    struct Case {
        float value;
        int index;
        float rounded;
    };
    // A value between two entries goes up to the larger one, not to the nearest: 0.0101 becomes
    // 0.2 although 0.01 is far closer, and 2e-12 becomes 1e-11 at index 10. Only a value equal to
    // an entry, such as 0.01, keeps it. Both the index and the value are written back.
    const Case cases[] = {
        {0.2f, 0, 0.2f}, {0.1f, 0, 0.2f}, {0.0101f, 0, 0.2f}, {0.01f, 1, 0.01f}, {2e-12f, 10, 1e-11f}};
    for (const Case& c : cases) {
        CParamPwB r;
        r.m_fSensitivity = c.value;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, c.index) << c.value;
        EXPECT_EQ(r.m_fSensitivity, c.rounded) << c.value;
    }
}

// Warning 24 comes from automatic sensitivity or auxiliary recording only.
TEST(PwB, MillivoltWarningWithoutMicrobalance)
{
    // Flag 0 is the control run with neither option set, where 0.0002 must survive without a box.
    // Flags 1 and 2 each switch on one option, and either alone must raise the interval to 0.001
    // with a single box.
    for (int flag = 0; flag < 3; ++flag) {
        SCOPED_TRACE(flag);
        RecordingHost boxes;
        CParamPwB r;
        r.m_fScanRate = 0.001f;
        r.m_fHighE = 0.5f;
        r.m_fSampleInterval = 0.0002f;
        r.m_bAutoSens = flag == 1;
        r.m_bAuxRecording = flag == 2;
        r.CheckParameters(ParamCheckEnvironment{});
        EXPECT_EQ(r.m_fSampleInterval, flag ? 0.001f : 0.0002f);
        ASSERT_EQ(boxes.Boxes().size(), flag ? 1u : 0u);
        if (flag) { EXPECT_EQ(boxes.Boxes()[0].text, CParamQzB::Messages().Text(24)); }
    }
}

// Random records checked by both generation B records end alike, the microbalance flag aside:
// every common field, every box and every beep.
TEST(PwB, ChecksFollowTheMicrobalanceRecord)
{
    // The fixed seed repeats the same sequence, so the id and record number in a failure message
    // lead back to the same values.
    std::mt19937 random(121);
    const float picks[] = {0.0f, -1.0f, 0.0001f, 0.0004f, 0.0005f, 0.001f, 0.1f, 0.25f, 1.0f, 2.0f, 7.0f, 100.0f, 1e6f};
    // The thirteen picks take draws 0 to 12, draw 13 asks for a uniform value, and draw 14 gives a
    // plain 1.
    std::uniform_int_distribution<int> pick(0, int(std::size(picks)) + 1);
    std::uniform_real_distribution<float> uniform(-10.0f, 10.0f);
    std::uniform_int_distribution<int> technique(-1, 45);
    for (int n = 0; n < 600; ++n) {
        CParamQzB q;
        CParamPwB p;
        const FieldList qf = q.Fields();
        const FieldList pf = p.Fields();
        // The loop goes over this record's field names only, so a field that just the microbalance
        // record has keeps its default.
        for (const FieldSlot& s : pf.Slots()) {
            const int k = pick(random);
            const double v = k < int(std::size(picks)) ? picks[k] : k == int(std::size(picks)) ? uniform(random) : 1;
            // Whole fields are cut down to -1, 0 or 1: 7 becomes 1, 100 becomes 0 and -1 stays -1.
            const double value = s.real ? v : double(int(v) % 2);
            pf.Set(s.name, value);
            qf.Set(s.name, value);
        }
        const int id = technique(random);
        // The technique is itself one of the fields filled above, so it has to be set after that
        // loop.
        q.m_iTechnique = p.m_iTechnique = id;
        ParamCheckEnvironment env;
        // The length cycles through 262144, 524288 and 1048576 while the port flag alternates, so
        // six records in a row meet each combination once.
        env.dataLength = 262144 << (n % 3);
        env.fastComPort = n % 2;
        std::vector<std::string> qBoxes, pBoxes;
        {
            // Each check has a recording host in a block of its own, which keeps the two lists of
            // boxes apart.
            RecordingHost boxes;
            q.CheckParameters(env);
            for (const auto& b : boxes.Boxes()) qBoxes.push_back((b.beeped ? "beep " : "") + b.text);
        }
        {
            RecordingHost boxes;
            p.CheckParameters(env);
            for (const auto& b : boxes.Boxes()) pBoxes.push_back((b.beeped ? "beep " : "") + b.text);
        }
        ASSERT_EQ(pBoxes, qBoxes) << "id " << id << " record " << n;
        for (const FieldSlot& s : pf.Slots()) {
            const double a = pf.Get(s.name);
            const double b = qf.Get(s.name);
            // NaN differs from itself, so the second half accepts a field that ended as NaN in
            // both records.
            ASSERT_TRUE(a == b || (a != a && b != b)) << s.name << " id " << id << " record " << n;
        }
    }
}

TEST(PwB, ChecksEndOnAnyValue) { test::ExpectChecksEndOnAnyValue<CParamPwB>({TECH_STEP, TECH_IMPT}); }

} // namespace
} // namespace qrx
