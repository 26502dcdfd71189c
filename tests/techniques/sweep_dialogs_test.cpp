#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/scripted/exchange_probe.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/dialogs/sweep_dialogs.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

struct DialogCase {
    const char* name;
    int templateId;
    const char* caption;
    std::function<std::unique_ptr<Dialog>()> make;
};

const std::vector<DialogCase>& Cases()
{
    static const std::vector<DialogCase> cases = {
        {"CCvSm00d", 820, "Cyclic Voltammetry Parameters", [] { return std::make_unique<CCvSm00d>(); }},
        {"CCvSm02D", 821, "Cyclic Voltammetry Parameters", [] { return std::make_unique<CCvSm02D>(); }},
        {"CLsvWkC", 646, "Linear Sweep Voltammetry Parameters", [] { return std::make_unique<CLsvWkC>(); }},
        {"CLsvSm02C", 720, "Linear Sweep Voltammetry Parameters", [] { return std::make_unique<CLsvSm02C>(); }},
        {"CScvWkC", 649, "Staircase Voltammetry Parameters", [] { return std::make_unique<CScvWkC>(); }},
        {"CScvBpC", 658, "Staircase Voltammetry Parameters", [] { return std::make_unique<CScvBpC>(); }},
        {"CTafelWkC", 654, "Tafel Plot Parameters", [] { return std::make_unique<CTafelWkC>(); }},
    };
    return cases;
}

TEST(SweepDialogs, EveryDialogBindsItsControlsAndHasTheButtonRow)
{
    for (const DialogCase& c : Cases()) {
        auto d = c.make();
        EXPECT_EQ(d->TemplateId(), c.templateId) << c.name;
        EXPECT_EQ(d->Template().caption, c.caption) << c.name;
        d->ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(*d, d->GetBindings()).empty()) << c.name;
        for (int id : {1, 2, kIdHelpButton}) EXPECT_TRUE(d->HasControl(id)) << c.name << " " << id;
    }
}

TEST(SweepDialogs, ExchangeTablesAcceptTheirBoundsAndRefuseBeyond)
{
    ScriptedHost host;
    host.Install();
    for (const DialogCase& c : Cases()) {
        for (const auto& m : platform::ProbeExchangeTable(c.make, host))
            ADD_FAILURE() << c.name << " control " << m.controlId << " typed " << m.typed << ": expected "
                          << m.expected << ", got " << m.got;
    }
}

TEST(SweepDialogs, RangeMessagesNameTheBoundsAndTheFirstBadFieldWins)
{
    ScriptedHost host;
    host.Install();
    CTafelWkC tafel;
    tafel.m_nSegments = 1;
    tafel.m_fScanRate = 0.001f;
    tafel.m_nSens = 5;
    host.QueueDialog(DialogScript(654).SetText(128, "3").SetText(137, "0.02").Ok().Cancel());
    EXPECT_EQ(tafel.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host.LastMessageText(), "Enter an integer between 1 and 2.");
    EXPECT_EQ(host.MessageBoxes().size(), 1u);

    CCvSm00d cv;
    cv.m_nSegments = 2;
    cv.m_fScanRate = 0.1f;
    cv.m_fSampleInterval = 0.001f;
    host.QueueDialog(DialogScript(820).SetText(138, "0.065").Ok().SetText(138, "0.064").Ok());
    EXPECT_EQ(cv.DoModal(), platform::IDOK);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between 0.0001 and 0.064.");
    EXPECT_FLOAT_EQ(cv.m_fSampleInterval, 0.064f);
}

TEST(SweepDialogs, ListsAreFilledAfterTheLoadAndShowTheMembersPositions)
{
    ScriptedHost host;
    host.Install();
    CCvSm00d cv;
    cv.m_nSegments = 2;
    cv.m_fScanRate = 0.1f;
    cv.m_fSampleInterval = 0.001f;
    cv.m_nPolarity = 1;
    cv.m_nSens = 12;   // beyond the twelve items: nothing selected, -1 back after OK
    cv.m_nSensList = 2;
    cv.m_bAutoSens = 5;
    host.QueueDialog(DialogScript(820)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(436).GetItemText(0), "Negative");
                             EXPECT_EQ(d.Item(436).GetCurSel(), 1);
                             EXPECT_EQ(d.Item(321).GetCount(), 12);
                             EXPECT_EQ(d.Item(321).GetItemText(0), "2.e-001");
                             EXPECT_EQ(d.Item(321).GetItemText(11), "1.e-012");
                             EXPECT_EQ(d.Item(321).GetCurSel(), -1);
                             EXPECT_EQ(d.Item(523).GetCheck(), 0);
                         })
                         .Ok());
    ASSERT_EQ(cv.DoModal(), platform::IDOK);
    EXPECT_EQ(cv.m_nSens, -1);
    EXPECT_EQ(cv.m_bAutoSens, 0);
    EXPECT_EQ(SensitivityListItems(0).front(), "1.e-003");
    EXPECT_EQ(SensitivityListItems(0).size(), 10u);
    EXPECT_TRUE(SensitivityListItems(3).empty());
}

TEST(SweepDialogs, ElectrodeTwoRadioGroupFollowsTheLastFlagAndSetsOneFlag)
{
    ScriptedHost host;
    host.Install();
    CCvSm02D cv;
    cv.m_nSegments = 2;
    cv.m_fScanRate = 0.1f;
    cv.m_fSampleInterval = 0.001f;
    cv.m_bE2Scan = cv.m_bE2DiffScan = 1;
    host.QueueDialog(DialogScript(821)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.GetRadioIndex(201), 3);
                             EXPECT_FALSE(d.Item(522).IsEnabled());
                             EXPECT_TRUE(d.Item(1257).IsEnabled());
                             EXPECT_EQ(d.Item(510).GetCount(), 12);
                         })
                         .Click(203)   // Scan: both fields off, still validated
                         .Do([](Dialog& d) {
                             EXPECT_FALSE(d.Item(522).IsEnabled());
                             EXPECT_FALSE(d.Item(1257).IsEnabled());
                             d.SetItemText(1257, "9");
                         })
                         .Ok()
                         .Do([](Dialog& d) { d.SetItemText(1257, "0"); })
                         .Click(202)
                         .Ok());
    ASSERT_EQ(cv.DoModal(), platform::IDOK);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between -5 and 5.");
    EXPECT_EQ(cv.m_bE2On, 1);
    EXPECT_EQ(cv.m_bE2Scan, 0);
    EXPECT_EQ(cv.m_bE2DiffScan, 0);
    EXPECT_EQ(cv.m_nE2Mode, 1);
}

TEST(SweepDialogs, StaircaseScanBoxTogglesThePotentialField)
{
    ScriptedHost host;
    host.Install();
    CScvBpC scv;
    scv.m_nSegments = 2;
    scv.m_fIncrE = 0.004f;
    scv.m_fSampleWidth = 0.0167f;
    scv.m_fStepPeriod = 0.2f;
    scv.m_bE2Scan = 1;
    host.QueueDialog(DialogScript(658)
                         .Do([](Dialog& d) { EXPECT_FALSE(d.Item(522).IsEnabled()); })
                         .Click(538)
                         .Do([](Dialog& d) { EXPECT_TRUE(d.Item(522).IsEnabled()); })
                         .Ok());
    ASSERT_EQ(scv.DoModal(), platform::IDOK);
    EXPECT_EQ(scv.m_bE2Scan, 0);
}

} // namespace
} // namespace qrx
