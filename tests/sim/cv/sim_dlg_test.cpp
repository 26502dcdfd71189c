// The Digital Simulation dialog and its kinetics, equilibrium and variables dialogs, driven
// by the scripted host as a user would: predefined mechanisms, typing, the reaction rows,
// the scan normalisation, ".sim" files through Save and Read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "sim/cv/dialogs/sim_dlg.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
namespace ids = sim_dlg_ids;
namespace pids = sim_param_ids;

const char* const kSquare = "A + e = B\r\nC + e = D\r\nA = C\r\nB = D\r\nA + D = C + B\r\n";

class SimDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        dir_ = std::filesystem::path(std::getenv("QRX_TEST_TMP")) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A dialog that OK accepts: the ranges of the table, some concentration and rates.
    static void FillValid(CSimDlg& d)
    {
        d.m_fConcRange = 1.0f;
        d.m_fDistRange = 1.0f;
        d.Mech().m_fConc[1] = 1e-3f;
        for (int r = 1; r <= kMaxReactions; ++r) d.Mech().m_fRate[r] = 1.0f;
    }

    ScriptedHost host_;
    std::filesystem::path dir_;
};

TEST_F(SimDlgTest, PredefinedListHasTheElevenMechanisms)
{
    // Typed from the table of predefined mechanisms.
    const char* names[] = {"User Input", "E", "EE", "EEE", "EEEE", "CE", "EC", "EC'", "ECE", "ECEC", "Square Scheme"};
    const char* texts[] = {"",
                           "A + e = B\r\n",
                           "A + e = B\r\nB + e = C\r\n",
                           "A + e = B\r\nB + e = C\r\nC + e = D\r\n",
                           "A + e = B\r\nB + e = C\r\nC + e = D\r\nD + e = F\r\n",
                           "A = B\r\nB + e = C\r\n",
                           "A + e = B\r\nB = C\r\n",
                           "A + e = B\r\nB = A\r\n",
                           "A + e = B\r\nB = C\r\nC + e = D\r\n",
                           "A + e = B\r\nB = C\r\nC + e = D\r\nD = F\r\n",
                           kSquare};
    CSimDlg d;
    DialogScript script(ids::kTemplate);
    script.Do([&](Dialog& dlg) {
        platform::Control list = dlg.Item(ids::kMechanismList);
        ASSERT_EQ(list.GetCount(), 11);
        for (int i = 0; i < 11; ++i) EXPECT_EQ(list.GetItemText(i), names[i]);
        EXPECT_EQ(dlg.Item(ids::kSystemList).GetItemText(1), "Surface");
        EXPECT_FALSE(dlg.Item(ids::kSimulate).IsVisible());
    });
    for (int i = 10; i >= 0; --i) {
        script.Select(ids::kMechanismList, i);
        script.Do([&, i](Dialog& dlg) { EXPECT_EQ(dlg.GetItemText(ids::kMechanism), texts[i]) << i; });
    }
    script.Cancel();
    host_.QueueDialog(script);
    EXPECT_EQ(d.DoModal(), platform::IDCANCEL);
}

TEST_F(SimDlgTest, TypingSwitchesToUserInputAndKeepsTheText)
{
    CSimDlg d;
    FillValid(d);
    const std::string typed = std::string("A + e = B\r\nB = C\r\n") + "x";
    host_.QueueDialog(DialogScript(ids::kTemplate)
                          .Select(ids::kMechanismList, 6)
                          .Do([](Dialog& dlg) { EXPECT_EQ(dlg.Item(ids::kMechanismList).GetCurSel(), 6); })
                          .SetText(ids::kMechanism, typed)
                          .Do([&](Dialog& dlg) {
                              EXPECT_EQ(dlg.Item(ids::kMechanismList).GetCurSel(), 0);
                              EXPECT_EQ(dlg.GetItemText(ids::kMechanism), typed);
                          })
                          .Ok());
    EXPECT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_nMechanismSel, 0);
    EXPECT_EQ(d.m_strMechanism, typed);
}

TEST_F(SimDlgTest, SquareSchemeKineticsShowsFiveRowsTwoDetermined)
{
    CSimDlg d;
    FillValid(d);
    host_.QueueDialog(DialogScript(ids::kTemplate).Select(ids::kMechanismList, 10).Click(ids::kKinetics).Cancel());
    host_.QueueDialog(DialogScript(pids::kKineticsTemplate)
                          .Do([](Dialog& k) {
                              int rows = 0, determined = 0;
                              for (int i = 0; i < pids::kRows; ++i) {
                                  rows += k.Item(pids::kFirstEdit[i]).IsVisible();
                                  determined += k.Item(pids::kDetermined[i]).IsVisible();
                                  // "Determined" stands in place of the second value.
                                  if (k.Item(pids::kDetermined[i]).IsVisible()) {
                                      EXPECT_FALSE(k.Item(pids::kSecondEdit[i]).IsVisible());
                                  }
                              }
                              EXPECT_EQ(rows, 5);
                              EXPECT_EQ(determined, 2);
                              EXPECT_EQ(k.GetItemText(pids::kEquationLabel[0]), "A + e = B ");
                              EXPECT_EQ(k.GetItemText(pids::kFirstLabel[0]), "ko");
                              EXPECT_EQ(k.GetItemText(pids::kThirdLabel[0]), "alpha");
                              // Row 3 "A=C" is chemical: kf, kb and no alpha.
                              EXPECT_EQ(k.GetItemText(pids::kFirstLabel[2]), "kf");
                              EXPECT_EQ(k.GetItemText(pids::kSecondLabel[2]), "kb");
                              EXPECT_EQ(k.GetItemText(pids::kThirdLabel[2]), "");
                              EXPECT_FALSE(k.Item(pids::kThirdEditK[2]).IsVisible());
                          })
                          .SetText(pids::kFirstEdit[0], "2.5")
                          .Ok());
    d.DoModal();
    EXPECT_EQ(host_.Dialogs().size(), 2u);
    EXPECT_FLOAT_EQ(d.Mech().m_fRate[1], 2.5f);
}

TEST_F(SimDlgTest, KineticsRowOfADependentElectronTransferReadsDetermined)
{
    CSimK k;
    std::memcpy(k.m_szReactions, "A+e=B\0\0\0B=C", 11);
    k.m_nDependent = 1;
    k.m_dependent[1] = 1;
    host_.QueueDialog(DialogScript(pids::kKineticsTemplate)
                          .Do([](Dialog& dlg) {
                              EXPECT_TRUE(dlg.Item(pids::kDetermined[0]).IsVisible());
                              EXPECT_FALSE(dlg.Item(pids::kSecondEdit[0]).IsVisible());
                              EXPECT_EQ(dlg.GetItemText(pids::kSecondLabel[0]), "Eo");
                              EXPECT_TRUE(dlg.Item(pids::kSecondEdit[1]).IsVisible());
                          })
                          .SetText(pids::kThirdEditK[0], "1.2")
                          .Ok()
                          .Cancel());
    EXPECT_EQ(k.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host_.MessageBoxes().size(), 1u); // alpha above 1
    EXPECT_EQ(k.m_nRows, 2);
}

TEST_F(SimDlgTest, SquareSchemeEquilibriumShowsFourSpeciesAndFiveReactions)
{
    CSimDlg d;
    FillValid(d);
    host_.QueueDialog(DialogScript(ids::kTemplate).Select(ids::kMechanismList, 10).Click(ids::kEquilibrium).Cancel());
    host_.QueueDialog(DialogScript(pids::kEquilibriumTemplate)
                          .Do([](Dialog& e) {
                              const char* labels[] = {"A:", "B:", "C:", "D:"};
                              for (int s = 0; s < 4; ++s) {
                                  EXPECT_EQ(e.GetItemText(pids::kEqSpeciesLabel[s]), labels[s]);
                                  EXPECT_TRUE(e.Item(pids::kEqConcEdit[s]).IsVisible());
                                  EXPECT_FALSE(e.Item(pids::kEqConcEdit[s]).IsEnabled());
                              }
                              EXPECT_FALSE(e.Item(pids::kEqConcEdit[4]).IsVisible());
                              EXPECT_EQ(e.GetItemText(pids::kEquationLabel[4]), "A + D = C + B ");
                              EXPECT_EQ(e.GetItemText(pids::kEquationLabel[5]), "");
                          })
                          .Ok());
    d.DoModal();
    ASSERT_EQ(host_.Dialogs().size(), 2u) << host_.LastMessageText();
    EXPECT_EQ(host_.Dialogs()[1].templateId, pids::kEquilibriumTemplate);
}

TEST_F(SimDlgTest, VariablesRefuseATemperatureBelowAbsoluteZero)
{
    for (const char* t : {"-274", "-273"}) {
        CSimVar v;
        host_.ClearRecords();
        host_.QueueDialog(DialogScript(pids::kVariablesTemplate).SetText(pids::kTemperature, t).Ok().Cancel());
        const bool ok = std::string(t) == "-273";
        EXPECT_EQ(v.DoModal(), ok ? platform::IDOK : platform::IDCANCEL) << t;
        EXPECT_EQ(host_.MessageBoxes().size(), ok ? 0u : 1u) << t;
    }
}

TEST(SimDlgScan, NormalisationAfterTheSweepDialog)
{
    struct Case {
        float init, high, low, polarity, rate;
        float wantInit, wantHigh, wantLow, wantPolarity, wantRate;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 0.8f, 1.0f, 0.1f, 0.5f, 0.8f, 0.2f, 1.0f, 0.1f},  // swapped, polarity kept
        {0.9f, 0.8f, 0.2f, 1.0f, 0.1f, 0.9f, 0.9f, 0.2f, 0.0f, 0.1f},  // high raised to the start
        {0.1f, 0.5f, 0.3f, 0.0f, 0.1f, 0.1f, 0.5f, 0.1f, 1.0f, 0.1f},  // low lowered to the start
        {0.0f, 0.5f, 0.0f, 0.0f, -2.0f, 0.0f, 0.5f, 0.0f, 1.0f, 2.0f}, // starts at low; rate made positive
        {0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.1f},  // starts at high; rate 0
    };
    for (const Case& c : cases) {
        SimDlgValues v;
        v.m_fInitE = c.init;
        v.m_fHighE = c.high;
        v.m_fLowE = c.low;
        v.m_fPolarity = c.polarity;
        v.m_fScanRate = c.rate;
        NormaliseScan(v);
        EXPECT_EQ(v.m_fInitE, c.wantInit);
        EXPECT_EQ(v.m_fHighE, c.wantHigh) << c.init << " " << c.high << " " << c.low;
        EXPECT_EQ(v.m_fLowE, c.wantLow) << c.init << " " << c.high << " " << c.low;
        EXPECT_EQ(v.m_fPolarity, c.wantPolarity) << c.init << " " << c.high << " " << c.low;
        EXPECT_EQ(v.m_fScanRate, c.wantRate);
    }
}

TEST_F(SimDlgTest, ExpParamStoresTheSweepAndTheSegmentsOfTheRun)
{
    CSimDlg d;
    FillValid(d);
    host_.QueueDialog(DialogScript(ids::kTemplate).Click(ids::kExpParam).Cancel());
    host_.QueueDialog(DialogScript(190)
                          .SetText(134, "0.9")
                          .SetText(149, "0.8")
                          .SetText(150, "0.2")
                          .SetText(128, "5")
                          .Select(436, 1)
                          .Ok());
    d.DoModal();
    EXPECT_FLOAT_EQ(d.m_fHighE, 0.9f);
    EXPECT_FLOAT_EQ(d.m_fLowE, 0.2f);
    EXPECT_EQ(d.m_fPolarity, 0.0f);
    EXPECT_EQ(d.m_fSegments, 5.0f);
    EXPECT_EQ(d.m_fSegmentsRun, 5.0f);
}

TEST_F(SimDlgTest, SaveNamesReadBackAndRefusedFiles)
{
    const std::string base = (dir_ / "test").string();
    CSimDlg d;
    FillValid(d);
    d.m_fArea = 0.5f;
    host_.AnswerSaveFile(base);
    host_.AnswerSaveFile(base);
    host_.AnswerSaveFile(base + ".sim");
    host_.AnswerSaveFile(base + ".txt");
    host_.QueueDialog(DialogScript(ids::kTemplate)
                          .Select(ids::kMechanismList, 10)
                          .Click(ids::kSave)
                          .Click(ids::kSave)
                          .Do([](Dialog& dlg) { static_cast<CSimDlg&>(dlg).m_fArea = 0.25f; })
                          .Click(ids::kSave)
                          .Click(ids::kSave)
                          .Cancel());
    d.DoModal();
    ASSERT_EQ(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "File exists, please select from list directory.");
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "File must have a .sim extension.");
    EXPECT_EQ(host_.MessageBoxes()[1].request.caption, "Edit Error");
    EXPECT_FALSE(std::filesystem::exists(base + ".txt"));

    // Read into a fresh dialog: the overwritten values, the text in the box, the selection.
    host_.ClearRecords();
    CSimDlg r;
    FillValid(r);
    host_.AnswerOpenFile({base + ".sim"});
    host_.QueueDialog(DialogScript(ids::kTemplate)
                          .Click(ids::kRead)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.GetItemText(ids::kMechanism), kSquare);
                              EXPECT_EQ(dlg.Item(ids::kMechanismList).GetCurSel(), 10);
                          })
                          .Ok());
    EXPECT_EQ(r.DoModal(), platform::IDOK);
    EXPECT_EQ(r.m_fArea, 0.25f);
    EXPECT_EQ(r.m_strMechanism, kSquare);
    EXPECT_EQ(r.m_nMechanismSel, 10);
    EXPECT_EQ(r.Mech().m_nReactions, 5);

    // A short file, another extension and a missing file leave every value as it was.
    const std::string shortFile = (dir_ / "short.sim").string();
    std::ofstream(shortFile, std::ios::binary) << std::string(100, '\1');
    host_.ClearRecords();
    CSimDlg k;
    FillValid(k);
    k.m_fArea = 3.0f;
    host_.AnswerOpenFile({shortFile});
    host_.AnswerOpenFile({(dir_ / "a.txt").string()});
    host_.AnswerOpenFile({(dir_ / "missing.sim").string()});
    host_.QueueDialog(DialogScript(ids::kTemplate).Click(ids::kRead).Click(ids::kRead).Click(ids::kRead).Cancel());
    k.DoModal();
    ASSERT_EQ(host_.MessageBoxes().size(), 3u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "Not a simulation file.");
    EXPECT_EQ(host_.MessageBoxes()[1].request.text, "Not a simulation file.");
    EXPECT_EQ(host_.MessageBoxes()[2].request.text, "Can not open file for read.");
    EXPECT_EQ(k.m_fArea, 3.0f);
}

TEST_F(SimDlgTest, DocumentValuesGoInAndComeBackOnOk)
{
    CvSimSettings v;
    v.mechanismText = kSquare;
    v.mechanismIndex = 10;
    v.system = 1;
    v.concRange = 2.0f;
    v.distRange = 0.5f;
    v.timeDelay = 12.7f; // whole microseconds in the dialog
    v.initE = 0.3f;
    v.segments = 3.0f;
    v.segmentsReq = 6.0f;
    v.area = 0.2f;
    v.rate[2] = 4.0f;
    v.conc[1] = 1e-3f;
    v.sensIndex = 3;
    CSimDlgForDocument dialog;
    host_.QueueDialog(DialogScript(ids::kTemplate)
                          .Do([](Dialog& dlg) {
                              EXPECT_EQ(dlg.GetItemText(ids::kMechanism), kSquare);
                              EXPECT_EQ(dlg.Item(ids::kMechanismList).GetCurSel(), 10);
                              EXPECT_EQ(dlg.Item(ids::kSystemList).GetCurSel(), 1);
                              EXPECT_EQ(dlg.GetItemText(ids::kTimeDelay), "12");
                          })
                          .SetText(ids::kTimeDelay, "40")
                          .Ok());
    ASSERT_NE(dialog.DoModal(v), platform::IDCANCEL);
    EXPECT_EQ(v.timeDelay, 40.0f);
    EXPECT_EQ(v.mechanismText, kSquare);
    EXPECT_EQ(v.mechanismIndex, 10);
    EXPECT_EQ(v.system, 1);
    EXPECT_EQ(v.concRange, 2.0f);
    EXPECT_EQ(v.initE, 0.3f);
    EXPECT_EQ(v.segments, 3.0f);
    EXPECT_EQ(v.segmentsReq, 6.0f);
    EXPECT_EQ(v.area, 0.2f);
    EXPECT_EQ(v.rate[2], 4.0f);
    EXPECT_EQ(v.conc[1], 1e-3f);
    EXPECT_EQ(v.sensIndex, 3);

    // Cancel hands nothing back.
    host_.QueueDialog(DialogScript(ids::kTemplate).SetText(ids::kTimeDelay, "41").Cancel());
    EXPECT_EQ(dialog.DoModal(v), platform::IDCANCEL);
    EXPECT_EQ(v.timeDelay, 40.0f);
}

TEST_F(SimDlgTest, OkChecksTheRangesOfTheFields)
{
    // Typed from the field table: control, refused below, accepted low end, accepted high end,
    // refused above.
    struct Case {
        int id;
        const char *below, *low, *high, *above;
    };
    const Case cases[] = {
        {ids::kConcRange, "0.0009", "0.001", "100000", "100001"},
        {ids::kDistRange, "0.0009", "0.001", "10", "10.01"},
        {ids::kTimeDelay, "-1", "0", "2000000000", "2000000001"},
    };
    for (const Case& c : cases) {
        for (const char* text : {c.below, c.low, c.high, c.above}) {
            const bool ok = text == c.low || text == c.high;
            CSimDlg d;
            FillValid(d);
            host_.ClearRecords();
            host_.QueueDialog(DialogScript(ids::kTemplate).SetText(c.id, text).Ok().Cancel());
            EXPECT_EQ(d.DoModal(), ok ? platform::IDOK : platform::IDCANCEL) << c.id << " " << text;
            EXPECT_EQ(host_.MessageBoxes().size(), ok ? 0u : 1u) << c.id << " " << text;
        }
    }
}

} // namespace
} // namespace qrx
