// The technique dialogs of every family, walked through the catalogue: exchange tables against
// a second transcription of the dialog tables, the generic probe, lists, and the pins of the
// pulse, step and galvanostatic dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "platform/scripted/exchange_probe.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialog_walker.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"

namespace qrx {
namespace {

using platform::BindKind;
using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using test::Describe;
using test::Entry;
using test::MinText;
using test::Transcript;

const std::vector<Transcript>& Transcripts()
{
    static const std::vector<Transcript> t = {
        {"CDpvWkC", 640, "Differential Pulse Voltammetry Parameters",
         "154:f[-0.5,0.5] 135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.01,50] 152:f[0.001,10] "
         "139:f[0,100000] 155:f[0.0001,10] 321:l"},
        {"CDpvBpC", 659, "Differential Pulse Voltammetry",
         "154:f[-0.5,0.5] 135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.01,50] 152:f[0.001,10] "
         "139:f[0,100000] 155:f[0.0001,10] 321:l 521:c 538:c 522:f[-10,10] 510:l"},
        {"CNpvWkC", 648, "Normal Pulse Voltammetry Parameters",
         "135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.01,50] 152:f[0.001,10] 139:f[0,100000] "
         "155:f[0.0001,10] 321:l"},
        {"CNpvBpC", 657, "Normal Pulse Voltammetry Parameters",
         "135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.01,50] 152:f[0.001,10] 139:f[0,100000] "
         "155:f[0.0001,10] 321:l 521:c 538:c 522:f[-10,10] 510:l"},
        {"CSwvWkC", 652, "Square Wave Voltammetry Parameters",
         "154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[1,100000] 153:f[0.001,0.05] 139:f[0,100000] 321:l"},
        {"CSwvBpC", 653, "Square Wave Voltammetry Parameters",
         "154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[1,100000] 153:f[0.001,0.05] 139:f[0,100000] 321:l "
         "521:c 538:c 522:f[-10,10] 510:l"},
        {"CDnpvWkC", 638, "Differential Normal Pulse Voltammetry",
         "450:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.05,50] 157:f[0.01,10] "
         "540:f[0.01,10] 139:f[0,100000] 155:f[0.001,0.5] 321:l"},
        {"CCaWkC", 632, "Chronoamperometry Parameters",
         "1062:c 128:i[1,320] 149:f[-10,10] 134:f[-10,10] 150:f[-10,10] 152:f[0.0001,1000] 139:f[0,100000] "
         "138:f[1e-06,10] 436:l 321:l"},
        {"CCaBpC", 634, "Chronoamperometry Parameters",
         "1062:c 128:i[1,320] 149:f[-10,10] 134:f[-10,10] 150:f[-10,10] 152:f[0.0001,1000] 139:f[0,100000] "
         "138:f[1e-06,10] 436:l 321:l 521:c 510:l 522:f[-10,10] 538:c"},
        {"CCcWkC", 633, "Chronocoulometry Parameters",
         "128:i[1,320] 135:f[-10,10] 134:f[-10,10] 152:f[0.0001,1000] 139:f[0,100000] 138:f[1e-06,10] 321:l"},
        {"CBeWkC", 725, "Bulk Electrolysis with Coulometry Parameters",
         "503:f[-10,10] 504:f[0,100000] 134:f[-10,10] 477:f[0,100] 138:f[0.01,100] 321:l 523:c "
         "1681:f[10,1e+08]"},
        {"CStepWkC", 651, "Multi-Potential Steps Parameters",
         "128:i[1,10000] 134:f[-10,10] 1076:f[-10,10] 1077:f[-10,10] 1080:f[-10,10] 1084:f[-10,10] "
         "1088:f[-10,10] 1092:f[-10,10] 1094:f[-10,10] 1097:f[-10,10] 1099:f[-10,10] 1101:f[-10,10] "
         "1103:f[-10,10] 1105:f[-10,10] 139:f[0,100000] 1072:f[0.001,10000] 1075:f[0,10000] 1081:f[0,10000] "
         "1085:f[0,10000] 1089:f[0,10000] 1093:f[0,10000] 1096:f[0,10000] 1098:f[0,10000] 1100:f[0,10000] "
         "1102:f[0,10000] 1104:f[0,10000] 1106:f[0,10000] 1095:f[0.0001,1] 321:l"},
        {"CSsf", 343, "Sweep-Step Function Parameters",
         "1071:f[-10,10] 1074:f[-10,10] 1079:f[-10,10] 1083:f[-10,10] 1087:f[-10,10] 1091:f[-10,10] "
         "1070:f[-10,10] 1073:f[-10,10] 1078:f[-10,10] 1082:f[-10,10] 1086:f[-10,10] 1090:f[-10,10] "
         "1076:f[-10,10] 1077:f[-10,10] 1080:f[-10,10] 1084:f[-10,10] 1088:f[-10,10] 1092:f[-10,10] "
         "1072:f[0,10000] 1075:f[0,10000] 1081:f[0,10000] 1085:f[0,10000] 1089:f[0,10000] 1093:f[0,10000] "
         "351:f[0.0001,50] 352:f[0.0001,50] 353:f[0.0001,50] 354:f[0.0001,50] 355:f[0.0001,50] "
         "356:f[0.0001,50] 134:f[-10,10] 139:f[0,100000] 1095:f[0.0001,1] 1094:f[0.001,0.05] 321:l 1062:c"},
        {"CCpSmC", 713, "Chronopotentiometry Parameters",
         "128:i[1,1000000] 149:f[-10,10] 150:f[-10,10] 449:f[-2,2] 450:f[-2,2] 138:f[1e-05,32] "
         "524:f[0.005,100000] 525:f[0.005,100000] 377:l 201:r 1550:f[0,100000] 1551:f[0,100000] 203:r"},
        {"CCpcrSmC", 712, "Chronopotentiometry with Current Ramp Parameters",
         "149:f[-10,10] 150:f[-10,10] 449:f[-2,2] 450:f[-2,2] 138:f[1e-05,32] 137:f[1e-12,0.1]"},
        {"CCpcsSmC", 714, "Multi-Current Steps Parameters",
         "128:i[1,10000] 1076:f[-2,2] 1077:f[-2,2] 1080:f[-2,2] 1084:f[-2,2] 1088:f[-2,2] 1092:f[-2,2] "
         "1094:f[-2,2] 1097:f[-2,2] 1099:f[-2,2] 1101:f[-2,2] 1103:f[-2,2] 1105:f[-2,2] "
         "1072:f[0.001,100000] 1075:f[0,100000] 1081:f[0,100000] 1085:f[0,100000] 1089:f[0,100000] "
         "1093:f[0,100000] 1096:f[0,100000] 1098:f[0,100000] 1100:f[0,100000] 1102:f[0,100000] "
         "1104:f[0,100000] 1106:f[0,100000] 1095:f[1e-05,1] 149:f[-10,10] 150:f[-10,10]"},
        {"CPsaWkB", 517, "Potentiometric Stripping Analysis Parameters",
         "456:f[-10,10] 457:f[0,100000] 135:f[-10,10] 139:f[0,100000] 138:f[0.0001,50] 458:f[0,2]"},
        {"COcptWkD", 832, "Open Circuit Potential - Time Parameters",
         "149:f[-10,10] 150:f[-10,10] 138:f[1e-06,50] 158:f[0.001,500000]"},
        {"CLvdt", 780, "Linear Variable Diff Transformer Parameters",
         "321:l 154:f[1,4] 157:f[100,10000] 158:f[5,10000] 156:f[0.01,5]"},
        {"CSmpl", 728, "Sampling Scheme Parameters",
         "1524:l 1378:l 1525:l 1526:l 321:l 273:f[0,360] 1530:i[16,65536] 138:f[1e-06,1] "
         "1529:f[1e-05,2e+06] 1531:c 1527:l 1263:c 134:f[-10,10] 154:f[0.0001,1]"},
    };
    return t;
}

// Types every ranged field's minimum.
std::function<void(Dialog&)> TypeMinimums(const std::vector<platform::Binding>& table)
{
    return [&table](Dialog& dd) {
        for (const platform::Binding& b : table)
            if (b.HasRange()) dd.SetItemText(b.controlId, MinText(b));
    };
}

TEST(TechniqueDialogs, ExchangeTablesMatchTheSecondTranscription) { test::ExpectTranscriptsMatch(Transcripts()); }

TEST(TechniqueDialogs, CatalogueListsEveryClassOnceInTemplateOrderWithItsControls)
{
    const auto& all = TechniqueDialogCatalogue();
    ASSERT_EQ(all.size(), 54u); // 53 technique dialogs and the manual sensitivity dialog
    for (size_t i = 0; i < all.size(); ++i) {
        auto d = all[i].make();
        if (i > 0) { EXPECT_LT(all[i - 1].templateId, all[i].templateId); }
        EXPECT_EQ(d->TemplateId(), all[i].templateId) << all[i].className;
        d->ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(*d, d->GetBindings()).empty()) << all[i].className;
        for (int id : {1, 2, platform::ID_HELP}) EXPECT_TRUE(d->HasControl(id)) << all[i].className << " " << id;
    }
    // Constructor defaults: numbers 0, check boxes clear, lists and radio groups without a choice.
    // The A.C. impedance dialog's band grid and bias list start elsewhere (tested with it).
    test::WalkDefaults(all, {"CImpSmD"});
}

TEST(TechniqueDialogs, EveryExchangeTablePassesTheProbe) { test::WalkProbe(TechniqueDialogCatalogue()); }

// Every list member beyond its list shows nothing and comes back -1; every check member of 5
// shows clear and comes back 0, of 2 shows checked and comes back 1 (two-state boxes).
TEST(TechniqueDialogs, OutOfRangeListAndCheckMembersComeBackCleared)
{
    test::WalkOutOfRangeMembers(TechniqueDialogCatalogue());
}

TEST(TechniqueDialogs, CancelAndTheCloseBoxValidateNothing)
{
    test::WalkCancelValidatesNothing(TechniqueDialogCatalogue());
}

// Typed values against each dialog's own ranges.
TEST(TechniqueDialogs, FieldsAcceptAndRefuseAsTheirRangesSay)
{
    struct Case {
        const char* className;
        int id;
        const char* typed;
        const char* expected; // "" accepted
    };
    const char* amp = "Enter a number between 0.001 and 0.5.";
    const char* incr = "Enter a number between 0.001 and 0.05.";
    const Case cases[] = {
        {"CDpvWkC", 154, "-0.05", ""},
        {"CSwvWkC", 154, "-0.05", amp},
        {"CDnpvWkC", 154, "-0.05", amp},
        {"CSwvWkC", 157, "100000", ""},
        {"CSwvBpC", 157, "100001", "Enter a number between 1 and 100000."},
        {"CDpvWkC", 153, "0.0009", incr},
        {"CDpvBpC", 153, "0.051", incr},
        {"CNpvWkC", 153, "0.051", incr},
        {"CNpvBpC", 153, "0.0009", incr},
        {"CSwvWkC", 153, "0.0009", incr},
        {"CSwvBpC", 153, "0.051", incr},
        {"CDnpvWkC", 153, "0.0009", incr},
        {"CCaWkC", 128, "321", "Enter an integer between 1 and 320."},
        {"CCcWkC", 128, "321", "Enter an integer between 1 and 320."},
        {"CBeWkC", 1681, "9", "Enter a number between 10 and 1e+008."},
        {"CStepWkC", 1072, "0", "Enter a number between 0.001 and 10000."},
        {"CStepWkC", 1075, "0", ""},
        {"CStepWkC", 1106, "0", ""},
        {"CSsf", 351, "0.00005", "Enter a number between 0.0001 and 50."},
        {"CSsf", 356, "0.00005", "Enter a number between 0.0001 and 50."},
        {"CCpSmC", 449, "-2", ""},
        {"CCpSmC", 449, "-2.1", "Enter a number between -2 and 2."},
        {"CCpSmC", 524, "0.004", "Enter a number between 0.005 and 100000."},
        {"CCpcrSmC", 137, "0.2", "Enter a number between 1e-012 and 0.1."},
        {"CPsaWkB", 458, "-0.001", "Enter a number between 0 and 2."},
        {"CSmpl", 1529, "3e6", "Enter a number between 1e-005 and 2e+006."},
        {"CSmpl", 1530, "15", "Enter an integer between 16 and 65536."},
        {"CSmpl", 1530, "65536", ""},
        {"CCpcsSmC", 1072, "0", "Enter a number between 0.001 and 100000."},
        {"CCpcsSmC", 1106, "0", ""},
    };
    ScriptedHost host;
    host.Install();
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = Entry(c.className);
        ASSERT_NE(e, nullptr) << c.className;
        auto d = e->make();
        DialogScript script(e->templateId);
        const auto& table = d->GetBindings().List();
        script.Do(TypeMinimums(table));
        script.SetText(c.id, c.typed).Ok().Cancel();
        host.ClearRecords();
        host.QueueDialog(std::move(script));
        const int result = d->DoModal();
        if (*c.expected == 0) {
            EXPECT_EQ(result, platform::IDOK)
                << c.className << " " << c.id << " " << c.typed << ": " << host.LastMessageText();
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << c.className << " " << c.id << " " << c.typed;
            EXPECT_EQ(host.LastMessageText(), c.expected) << c.className << " " << c.id << " " << c.typed;
        }
    }
}

TEST(TechniqueDialogs, ListsHoldTheirItems)
{
    ScriptedHost host;
    host.Install();
    // Chronocoulometry: the twelve decades, then the charge sensitivities at 12..15.
    const std::vector<std::string> cc1 = {"1.e-001",   "1.e-002",   "1.e-003",   "1.e-004",  "1.e-005", "1.e-006",
                                          "1.e-007",   "1.e-008",   "1.e-009",   "1.e-010",  "1.e-011", "1.e-012",
                                          "1.e-6 C/V", "1.e-7 C/V", "1.e-8 C/V", "1.e-9 C/V"};
    EXPECT_EQ(ChargeSensitivityListItems(1), cc1);
    EXPECT_EQ(ChargeSensitivityListItems(0).size(), 14u);
    EXPECT_EQ(ChargeSensitivityListItems(0).front(), "1.e-003");
    EXPECT_EQ(ChargeSensitivityListItems(0).back(), "1.e-9 C/V");
    EXPECT_EQ(ChargeSensitivityListItems(2).front(), "2.e-001");
    EXPECT_EQ(ChargeSensitivityListItems(2).size(), 12u);
    EXPECT_EQ(ChargeSensitivityListItems(3).front(), "1.e-001");
    EXPECT_EQ(ChargeSensitivityListItems(3).size(), 12u);
    EXPECT_TRUE(ChargeSensitivityListItems(4).empty());

    CCcWkC cc;
    cc.m_nSteps = 1;
    cc.m_fPulseWidth = 0.25f;
    cc.m_fSampleInterval = 0.001f;
    cc.m_nSens = 15;
    host.QueueDialog(DialogScript(633)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(321).GetCount(), 16);
                             EXPECT_EQ(d.Item(321).GetItemText(d.Item(321).GetCurSel()), "1.e-9 C/V");
                         })
                         .Ok());
    ASSERT_EQ(cc.DoModal(), platform::IDOK);
    EXPECT_EQ(cc.m_nSens, 15);

    CSmpl smpl;
    smpl.m_fSampleInterval = 0.001f;
    smpl.m_fFrequency = 10.0f;
    smpl.m_nPoints = 4096;
    smpl.m_fAmplitude = 0.1f;
    smpl.m_nSens = 0;
    smpl.m_nChannel = 1;
    smpl.m_nGain = {1, 0, 1, 0};
    host.QueueDialog(DialogScript(728)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(321).GetCount(), 13);
                             EXPECT_EQ(d.Item(321).GetItemText(d.Item(321).GetCurSel()), "1.e-000");
                             EXPECT_EQ(d.Item(321).GetItemText(12), "1.e-012");
                             EXPECT_EQ(d.Item(1527).GetCount(), 10);
                             EXPECT_EQ(d.Item(1527).GetItemText(d.Item(1527).GetCurSel()), "Potential");
                             EXPECT_EQ(d.Item(1527).GetItemText(9), "8");
                             EXPECT_EQ(d.Item(1378).GetItemText(d.Item(1378).GetCurSel()), "10");
                             EXPECT_EQ(d.Item(1524).GetItemText(d.Item(1524).GetCurSel()), "1");
                         })
                         .Select(1526, 1)
                         .Ok());
    ASSERT_EQ(smpl.DoModal(), platform::IDOK);
    EXPECT_EQ(smpl.m_nGain[3], 1);

    CCpSmC cp;
    cp.m_nSegments = 1;
    cp.m_fCathodicTime = cp.m_fAnodicTime = 10.0f;
    cp.m_fSampleInterval = 0.1f;
    cp.m_nPolarity = 1;
    cp.m_nAuxSignal = 2;
    host.QueueDialog(DialogScript(713)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(377).GetItemText(0), "Cathodic");
                             EXPECT_EQ(d.Item(377).GetItemText(1), "Anodic");
                             EXPECT_EQ(d.Item(377).GetCurSel(), 1);
                             EXPECT_EQ(d.GetRadioIndex(201), -1);
                             EXPECT_EQ(d.Item(205).GetCheck(), 1);
                         })
                         .Click(202)
                         .Ok());
    ASSERT_EQ(cp.DoModal(), platform::IDOK);
    EXPECT_EQ(cp.m_nSwitchPriority, 1);
    EXPECT_EQ(cp.m_nAuxSignal, 2);

    CLvdt lvdt;
    lvdt.m_fAmplitude = 1;
    lvdt.m_fFrequency = 100;
    lvdt.m_fSampleInterval = 0.1f;
    lvdt.m_fRunTime = 10;
    host.QueueDialog(DialogScript(780)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(321).GetCount(), 12);
                             EXPECT_EQ(d.Item(321).GetItemText(0), "1.e-001");
                         })
                         .Cancel());
    lvdt.DoModal();

    CSsf ssf;
    ssf.m_bSensList02 = 1;
    host.QueueDialog(
        DialogScript(343).Do([](Dialog& d) { EXPECT_EQ(d.Item(321).GetItemText(0), "2.e-001"); }).Cancel());
    ssf.DoModal();
}

TEST(TechniqueDialogs, ElectrodeTwoBoxEnablesThePotentialWhileClear)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CDpvBpC", "CNpvBpC", "CSwvBpC", "CCaBpC"}) {
        const TechniqueDialogEntry* e = Entry(name);
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([name](Dialog& dd) {
                                 EXPECT_TRUE(dd.Item(522).IsEnabled()) << name;
                                 EXPECT_EQ(dd.Item(510).GetCount(), 12) << name;
                             })
                             .Click(538)
                             .Do([name](Dialog& dd) { EXPECT_FALSE(dd.Item(522).IsEnabled()) << name; })
                             .Cancel());
        d->DoModal();
    }
    EXPECT_EQ(Entry("CCaBpC")->make()->Template().Find(538)->caption, "Step");
}

// Group boxes and the labels of the step groups, in template order.
TEST(TechniqueDialogs, StepGroupsCarryTheirCaptionsAndLabels)
{
    auto captions = [](const char* className, platform::ControlKind kind) {
        std::vector<std::string> out;
        const auto dialog = Entry(className)->make();
        for (const platform::ControlTemplate& c : dialog->Template().controls)
            if (c.kind == kind) out.push_back(c.caption);
        return out;
    };
    const std::vector<std::string> sequences = {"Sequence 1: Sweep", "Sequence 2: Step",   "Sequence 3: Sweep",
                                                "Sequence 4: Step",  "Sequence 5: Sweep",  "Sequence 6: Step",
                                                "Sequence 7 Sweep",  "Sequence 8: Step",   "Sequence 9: Sweep",
                                                "Sequence 10: Step", "Sequence 11: Sweep", "Sequence 12: Step"};
    EXPECT_EQ(captions("CSsf", platform::ControlKind::GroupBox), sequences);
    const std::vector<std::string> steps = {"Step 1", "Step 2", "Step 3", "Step 4",  "Step 5",  "Step 6",
                                            "Step 7", "Step 8", "Step 9", "Step 10", "Step 11", "Step 12"};
    EXPECT_EQ(captions("CStepWkC", platform::ControlKind::GroupBox), steps);
    EXPECT_EQ(captions("CCpcsSmC", platform::ControlKind::GroupBox), steps);

    // Multi-current steps: the leaders change after step 5 (currents) and step 6 (times).
    const std::vector<std::string> labels = captions("CCpcsSmC", platform::ControlKind::Static);
    ASSERT_GE(labels.size(), 24u);
    EXPECT_EQ(labels[8], "Step i (A) .............."); // step 5
    EXPECT_EQ(labels[10], "Step i (A) ............."); // step 6
    EXPECT_EQ(labels[11], "Step Time (s) .......");    // step 6
    EXPECT_EQ(labels[13], "Step Time (s) ........");   // step 7
    EXPECT_EQ(captions("CCpSmC", platform::ControlKind::GroupBox),
              (std::vector<std::string>{"Current Switching Priority",
                                        "Auxiliary Signal Recording When Sample Interval >= 0.0005 s"}));
}

} // namespace
} // namespace qrx
