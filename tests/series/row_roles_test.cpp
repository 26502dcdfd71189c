// The shared dialog behaviours as row roles, on small tables of their own: the toggle, the
// "All" row, "^", QCM On against Auto Sens, followed and flag radios, member-bound lists, the
// cutoff rule, the button acting as OK with a flag, and the "Also apply to" channel group.
#include <gtest/gtest.h>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/ui_host.h"
#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/field_rows.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/manual_sensitivity.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---------------------------------------------------------------- electrodes 2..8 and All

struct ElectrodeFields {
    float m_fInitE = 0;
    // Element k of each array belongs to electrode k + 2: index 0 is electrode 2 and index 6 is
    // electrode 8. The id tables below use the same index.
    std::array<int, 7> m_bElecOn{};
    std::array<int, 7> m_bElecStep{};
    std::array<float, 7> m_fElecE{};
    std::array<int, 7> m_nElecSens{};
    // The "All" list starts at 3 while the elements of m_nElecSens start at 0, so a test can tell
    // whether the list opens from this member or from the elements.
    int m_bAllOn = 0, m_bAllStep = 0, m_nAllSens = 3;
    float m_fAllE = 0;
};

// Control ids by electrode index. They do not run in numeric order, so an id has to be looked up
// by its position: electrode 4 is index 2, with potential box 532 and step box 1201. The tests
// write these ids out as plain numbers and depend on the order here.
constexpr int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
constexpr int kStep[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
constexpr int kE[7] = {522, 535, 532, 523, 536, 533, 529};
constexpr int kSens[7] = {510, 511, 512, 513, 515, 514, 516};

// Builds the table on the first call and returns the same object from then on, so every
// CElectrodes is made from one shared, constant table.
const DialogTable<ElectrodeFields>& ElectrodeTable()
{
    using F = ElectrodeFields;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        DialogTable<F> d{992, "Electrodes", 300, 200, {}};
        // A running number handed to the rows in turn. Each electrode takes four: electrode 2 gets
        // 2 to 5, electrode 3 gets 6 to 9, electrode 8 ends at 29 and "All On" gets 30. A row
        // inserted in the loop shifts everything after it.
        int order = 1;
        d.rows.push_back(R::Real(134, "&Init E (V) ....", -2, 2, order++, QRX_MEMBER(F, m_fInitE)));
        for (int k = 0; k < 7; ++k) {
            const std::string n = std::to_string(k + 2);
            d.rows.push_back(R::Check(kOn[k], "On " + n, order++, QRX_ELEMENT(F, m_bElecOn, k)));
            // Without a second argument the toggle works inverted: the potential is enabled while
            // the box is clear. Compare Toggles(452, 1) in SmallTable, which enables its field
            // while the box is checked.
            d.rows.push_back(R::Check(kStep[k], "Step " + n, order++, QRX_ELEMENT(F, m_bElecStep, k)).Toggles(kE[k]));
            d.rows.push_back(R::Real(kE[k], "E" + n + " (V) ....", -2, 2, order++, QRX_ELEMENT(F, m_fElecE, k)));
            d.rows.push_back(R::List(kSens[k], "Sens " + n + " ....", order++, QRX_ELEMENT(F, m_nElecSens, k))
                                 .Loads("decades 1.e-003 to 1.e-009"));
        }
        // The array to fill is named by a string, which the compiler does not check against the
        // field. Renaming the member means changing the string here as well.
        d.rows.push_back(R::Check(531, "All On", order++, QRX_MEMBER(F, m_bAllOn)).SetsAll("m_bElecOn"));
        d.rows.push_back(R::Check(1206, "All Step", order++, QRX_MEMBER(F, m_bAllStep)).SetsAll("m_bElecStep"));
        d.rows.push_back(R::List(517, "All Sens ....", order++, QRX_MEMBER(F, m_nAllSens))
                             .Loads("decades 1.e-003 to 1.e-009")
                             .SetsAll("m_nElecSens"));
        d.rows.push_back(R::Real(541, "E2-8 (V) ....", -2, 2, order++, QRX_MEMBER(F, m_fAllE)));
        // The button takes its number from edit 541 and writes it to the elements of m_fElecE. It
        // names the source edit by id, so the id must stay that of the "E2-8" row above.
        d.rows.push_back(R::CopyToAll(1760, "^", 541, "m_fElecE"));
        d.rows.push_back(R::Buttons(platform::IDOK));
        return d;
    }();
    return t;
}

class CElectrodes : public CTableDialog<ElectrodeFields> {
public:
    CElectrodes() : CTableDialog<ElectrodeFields>(ElectrodeTable()) {}
};

// Runs one electrode from clear to set and one from set to clear, then cancels. The script is
// queued first because DoModal plays it and returns only when the dialog has closed.
TEST(RowRoles, StepToggleInvertsTheMemberAndEnablesThePotentialWhileClear)
{
    ScriptedHost host;
    host.Install();
    CElectrodes d;
    // Index 2 is electrode 4, whose potential is 532 and whose step box is 1201. It starts set, so
    // that potential must open disabled while 522, of electrode 2, opens enabled.
    d.m_bElecStep[2] = 1;
    host.QueueDialog(DialogScript(992)
                         .Do([](Dialog& dd) {
                             EXPECT_TRUE(dd.Item(522).IsEnabled());
                             EXPECT_FALSE(dd.Item(532).IsEnabled()); // electrode 4 steps at open
                         })
                         .Click(1199)
                         .Click(1201)
                         .Do([](Dialog& dd) {
                             EXPECT_FALSE(dd.Item(522).IsEnabled());
                             EXPECT_EQ(dd.Item(1199).GetCheck(), 1);
                             EXPECT_TRUE(dd.Item(532).IsEnabled());
                         })
                         .Cancel());
    d.DoModal();
    EXPECT_EQ(d.m_bElecStep[0], 1); // the click changed the member at once
    // The click on 1201 cleared this one, and Cancel did not bring the 1 back: toggles write the
    // member immediately and are not undone.
    EXPECT_EQ(d.m_bElecStep[2], 0);
}

// Each case types into 134, uses one of the "All" rows and then presses OK. If the row refreshed
// the whole dialog from its members, the typed 0.7 would fall back to the initial 0.1; if it read
// the whole dialog, unrelated fields would be exchanged too early.
TEST(RowRoles, AllRowKeepsTypedFieldsAndSetsOnlyItsElements)
{
    ScriptedHost host;
    host.Install();
    // One "All" row to try: `act` adds its steps to the script, and `expect` looks at the dialog's
    // members after OK.
    struct Case {
        const char* what;
        std::function<void(DialogScript&)> act;
        std::function<void(const CElectrodes&)> expect;
    };
    const Case cases[] = {
        {"All On", [](DialogScript& s) { s.Click(531); },
         [](const CElectrodes& d) {
             for (int v : d.m_bElecOn) EXPECT_EQ(v, 1);
             EXPECT_EQ(d.m_bAllOn, 1);
         }},
        {"All Step",
         [](DialogScript& s) {
             s.Click(1206).Do([](Dialog& dd) {
                 // Setting every step box must also disable every potential, just as seven
                 // separate clicks would.
                 for (int id : kE) EXPECT_FALSE(dd.Item(id).IsEnabled()) << id;
             });
         },
         [](const CElectrodes& d) {
             for (int v : d.m_bElecStep) EXPECT_EQ(v, 1);
         }},
        {"All Sens", [](DialogScript& s) { s.Select(517, 5); },
         [](const CElectrodes& d) {
             for (int v : d.m_nElecSens) EXPECT_EQ(v, 5);
         }},
        {"^", [](DialogScript& s) { s.SetText(541, "1.5").Click(1760); },
         [](const CElectrodes& d) {
             // Exact comparison is sound here because 1.5 has an exact float representation.
             for (float v : d.m_fElecE) EXPECT_EQ(v, 1.5f);
         }},
    };
    for (const Case& c : cases) {
        CElectrodes d;
        d.m_fInitE = 0.1f;
        DialogScript script(992);
        script.SetText(134, "0.7"); // typed, not yet exchanged
        c.act(script);
        // The lambda holds `c` by reference. That works because DoModal plays the script within
        // this same turn of the loop.
        script.Do([&c](Dialog& dd) { EXPECT_EQ(dd.GetItemText(134), "0.7") << c.what; });
        script.Ok();
        host.ClearRecords();
        host.QueueDialog(std::move(script));
        ASSERT_EQ(d.DoModal(), platform::IDOK) << c.what << ": " << host.LastMessageText();
        // OK is what finally reads 134. The member must equal the float nearest to 0.7, not merely
        // come close to it.
        EXPECT_EQ(d.m_fInitE, 0.7f) << c.what;
        c.expect(d);
    }
}

// The "All" boxes take their opening state from the elements, not from their own members: m_bAllOn
// is 0 here, yet its box opens checked.
TEST(RowRoles, AllChecksOpenSetWhenEveryElementIs)
{
    ScriptedHost host;
    host.Install();
    CElectrodes d;
    d.m_bElecOn.fill(1);
    d.m_bElecStep.fill(1);
    // A single clear element out of seven is enough to open "All Step" unchecked.
    d.m_bElecStep[6] = 0;
    host.QueueDialog(DialogScript(992)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(531).GetCheck(), 1);
                             EXPECT_EQ(dd.Item(1206).GetCheck(), 0);
                             // The list differs from the boxes: it opens at its own member, 3,
                             // although the elements are all 0.
                             EXPECT_EQ(dd.Item(517).GetCurSel(), 3);
                         })
                         .Click(531)
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    // The box had opened checked, so one click clears it, and the seven elements with it.
    for (int v : d.m_bElecOn) EXPECT_EQ(v, 0);
}

// Tries "^" with a number out of range and with text that is no number. Either way there must be
// one message, the focus must go to edit 541, and no element may change.
TEST(RowRoles, CopyToAllChecksTheAllEditAloneAndCopiesNothingOnFailure)
{
    ScriptedHost host;
    host.Install();
    const std::pair<const char*, const char*> cases[] = {
        {"2.5", "Enter a number between -2 and 2."},
        {"abc", "Enter a number."},
    };
    for (const auto& [typed, message] : cases) {
        CElectrodes d;
        d.m_fElecE.fill(0.25f);
        // An element that differs from its neighbours shows up both a copy and a needless refresh.
        // It is electrode 3, whose potential is control 535.
        d.m_fElecE[1] = 0.5f;
        int focus = 0;
        host.ClearRecords();
        host.QueueDialog(DialogScript(992)
                             .SetText(134, "9") // bad, but not read by "^"
                             .SetText(541, typed)
                             .Click(1760)
                             .Do([&focus](Dialog& dd) {
                                 focus = dd.FocusedId();
                                 EXPECT_EQ(dd.GetItemText(535), "0.5");
                             })
                             .Cancel());
        d.DoModal();
        // Exactly one message box: the bad 9 in field 134 would cause a complaint of its own if
        // "^" read the whole dialog. ClearRecords above keeps the count to this case.
        ASSERT_EQ(host.MessageBoxes().size(), 1u) << typed;
        EXPECT_EQ(host.LastMessageText(), message) << typed;
        EXPECT_EQ(focus, 541) << typed;
        EXPECT_EQ(d.m_fElecE[0], 0.25f) << typed;
        EXPECT_EQ(d.m_fElecE[1], 0.5f) << typed;
    }
    // Disabled potentials take the value too.
    CElectrodes d;
    // Index 3 is electrode 5. Its step flag is set, so its potential is disabled when "^" is
    // clicked.
    d.m_bElecStep[3] = 1;
    host.ClearRecords();
    host.QueueDialog(DialogScript(992).SetText(541, "-1").Click(1760).Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_fElecE[3], -1.0f);
}

// ---------------------------------------------------------------- smaller roles

struct SmallFields {
    int m_bQcmOn = 0;
    int m_bAutoSens = 0;
    int m_nMode = -1;   // followed radio 201..202
    int m_bFlag = 0;    // flag radio 203 (1) / 204 (0)
    int m_nPicked = -1; // combo bound to its member
    int m_nFilter = -1; // filter type: cutoff 1341 enabled above 1
    // Starts at 0, below the 1 to 1000 its row accepts, so the tests that press OK on this dialog
    // give it 10 first.
    float m_fCutoff = 0;
    float m_fOther = 0;
    int m_bCreateNew = 0;
    int m_bOpen = 0; // open circuit box enabling 452 while checked
    float m_fOpenE = 0;
};

// One dialog holding a row of each smaller role, so each test touches the few controls it needs
// and leaves the others at their defaults.
const DialogTable<SmallFields>& SmallTable()
{
    using F = SmallFields;
    using R = Rows<F>;
    // The rows 201, 203 and 377 pass 0 where the other field rows pass 1 to 7. Their roles write
    // the member on the click or selection itself, even if the dialog is cancelled later.
    static const DialogTable<F> t{
        993,
        "Small",
        220,
        160,
        {
            R::Check(1113, "QCM On", 1, QRX_MEMBER(F, m_bQcmOn)).As(RowRole::Excludes, 523),
            R::Check(523, "Auto Sens", 2, QRX_MEMBER(F, m_bAutoSens)),
            R::Radio(201, "Simultaneous", 0, QRX_MEMBER(F, m_nMode)).As(RowRole::FollowRadio),
            R::RadioNext(202, "Sequential"),
            R::Radio(203, "Yes", 0, QRX_MEMBER(F, m_bFlag)).As(RowRole::FlagRadio),
            R::RadioNext(204, "No"),
            R::List(377, "Picked ....", 0, QRX_MEMBER(F, m_nPicked))
                .Loads("current polarity")
                .As(RowRole::SelectMember),
            R::List(1340, "Filter ....", 3, QRX_MEMBER(F, m_nFilter), {"None", "Auto", "Low", "High"})
                .As(RowRole::EnableAbove, 1341, 1),
            R::Real(1341, "Cutoff ....", 1, 1000, 4, QRX_MEMBER(F, m_fCutoff)),
            R::Real(139, "Other ....", 0, 10, 5, QRX_MEMBER(F, m_fOther)),
            R::Check(450, "Open Circuit", 6, QRX_MEMBER(F, m_bOpen)).Toggles(452, 1),
            R::Real(452, "Open E ....", -2, 2, 7, QRX_MEMBER(F, m_fOpenE)),
            R::OkWithFlag(1335, "Create New Pattern", QRX_MEMBER(F, m_bCreateNew)),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

class CSmall : public CTableDialog<SmallFields> {
public:
    CSmall() : CTableDialog<SmallFields>(SmallTable()) {}
};

// Checking QCM On must clear an Auto Sens that was set, and a later click on Auto Sens must not
// set it again.
TEST(RowRoles, QcmOnClearsAutoSensAndKeepsItClear)
{
    ScriptedHost host;
    host.Install();
    CSmall d;
    d.m_bAutoSens = 1;
    d.m_fCutoff = 10;
    host.QueueDialog(DialogScript(993)
                         .Click(1113)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(523).GetCheck(), 0); })
                         .Click(523)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(523).GetCheck(), 0); })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_bQcmOn, 1);
    EXPECT_EQ(d.m_bAutoSens, 0);
    // The counterpart with QCM off: it shows that the refusal above comes from QCM On and not from
    // a box that ignores clicks altogether.
    CSmall off;
    off.m_fCutoff = 10;
    host.QueueDialog(DialogScript(993).Click(523).Ok());
    ASSERT_EQ(off.DoModal(), platform::IDOK);
    EXPECT_EQ(off.m_bAutoSens, 1); // QCM off: Auto Sens takes the click
}

// Opens with values set in the members, changes each control and cancels. The new values must
// survive Cancel, since these roles do not wait for OK.
TEST(RowRoles, RadiosAndListsWriteTheirMembersAtOnce)
{
    ScriptedHost host;
    host.Install();
    CSmall d;
    d.m_nMode = 1;
    d.m_bFlag = 1;
    d.m_nPicked = 1;
    host.QueueDialog(DialogScript(993)
                         .Do([](Dialog& dd) {
                             // The index counts from the first button of the group: 0 is control
                             // 201 and 1 is control 202.
                             EXPECT_EQ(dd.GetRadioIndex(201), 1);
                             // A flag radio runs the other way round from a plain index: flag 1 is
                             // the first button, "Yes", at index 0, and flag 0 is "No", at index
                             // 1.
                             EXPECT_EQ(dd.GetRadioIndex(203), 0);
                             EXPECT_EQ(dd.Item(377).GetItemText(dd.Item(377).GetCurSel()), "Anodic");
                         })
                         .Click(201)
                         .Click(204)
                         .Select(377, 0)
                         .Cancel());
    d.DoModal();
    EXPECT_EQ(d.m_nMode, 0);
    EXPECT_EQ(d.m_bFlag, 0);
    EXPECT_EQ(d.m_nPicked, 0);
}

// Selecting 3 - max(type, 0) crosses the limit of 1 in every run: -1 and 0 go to 3, 1 goes to 2, 2
// goes to 1 and 3 goes to 0. The cutoff therefore changes from disabled to enabled or back each
// time.
TEST(RowRoles, CutoffFollowsTheFilterTypeAndReadsNothingElse)
{
    ScriptedHost host;
    host.Install();
    for (int type : {-1, 0, 1, 2, 3}) {
        CSmall d;
        d.m_nFilter = type;
        d.m_fCutoff = 10;
        host.ClearRecords();
        host.QueueDialog(
            DialogScript(993)
                .Do([type](Dialog& dd) { EXPECT_EQ(dd.Item(1341).IsEnabled(), type > 1) << type; })
                .SetText(139, "bad")
                .Select(1340, 3 - std::max(type, 0))
                .Do([type](Dialog& dd) { EXPECT_EQ(dd.Item(1341).IsEnabled(), 3 - std::max(type, 0) > 1) << type; })
                .Cancel());
        d.DoModal();
        // Field 139 holds "bad" when the filter changes. No message and an unchanged m_fOther show
        // that only the list was read.
        EXPECT_TRUE(host.MessageBoxes().empty()) << type << ": " << host.LastMessageText();
        EXPECT_EQ(d.m_nFilter, 3 - std::max(type, 0));
        EXPECT_EQ(d.m_fOther, 0.0f);
    }
}

TEST(RowRoles, OpenCircuitEnablesItsPotentialWhileChecked)
{
    ScriptedHost host;
    host.Install();
    CSmall d;
    host.QueueDialog(DialogScript(993)
                         .Do([](Dialog& dd) { EXPECT_FALSE(dd.Item(452).IsEnabled()); })
                         .Click(450)
                         .Do([](Dialog& dd) { EXPECT_TRUE(dd.Item(452).IsEnabled()); })
                         .Cancel());
    d.DoModal();
    // The box writes its member on the click, so the value stays after Cancel.
    EXPECT_EQ(d.m_bOpen, 1);
}

// The button sets its flag first and then goes through the same checks as OK. A bad field
// therefore keeps the dialog open with the flag already set.
TEST(RowRoles, CreateNewPatternSetsItsFlagThenActsAsOk)
{
    ScriptedHost host;
    host.Install();
    CSmall bad;
    bad.m_fCutoff = 10;
    bool open = false;
    host.QueueDialog(
        DialogScript(993).SetText(139, "11").Click(1335).Do([&open](Dialog& dd) { open = dd.IsOpen(); }).Cancel());
    bad.DoModal();
    EXPECT_TRUE(open);
    EXPECT_EQ(host.LastMessageText(), "Enter a number between 0 and 10.");
    // The flag remains 1 after the refused click and even after Cancel, so a caller must look at
    // the result of DoModal before acting on it.
    EXPECT_EQ(bad.m_bCreateNew, 1);

    CSmall good;
    good.m_fCutoff = 10;
    // The script needs no OK step: the click on 1335 closes the dialog by itself.
    host.QueueDialog(DialogScript(993).Click(1335));
    EXPECT_EQ(good.DoModal(), platform::IDOK);
    EXPECT_EQ(good.m_bCreateNew, 1);
}

// ---------------------------------------------------------------- "Also apply to"

struct ChannelFields {
    // Element k is channel k + 1, shown by control 1744 + k. An element holds 0, 1, or 2 for a
    // busy channel.
    std::array<int, 8> m_bApplyCh{};
    int m_bApplyAll = 0;
    // Counted from 0, like the array: 2 means CH3.
    int m_nCurrentChannel = 0;
};

// The group row and the end row enclose the eight channel boxes and "All". The current channel
// follows as a member row with no control of its own, which gives the channel roles their value.
const DialogTable<ChannelFields>& ChannelTable()
{
    using F = ChannelFields;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        DialogTable<F> d{994, "Channels", 220, 120, {R::Group("Also apply to")}};
        // The first two boxes get a different style from the other six. The tests click boxes of
        // both styles and expect the same 0 and 1 from them.
        for (int k = 0; k < 8; ++k)
            d.rows.push_back(R::Check(1744 + k, "CH" + std::to_string(k + 1), k + 1, QRX_ELEMENT(F, m_bApplyCh, k))
                                 .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                                 .As(RowRole::ChannelCheck));
        d.rows.push_back(R::Check(1752, "All", 9, QRX_MEMBER(F, m_bApplyAll)).As(RowRole::ChannelAll));
        d.rows.push_back(R::EndGroup());
        d.rows.push_back(R::Member(QRX_MEMBER(F, m_nCurrentChannel)).As(RowRole::CurrentChannel));
        d.rows.push_back(R::Buttons(platform::IDOK));
        return d;
    }();
    return t;
}

class CChannels : public CTableDialog<ChannelFields> {
public:
    CChannels() : CTableDialog<ChannelFields>(ChannelTable()) {}
};

// Makes the given channels busy for as long as the object lives, then puts the former environment
// back, so that later tests in the process do not see busy channels.
struct BusyChannels {
    explicit BusyChannels(std::array<int, 8> busy)
    {
        // `saved` is already filled here, because member initialisers run before the constructor
        // body, although it is declared further down. Starting from a copy leaves the other
        // settings as they were.
        ParamCheckEnvironment env = saved;
        env.channelBusy = busy;
        SetParamCheckEnvironment(env);
    }
    ~BusyChannels() { SetParamCheckEnvironment(saved); }
    ParamCheckEnvironment saved = CurrentParamCheckEnvironment();
};

// The states of the eight channel boxes in channel order: 0 clear, 1 checked, 2 indeterminate.
std::vector<int> Checks(Dialog& d)
{
    std::vector<int> v;
    for (int k = 0; k < 8; ++k) v.push_back(d.Item(1744 + k).GetCheck());
    return v;
}

// Follows one dialog through a chain of clicks in which each step starts from the state the last
// one left. Channel index 2 is current, so its box 1746 must stay checked throughout.
TEST(RowRoles, ChannelGroupPinsTheCurrentChannelAndKeepsAllInStep)
{
    ScriptedHost host;
    host.Install();
    CChannels d;
    d.m_nCurrentChannel = 2;
    DialogScript script(994);
    script.Do([](Dialog& dd) { EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0})); });
    script.Click(1746).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1746).GetCheck(), 1); }); // pinned
    // Index 2 is left out because it is checked already. Once the other seven are set, "All" must
    // become checked without being clicked.
    for (int k : {0, 1, 3, 4, 5, 6, 7}) script.Click(1744 + k);
    script.Do([](Dialog& dd) {
        EXPECT_EQ(Checks(dd), std::vector<int>(8, 1));
        EXPECT_EQ(dd.Item(1752).GetCheck(), 1);
    });
    // Clearing "All" clears every channel but the pinned one, so the group goes back to its
    // opening state.
    script.Click(1752).Do([](Dialog& dd) {
        EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(dd.Item(1752).GetCheck(), 0);
    });
    // The first click sets all eight again; the second clears CH2 alone. "All" must then drop to 0
    // while the other seven stay checked.
    script.Click(1752).Click(1745).Do([](Dialog& dd) {
        EXPECT_EQ(Checks(dd), (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(dd.Item(1752).GetCheck(), 0); // the box follows m_bApplyAll
    });
    script.Ok();
    host.QueueDialog(std::move(script));
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_bApplyAll, 0);
    EXPECT_EQ(d.m_bApplyCh[1], 0);
}

TEST(RowRoles, ChannelOutsideZeroToSevenPinsNoneAndBusyStaysIndeterminate)
{
    ScriptedHost host;
    host.Install();
    // The values just outside either end of 0 to 7. Clicking "All" on and off again must leave all
    // eight clear, because no channel is pinned.
    for (int current : {8, -1}) {
        CChannels d;
        d.m_nCurrentChannel = current;
        host.QueueDialog(DialogScript(994)
                             .Do([](Dialog& dd) { EXPECT_EQ(Checks(dd), std::vector<int>(8, 0)); })
                             .Click(1752)
                             .Click(1752)
                             .Do([](Dialog& dd) { EXPECT_EQ(Checks(dd), std::vector<int>(8, 0)); })
                             .Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK) << current;
    }
    // Index 4 is CH5, control 1748. The guard stays alive to the end of the test, so the channel
    // is busy both when the dialog opens and when it is read.
    BusyChannels busy({0, 0, 0, 0, 1, 0, 0, 0});
    CChannels d;
    d.m_nCurrentChannel = 4; // busy: not pinned either
    // Asks for the busy channel in advance; the box must still open as 2 rather than 1.
    d.m_bApplyCh[4] = 1;
    host.QueueDialog(DialogScript(994)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(1748).GetCheck(), 2); })
                         .Click(1748)
                         .Click(1752)
                         .Do([](Dialog& dd) {
                             // "All" sets the seven free channels and passes over the busy one,
                             // which also ignored the click on its own box.
                             EXPECT_EQ(Checks(dd), (std::vector<int>{1, 1, 1, 1, 2, 1, 1, 1}));
                         })
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    // OK stores the indeterminate state as 2. That is not zero, so a plain truth test on the
    // element would take a busy channel for a chosen one.
    EXPECT_EQ(d.m_bApplyCh[4], 2);
    // A busy channel does not hold "All" back: the flag is 1 although one element is not.
    EXPECT_EQ(d.m_bApplyAll, 1);
}

// ---------------------------------------------------------------- manual sensitivity

// A manual sensitivity dialog of N bands (lists 509..), its "&Automatic" button 519.
template <size_t N>
struct BandFields {
    std::array<int, N> m_nBandSens{};
    int m_bAutoSens = 0;
};

// Each N gives a class with its own static table, and the dialog id 995 + N keeps them apart:
// 1004, 1005 and 1006 for 9, 10 and 11 bands.
template <size_t N>
class CBands : public CTableDialog<BandFields<N>> {
public:
    CBands() : CTableDialog<BandFields<N>>(Table()) {}
    static const DialogTable<BandFields<N>>& Table()
    {
        using F = BandFields<N>;
        using R = Rows<F>;
        static const DialogTable<F> t = [] {
            DialogTable<F> d{int(995 + N), "Bands", 220, 200, {}};
            for (int b = 0; b < int(N); ++b)
                d.rows.push_back(R::List(509 + b, "Band " + std::to_string(b) + " ....", b + 1,
                                         FieldMember<F>(&F::m_nBandSens, b, "m_nBandSens"))
                                     .Loads("band sensitivity"));
            d.rows.push_back(R::ZeroAll(519, "&Automatic", "m_nBandSens"));
            // The flag has no control in this dialog; a member row merely makes it known to the
            // table.
            d.rows.push_back(R::Member(FieldMember<F>(&F::m_bAutoSens, "m_bAutoSens")));
            d.rows.push_back(R::Buttons(platform::IDOK));
            return d;
        }();
        return t;
    }
};

// Runs EditBandSensitivities on a dialog of N bands. After OK the bands are copied back and the
// flag is 1 only if every band is 0; after Cancel both keep their old values.
template <size_t N>
void ExpectManualSensitivity()
{
    SCOPED_TRACE(N);
    ScriptedHost host;
    host.Install();
    const int id = int(995 + N);
    struct Case {
        const char* what;
        std::vector<int> bands; // before
        int flag;
        std::function<void(DialogScript&)> act;
        int result;
        std::vector<int> after;
        int flagAfter;
    };
    const std::vector<int> manual(N, 3);
    std::vector<int> allAuto(N, 0);
    std::vector<int> oneChosen = allAuto;
    // Band N - 1 is the last one, so an off-by-one in the number of bands copied would show here.
    oneChosen[N - 1] = 4;
    std::vector<int> oneNone = allAuto;
    // -1 is a list with no selection. It is not 0, so the flag has to go from 1 to 0 even though
    // nothing was touched.
    oneNone[0] = -1;
    const Case cases[] = {
        {"Cancel", manual, 0, [](DialogScript& s) { s.Click(519).Cancel(); }, platform::IDCANCEL, manual, 0},
        {"Automatic", manual, 0, [](DialogScript& s) { s.Click(519).Ok(); }, platform::IDOK, allAuto, 1},
        {"one band", allAuto, 1, [](DialogScript& s) { s.Select(int(509 + N - 1), 4).Ok(); }, platform::IDOK, oneChosen,
         0},
        {"no choice", oneNone, 1, [](DialogScript& s) { s.Ok(); }, platform::IDOK, oneNone, 0},
    };
    for (const Case& c : cases) {
        CBands<N> sub;
        std::array<int, N> bands{};
        // Copies without a bounds check, so each case must list no more than N bands; the vectors
        // above are all built with N.
        std::copy(c.bands.begin(), c.bands.end(), bands.begin());
        int flag = c.flag;
        DialogScript script(id);
        c.act(script);
        host.QueueDialog(std::move(script));
        EXPECT_EQ(EditBandSensitivities(sub, bands, flag), c.result) << c.what;
        EXPECT_EQ(std::vector<int>(bands.begin(), bands.end()), c.after) << c.what;
        EXPECT_EQ(flag, c.flagAfter) << c.what;
    }
}

TEST(RowRoles, ManualSensitivityOfNineTenAndElevenBands)
{
    ExpectManualSensitivity<9>();
    ExpectManualSensitivity<10>();
    ExpectManualSensitivity<11>();
    // The technique dialogs' own sub-dialog serves the same way.
    ScriptedHost host;
    host.Install();
    CImpSnsLxA sub;
    // Left uninitialised until the fill on the next line.
    std::array<int, 11> bands;
    bands.fill(2);
    int flag = 0;
    host.QueueDialog(DialogScript(674).Click(519).Ok());
    EXPECT_EQ(EditBandSensitivities(sub, bands, flag), platform::IDOK);
    // The braces make an array of eleven zeros, which is what "Automatic" followed by OK must
    // leave in place of the 2s.
    EXPECT_EQ(bands, (std::array<int, 11>{}));
    EXPECT_EQ(flag, 1);
}

// ---------------------------------------------------------------- second electrode modes

struct E2Fields : Electrode2Radio {
    // The On, Scan and Diff Scan flags and the mode index come from the base, Electrode2Radio;
    // only the two potentials are added here.
    float m_fE2 = 0, m_fDiffE = 0;
};

const DialogTable<E2Fields>& E2Table()
{
    using F = E2Fields;
    using R = Rows<F>;
    static const DialogTable<F> t{990 + 9,
                                  "Electrode 2",
                                  220,
                                  100,
                                  {
                                      R::Real(kIdE2Potential, "Potential (V) ....", -10, 10, 1, QRX_MEMBER(F, m_fE2)),
                                      R::Real(kIdE2DiffE, "Differential E (V) ....", -5, 5, 2, QRX_MEMBER(F, m_fDiffE)),
                                      R::Radio(kIdE2Off, "Off", 3, QRX_MEMBER(F, m_nE2Mode)),
                                      R::RadioNext(kIdE2Constant, "Constant E"),
                                      R::RadioNext(kIdE2Scan, "Scan"),
                                      R::RadioNext(kIdE2DiffScan, "Diff Scan"),
                                      R::Buttons(platform::IDOK),
                                  }};
    return t;
}

// Joins the table dialog to the radio logic of its fields. The constructor connects the four
// buttons once, before the dialog is opened.
class CE2 : public CTableDialog<E2Fields> {
public:
    CE2() : CTableDialog<E2Fields>(E2Table()) { Connect(*this); }
    bool OnInitDialog() override
    {
        // The order matters: the base sets up the dialog, the mode is then derived from the three
        // flags, and Show comes last so that it works from the derived mode instead of the
        // default.
        CTableDialog<E2Fields>::OnInitDialog();
        DeriveMode();
        Show(*this);
        return true;
    }
};

TEST(RowRoles, SecondElectrodeModesFromTheFlagsAndTheFourClicks)
{
    ScriptedHost host;
    host.Install();
    CE2 open;
    open.m_bE2On = 1;
    open.m_bE2DiffScan = 1; // the last set flag wins
    host.QueueDialog(DialogScript(999)
                         .Do([](Dialog& dd) {
                             // On alone would select index 1, "Constant E". With Diff Scan set as
                             // well, index 3 is chosen and only the differential potential is
                             // enabled.
                             EXPECT_EQ(dd.GetRadioIndex(kIdE2Off), 3);
                             EXPECT_FALSE(dd.Item(kIdE2Potential).IsEnabled());
                             EXPECT_TRUE(dd.Item(kIdE2DiffE).IsEnabled());
                         })
                         .Cancel());
    open.DoModal();
    // (click, On, Scan, Diff Scan, potential enabled, differential enabled)
    const int cases[][6] = {
        {kIdE2Off, 0, 0, 0, 0, 0},
        {kIdE2Constant, 1, 0, 0, 1, 0},
        {kIdE2Scan, 0, 1, 0, 0, 0},
        {kIdE2DiffScan, 0, 0, 1, 0, 1},
    };
    for (const auto& c : cases) {
        CE2 d;
        // Every case starts with Scan set, so the clicks on the other three buttons must also
        // clear that flag, not just set their own.
        d.m_bE2Scan = 1;
        host.QueueDialog(DialogScript(999)
                             .Click(c[0])
                             .Do([&c](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(kIdE2Potential).IsEnabled(), c[4] == 1) << c[0];
                                 EXPECT_EQ(dd.Item(kIdE2DiffE).IsEnabled(), c[5] == 1) << c[0];
                             })
                             .Ok());
        ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
        // Holds only while the four button ids are consecutive and in the order Off, Constant,
        // Scan, Diff Scan.
        EXPECT_EQ(d.m_nE2Mode, c[0] - kIdE2Off);
        EXPECT_EQ(d.m_bE2On, c[1]) << c[0];
        EXPECT_EQ(d.m_bE2Scan, c[2]) << c[0];
        EXPECT_EQ(d.m_bE2DiffScan, c[3]) << c[0];
    }
}

// Help asks for the dialog's topic, as in the technique dialogs.
TEST(RowRoles, HelpAsksForTheDialogsTopic)
{
    ScriptedHost host;
    host.Install();
    std::vector<uint32_t> asked;
    // The handler is global and refers to the local vector, so it is removed again below before
    // the vector goes out of scope.
    platform::SetHelpRequestHandler([&asked](uint32_t id) { asked.push_back(id); });
    CSmall d;
    host.QueueDialog(DialogScript(993).Click(platform::ID_HELP).Cancel());
    d.DoModal();
    platform::SetHelpRequestHandler(nullptr);
    // The topic is the dialog id added to 0x20000: 993 is 0x3E1, which gives 0x203E1. The vector
    // also proves that one click asks once.
    EXPECT_EQ(asked, (std::vector<uint32_t>{0x20000u + 993u}));
}

// Sorted lists keep their rows in alphabetical order, template items and loaded lists alike.
struct SortedFields {
    int m_nPolarity = -1;
    int m_nCurrent = -1;
};

TEST(RowRoles, SortedListsShowTheirRowsInOrder)
{
    using F = SortedFields;
    using R = Rows<F>;
    // Declared ahead of the dialog built from it, so it is destroyed after the dialog.
    const DialogTable<F> table{
        998,
        "Sorted",
        200,
        80,
        {
            R::List(436, "Polarity ....", 1, QRX_MEMBER(F, m_nPolarity), {"Positive", "Negative"}).Sorted(),
            R::List(377, "Current ....", 2, QRX_MEMBER(F, m_nCurrent)).Loads("current polarity").Sorted(),
            R::Buttons(platform::IDOK),
        }};
    ScriptedHost host;
    host.Install();
    CTableDialog<F> d(table);
    d.m_nCurrent = 0;
    host.QueueDialog(DialogScript(998)
                         .Do([](Dialog& dd) {
                             // The row gives "Positive" first, so finding "Negative" at index 0
                             // shows that the template's own items are sorted.
                             EXPECT_EQ(dd.Item(436).GetItemText(0), "Negative");
                             EXPECT_EQ(dd.Item(436).GetItemText(1), "Positive");
                             // The same loaded list without Sorted() has "Anodic" at index 1, as
                             // the radios and lists test shows; sorting moves it to 0.
                             EXPECT_EQ(dd.Item(377).GetItemText(0), "Anodic");
                             EXPECT_EQ(dd.Item(377).GetItemText(1), "Cathodic");
                         })
                         .Cancel());
    d.DoModal();
}

} // namespace
} // namespace qrx
