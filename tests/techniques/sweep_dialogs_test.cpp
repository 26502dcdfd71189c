#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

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

// The tests' own transcription of the sweep dialogs' fields in exchange order:
// "id:kind[min,max]", kind f (single-precision real, 6 significant digits), i (whole number),
// l (list), c (check box), r (radio group).
const char* ExpectedExchange(const std::string& name)
{
    static const std::map<std::string, const char*> t = {
        {"CCvSm00d", "128:i[1,1000000] 149:f[-10,10] 134:f[-10,10] 150:f[-10,10] 139:f[0,100000] "
                     "137:f[1e-06,10000] 138:f[0.0001,0.064] 436:l 321:l 523:c 1062:c 1461:c 135:f[-10,10]"},
        {"CCvSm02D", "128:i[1,1000000] 522:f[-10,10] 149:f[-10,10] 134:f[-10,10] 150:f[-10,10] 139:f[0,100000] "
                     "138:f[0.0001,0.064] 137:f[1e-06,10000] 436:l 321:l 510:l 1257:f[-5,5] 201:r 523:c 1062:c "
                     "1461:c 135:f[-10,10] 1063:c"},
        {"CLsvWkC", "523:c 1062:c 135:f[-10,10] 134:f[-10,10] 139:f[0,100000] 138:f[0.0001,0.064] "
                    "137:f[1e-06,20000] 321:l 1114:c"},
        {"CLsvSm02C", "522:f[-10,10] 134:f[-10,10] 139:f[0,100000] 138:f[0.0001,0.064] 137:f[1e-06,10000] 321:l "
                      "510:l 1257:f[-0.2,0.2] 201:r 1062:c 135:f[-10,10] 1114:c 523:c 1063:c"},
        {"CScvWkC", "128:i[1,1000] 135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.001,2500] "
                    "139:f[0,100000] 155:f[0.0001,50] 321:l"},
        {"CScvBpC", "128:i[1,1000] 135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.05] 156:f[0.001,2500] "
                    "139:f[0,100000] 155:f[0.0001,50] 321:l 521:c 538:c 522:f[-10,10] 510:l"},
        {"CTafelWkC", "523:c 321:l 128:i[1,2] 135:f[-10,10] 134:f[-10,10] 139:f[0,100000] 278:f[0,100000] "
                      "137:f[1e-06,0.01]"},
    };
    auto it = t.find(name);
    return it == t.end() ? "" : it->second;
}

std::string Describe(const Dialog& d)
{
    std::ostringstream s;
    bool first = true;
    for (const platform::Binding& b : d.GetBindings().List()) {
        if (!first) s << ' ';
        first = false;
        s << b.controlId << ':';
        switch (b.kind) {
        case platform::BindKind::Float: s << 'f'; break;
        case platform::BindKind::Double: s << 'd'; break;
        case platform::BindKind::Int: s << 'i'; break;
        case platform::BindKind::ComboIndex: s << 'l'; break;
        case platform::BindKind::Check: s << 'c'; break;
        case platform::BindKind::Radio: s << 'r'; break;
        default: s << '?'; break;
        }
        if (b.HasRange() && b.kind == platform::BindKind::Int)
            s << '[' << (long long)*b.min << ',' << (long long)*b.max << ']';
        else if (b.HasRange()) s << '[' << *b.min << ',' << *b.max << ']';
    }
    return s.str();
}

TEST(SweepDialogs, ExchangeTablesMatchTheTestsOwnTranscription)
{
    for (const DialogCase& c : Cases()) {
        auto d = c.make();
        EXPECT_EQ(Describe(*d), ExpectedExchange(c.name)) << c.name;
    }
}

TEST(SweepDialogs, EveryDialogBindsItsControlsAndHasTheButtonRow)
{
    for (const DialogCase& c : Cases()) {
        auto d = c.make();
        EXPECT_EQ(d->TemplateId(), c.templateId) << c.name;
        EXPECT_EQ(d->Template().caption, c.caption) << c.name;
        d->ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(*d, d->GetBindings()).empty()) << c.name;
        for (int id : {1, 2, platform::ID_HELP}) EXPECT_TRUE(d->HasControl(id)) << c.name << " " << id;
    }
}

TEST(SweepDialogs, ExchangeTablesAcceptTheirBoundsAndRefuseBeyond)
{
    ScriptedHost host;
    host.Install();
    for (const DialogCase& c : Cases()) {
        for (const auto& m : platform::ProbeExchangeTable(c.make, host))
            ADD_FAILURE() << c.name << " control " << m.controlId << " typed " << m.typed << ": expected " << m.expected
                          << ", got " << m.got;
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
    cv.m_nSens = 12; // beyond the twelve items: nothing selected, -1 back after OK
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
                         .Click(203) // Scan: both fields off, still validated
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
