// Dialog objects: control access by id, handlers, timers and the scripted modal run.
#include <gtest/gtest.h>

#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/sample_dialog.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

TEST(DialogControls, UnknownIdsEmptyListsAndBadIndexesAreHarmless)
{
    Dialog d(SampleTemplate());
    for (int id : {0, -1, 9999}) {
        Control c = d.Item(id);
        EXPECT_FALSE(c.Exists());
        c.SetText("x");
        c.Enable(false);
        c.SetCheck(1);
        c.SetCurSel(3);
        c.AddString("a");
        c.SetFocus();
        c.SelectAll();
        c.SetItemData(0, 5);
        EXPECT_EQ(c.GetText(), "");
        EXPECT_EQ(c.GetCheck(), 0);
        EXPECT_EQ(c.GetCurSel(), -1);
        EXPECT_EQ(c.GetCount(), 0);
        EXPECT_EQ(c.GetItemData(0), 0);
        EXPECT_FALSE(c.IsEnabled());
    }
    EXPECT_EQ(d.FocusedId(), 0);
    EXPECT_EQ(d.GetRadioIndex(9999), -1);
    EXPECT_TRUE(d.RadioGroup(kIdInitE).empty());

    Control list = d.Item(kIdSens); // empty drop list
    EXPECT_EQ(list.GetCount(), 0);
    for (int index : {-5, -1, 0, 1, 100}) {
        list.SetCurSel(index);
        EXPECT_EQ(list.GetCurSel(), -1);
        EXPECT_EQ(list.GetItemText(index), "");
        EXPECT_FALSE(list.DeleteString(index));
    }
    EXPECT_EQ(list.GetText(), "");
    list.ResetContent();
    EXPECT_EQ(list.AddString("b"), 0);
    EXPECT_EQ(list.InsertString(-1, "c"), 1);
    EXPECT_EQ(list.InsertString(0, "a"), 0);
    list.SetCurSel(2);
    EXPECT_EQ(list.GetText(), "c");
    EXPECT_TRUE(list.DeleteString(0));
    EXPECT_EQ(list.GetCurSel(), 1); // the selection follows its item
    EXPECT_EQ(list.FindStringExact("C"), 1);
    EXPECT_TRUE(list.DeleteString(1));
    EXPECT_EQ(list.GetCurSel(), -1);

    // Lists of a static or an edit do not exist.
    EXPECT_EQ(d.Item(kIdInitE).AddString("x"), -1);
    EXPECT_EQ(d.Item(kIdInitE).GetCount(), 0);
    // Radio lookups on an empty template.
    Dialog empty(DialogTemplate{});
    EXPECT_EQ(empty.GetRadioIndex(1), -1);
    EXPECT_FALSE(empty.UserClick(5));
}

TEST(DialogControls, SortedListsTreesAndListViews)
{
    DialogTemplate t;
    t.id = 7;
    t.controls = {{10, ControlKind::ListBox, "", {}, kStyleSort, {"pear", "Apple"}, true},
                  {11, ControlKind::Tree, "", {}, 0, {}, true},
                  {12, ControlKind::ListView, "", {}, 0, {"Name", "Id"}, true}};
    Dialog d(t);
    Control lb = d.Item(10);
    EXPECT_EQ(lb.GetItemText(0), "Apple");
    EXPECT_EQ(lb.AddString("banana"), 1);

    Control tree = d.Item(11);
    int root = tree.InsertTreeItem("Sweep");
    int leaf = tree.InsertTreeItem("CV", root, 0);
    EXPECT_EQ(tree.InsertTreeItem("bad parent", 99), 3);
    EXPECT_EQ(tree.GetTreeParent(3), 0);
    EXPECT_EQ(tree.GetTreeChildren(root), std::vector<int>{leaf});
    tree.ExpandTreeItem(root);
    EXPECT_TRUE(tree.IsTreeItemExpanded(root));
    tree.SelectTreeItem(42);
    EXPECT_EQ(tree.GetSelectedTreeItem(), 0);
    tree.SelectTreeItem(leaf);
    EXPECT_EQ(tree.GetTreeItemText(tree.GetSelectedTreeItem()), "CV");
    EXPECT_EQ(tree.GetTreeItemText(0), "");

    Control lv = d.Item(12);
    EXPECT_EQ(lv.GetCount(), 0); // the template items are its columns
    int row = lv.AddString("CV");
    lv.SetSubItem(row, 1, "0");
    lv.SetSubItem(row, 300, "ignored");
    lv.SetSubItem(5, 1, "ignored");
    EXPECT_EQ(lv.GetSubItem(row, 1), "0");
    EXPECT_EQ(lv.GetSubItem(row, 2), "");
    EXPECT_EQ(lv.GetSubItem(row, 0), "CV");
}

TEST(DialogHandlers, ChangeHandlersFireOnTypingAndSettingWithoutRecursion)
{
    ScriptedHost host;
    host.Install();
    Dialog d(SampleTemplate());
    int changes = 0;
    d.OnChange(kIdNote, [&] {
        ++changes;
        d.SetItemText(kIdNote, d.GetItemText(kIdNote) + "!"); // changes its own field
    });
    int sensChanges = 0;
    d.OnChange(kIdSens, [&] { ++sensChanges; });
    host.QueueDialog(DialogScript()
                         .SetText(kIdNote, "hi")
                         .Do([](Dialog& dd) {
                             dd.Item(kIdSens).SetItems({"a", "b"});
                             dd.Item(kIdSens).SetCurSel(1); // a program's selection: no notice
                         })
                         .Select(kIdSens, 0)
                         .Select(kIdSens, 5) // no such item: refused, no notice
                         .Ok());
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d.GetItemText(kIdNote), "hi!");
    EXPECT_EQ(sensChanges, 1);
    EXPECT_EQ(host.Dialogs()[0].failedSteps, std::vector<std::string>{"select 1004"});
}

TEST(DialogHandlers, OwnOkHandlerTimersAndHelp)
{
    ScriptedHost host;
    host.Install();
    class Clock : public Dialog {
    public:
        Clock() : Dialog(SampleTemplate())
        {
            OnTimerId(1, [this] {
                if (++ticks == 2) KillTimer(1);
            });
            OnCommand(IDOK, [this] { okPresses++; }); // replaces the base's OK
            OnCommand(kIdAuto, [this] { EndDialog(77); });
        }
        bool OnInitDialog() override
        {
            SetTimer(1, 1000);
            SetCaption("Clock 0");
            return false; // keeps the focus where it was
        }
        int ticks = 0;
        int okPresses = 0;
    } d;
    host.QueueDialog(DialogScript()
                         .Do([](Dialog& dd) {
                             EXPECT_TRUE(dd.HasTimer(1));
                             EXPECT_EQ(dd.FocusedId(), 0);
                         })
                         .Timer(1)
                         .Timer(1)
                         .Timer(1) // killed by the second tick
                         .Ok()
                         .Click(kIdAuto));
    EXPECT_EQ(d.DoModal(), 77);
    EXPECT_EQ(d.ticks, 2);
    EXPECT_EQ(d.okPresses, 1);
    EXPECT_FALSE(d.HasTimer(1));
    EXPECT_EQ(host.Dialogs()[0].caption, "Clock 0");
    EXPECT_EQ(host.Dialogs()[0].failedSteps, std::vector<std::string>{"timer 1"});
}

TEST(DialogRun, UnscriptedAndMismatchedDialogsAreCancelledAndRecorded)
{
    ScriptedHost host;
    host.Install();
    SampleDialog d;
    d.m_fInitE = 3.0f;
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    host.QueueDialog(DialogScript(999).Ok()); // meant for another dialog: stays queued
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(host.PendingDialogScripts(), 1u);
    ASSERT_EQ(host.Dialogs().size(), 2u);
    EXPECT_FALSE(host.Dialogs()[0].answered);
    EXPECT_EQ(host.Dialogs()[0].templateId, kSampleDialogId);
    EXPECT_EQ(host.Dialogs()[0].caption, "Sample Parameters");
    EXPECT_FLOAT_EQ(d.m_fInitE, 3.0f);

    // Without any host nothing is shown.
    SetUiHost(nullptr);
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST(DialogRun, NestedDialogsTakeTheNextScript)
{
    ScriptedHost host;
    host.Install();
    SampleDialog inner;
    Dialog outer(SampleTemplate());
    int innerResult = 0;
    outer.OnCommand(kIdAuto, [&] { innerResult = inner.DoModal(); });
    host.QueueDialog(DialogScript().Click(kIdAuto).Ok());
    host.QueueDialog(DialogScript().SetText(kIdInitE, "7").SetText(kIdSegments, "5").Ok());
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_FLOAT_EQ(inner.m_fInitE, 7.0f);
    EXPECT_EQ(host.Dialogs().size(), 2u);
}

TEST(DialogRun, UnansweredMessageBoxTakesItsDefaultButton)
{
    ScriptedHost host;
    host.Install();
    SetApplicationTitle("QRX");
    EXPECT_EQ(MessageBox("Close?", "", MbButtons::YesNo, MbIcon::Question, 1), MbResult::No);
    host.AnswerMessageBox(MbResult::Yes);
    EXPECT_EQ(MessageBox("Close?", "Warning", MbButtons::YesNo), MbResult::Yes);
    Beep();
    ASSERT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_FALSE(host.MessageBoxes()[0].answered);
    EXPECT_EQ(host.MessageBoxes()[0].request.caption, "QRX");
    EXPECT_TRUE(host.MessageBoxes()[1].answered);
    EXPECT_EQ(host.MessageBoxes()[1].request.caption, "Warning");
    EXPECT_EQ(host.Beeps(), 1);
}

// A dialog with a progress bar, an extended-selection list box and a plain one.
DialogTemplate ListsAndBarTemplate()
{
    DialogTemplate t;
    t.id = 700;
    ControlTemplate bar;
    bar.id = 10;
    bar.kind = ControlKind::Progress;
    ControlTemplate multi;
    multi.id = 11;
    multi.kind = ControlKind::ListBox;
    multi.style = kStyleExtendedSel;
    multi.items = {"a", "b", "c", "d", "e"};
    ControlTemplate single = multi;
    single.id = 12;
    single.style = kStyleNone;
    t.controls = {bar, multi, single};
    return t;
}

TEST(DialogControls, ProgressBarKeepsItsPositionInsideTheRange)
{
    Dialog d(ListsAndBarTemplate());
    Control bar = d.Item(10);
    EXPECT_EQ(bar.GetRangeLow(), 0);
    EXPECT_EQ(bar.GetRangeHigh(), 100);
    EXPECT_EQ(bar.GetPos(), 0);
    struct Case {
        int low, high, pos, expected;
    } cases[] = {
        {1, 12, 4, 4},  {1, 12, 12, 12}, {1, 12, 13, 12}, {1, 12, 0, 1},
        {1, 12, -7, 1}, {10, 0, 5, 5},   {10, 0, 11, 10}, {5, 5, 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high << " pos " << c.pos);
        bar.SetRange(c.low, c.high);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.GetRangeLow(), c.low);
        EXPECT_EQ(bar.GetRangeHigh(), c.high);
        EXPECT_EQ(bar.GetPos(), c.expected);
    }
    // A narrower range pulls the position in.
    bar.SetRange(0, 100);
    bar.SetPos(90);
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.GetPos(), 50);
    // Other kinds have no range.
    Control list = d.Item(11);
    list.SetRange(1, 5);
    list.SetPos(3);
    EXPECT_EQ(list.GetPos(), 0);
    EXPECT_EQ(list.GetRangeHigh(), 0);
}

TEST(DialogControls, ExtendedListBoxSelectsSeveralAndFollowsEdits)
{
    Dialog d(ListsAndBarTemplate());
    int changes = 0;
    d.OnChange(11, [&] { ++changes; });
    ScriptedHost host;
    host.Install();
    host.QueueDialog(DialogScript(700)
                         .Do([&](Dialog&) {
                             Control list = d.Item(11);
                             using V = std::vector<int>;
                             EXPECT_TRUE(d.UserSelectItems(11, {3, 1, 3}));
                             EXPECT_EQ(changes, 1);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{1, 3}));
                             EXPECT_EQ(list.GetCurSel(), 1) << "the caret goes to a selected item";
                             EXPECT_TRUE(list.IsItemSelected(3));
                             EXPECT_FALSE(list.IsItemSelected(2));
                             // Out of range: refused, nothing changes.
                             EXPECT_FALSE(d.UserSelectItems(11, {0, 5}));
                             EXPECT_FALSE(d.UserSelectItems(11, {-1}));
                             EXPECT_EQ(list.GetSelectedIndices(), (V{1, 3}));
                             EXPECT_EQ(changes, 1);
                             // Edits of the list move the selected positions with their items.
                             list.InsertString(0, "z");
                             EXPECT_EQ(list.GetSelectedIndices(), (V{2, 4}));
                             list.DeleteString(2);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{3}));
                             list.DeleteString(0);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{2}));
                             list.SetSelected(0);
                             list.SetSelected(0);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{0, 2}));
                             list.SetSelected(2, false);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{0}));
                             list.SetSelected(-1);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{0, 1, 2, 3}));
                             list.SetSelected(-1, false);
                             EXPECT_TRUE(list.GetSelectedIndices().empty());
                             // SetCurSel and a plain click select that one item.
                             list.SetSelected(0);
                             list.SetCurSel(1);
                             EXPECT_EQ(list.GetSelectedIndices(), (V{1}));
                             EXPECT_TRUE(d.UserSelect(11, 3));
                             EXPECT_EQ(list.GetSelectedIndices(), (V{3}));
                             EXPECT_EQ(list.GetText(), "e"); // the list is a c d e now
                             list.ResetContent();
                             EXPECT_TRUE(list.GetSelectedIndices().empty());
                             list.SetItems({"a", "b", "c"});

                             // A plain list box takes one position or none.
                             Control single = d.Item(12);
                             EXPECT_FALSE(d.UserSelectItems(12, {0, 1}));
                             EXPECT_TRUE(d.UserSelectItems(12, {2}));
                             EXPECT_EQ(single.GetSelectedIndices(), (V{2}));
                             single.SetSelected(4);
                             EXPECT_EQ(single.GetCurSel(), 4);
                             single.SetSelected(2, false);
                             EXPECT_EQ(single.GetCurSel(), 4) << "another item: nothing to clear";
                             single.SetSelected(4, false);
                             EXPECT_EQ(single.GetCurSel(), -1);
                             EXPECT_TRUE(d.UserSelectItems(12, {}));
                             EXPECT_TRUE(single.GetSelectedIndices().empty());
                         })
                         .SelectItems(11, {0, 1})
                         .SelectItems(12, {0, 1})
                         .Ok());
    d.DoModal();
    ASSERT_EQ(host.Dialogs().size(), 1u);
    EXPECT_EQ(host.Dialogs()[0].failedSteps, std::vector<std::string>{"select items 12"});
    EXPECT_EQ(changes, 3) << "two user selections above and the script's selection of several";
}

} // namespace

namespace {

// A group runs from its first button to the next control that starts a group: an edit field
// inside it takes no position, and a run of buttons with no head is a group of its own.
TEST(DialogRadioGroups, EditFieldsInsideAGroupAreNoPositions)
{
    DialogTemplate t;
    t.id = 900;
    auto add = [&t](int id, ControlKind kind, unsigned style) {
        ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.rect = {0, int(t.controls.size()) * 12, 40, 10};
        c.style = style;
        t.controls.push_back(c);
    };
    add(10, ControlKind::RadioButton, kStyleGroup | kStyleTabStop);
    add(11, ControlKind::Edit, kStyleTabStop);
    add(12, ControlKind::RadioButton, kStyleNone);
    add(13, ControlKind::RadioButton, kStyleNone);
    add(14, ControlKind::Edit, kStyleTabStop);
    add(20, ControlKind::GroupBox, kStyleGroup);
    add(21, ControlKind::RadioButton, kStyleNone); // no head: the run alone
    add(22, ControlKind::RadioButton, kStyleNone);
    add(23, ControlKind::CheckBox, kStyleTabStop);
    add(24, ControlKind::RadioButton, kStyleNone);
    Dialog d(t);
    d.ResetControls();
    EXPECT_EQ(d.RadioGroup(13), (std::vector<int>{10, 12, 13}));
    EXPECT_EQ(d.RadioGroup(10), (std::vector<int>{10, 12, 13}));
    EXPECT_EQ(d.RadioGroup(22), (std::vector<int>{21, 22}));
    EXPECT_TRUE(d.RadioGroup(11).empty());
    d.SetRadioIndex(10, 2);
    EXPECT_EQ(d.Item(13).GetCheck(), 1);
    EXPECT_EQ(d.GetRadioIndex(12), 2);
}

} // namespace

namespace qrx::platform {
namespace {

// A horizontal scroll bar keeps its position inside its range; the user's actions go to the
// dialog's handler (the bar does not move itself), not while the bar is disabled; a script
// sends EndScroll after each action.
TEST(DialogScrollBar, RangePositionAndActions)
{
    DialogTemplate t;
    t.id = 903;
    t.controls = {MakeControl(40, ControlKind::HScrollBar, "", {5, 5, 100, 10})};
    Dialog d(t);
    std::vector<ScrollCode> codes;
    d.OnHScroll([&](int, ScrollCode code, int pos) {
        codes.push_back(code);
        if (code == ScrollCode::ThumbPosition) d.Item(40).SetPos(pos);
    });
    ScriptedHost host;
    host.Install();
    host.QueueDialog(DialogScript(903)
                         .Do([](Dialog& dlg) {
                             dlg.Item(40).SetRange(0, 100);
                             dlg.Item(40).SetPos(150);
                             EXPECT_EQ(dlg.Item(40).GetPos(), 100);
                         })
                         .Scroll(40, ScrollCode::ThumbPosition, 30)
                         .Do([](Dialog& dlg) {
                             EXPECT_EQ(dlg.Item(40).GetPos(), 30);
                             dlg.Item(40).Enable(false);
                             EXPECT_FALSE(dlg.UserScroll(40, ScrollCode::LineLeft));
                         })
                         .Cancel());
    d.DoModal();
    EXPECT_EQ(codes, (std::vector<ScrollCode>{ScrollCode::ThumbPosition, ScrollCode::EndScroll}));
}

// The first focus goes to the first control that takes input; a button that runs a command
// of the dialog's own is passed over (a typed space or Enter would run it) unless nothing
// else can take the focus. A one-line field is selected, a text of many lines is not.
TEST(DialogRun, FirstFocusPassesOverButtonsThatRunSomething)
{
    ScriptedHost host;
    host.Install();
    enum Kind { Handled, Plain, Edit, Text, Check, Disabled };
    const struct {
        const char* name;
        std::vector<Kind> controls; // ids 101, 102, ... in this order
        int focus;
        bool selected;
    } cases[] = {
        {"a button that runs something, then a text of many lines", {Handled, Text}, 102, false},
        {"a button that runs something, then a field", {Handled, Edit}, 102, true},
        {"two such buttons, a disabled field, then a check box", {Handled, Handled, Disabled, Check}, 104, false},
        {"a plain button first keeps it", {Plain, Edit}, 101, false},
        {"only buttons that run something: the first", {Handled, Handled}, 101, false},
        {"a field first", {Edit, Handled}, 101, true},
    };
    class Probe : public Dialog {
    public:
        Probe(const DialogTemplate& t, std::vector<int> disabled) : Dialog(t), disabled_(std::move(disabled)) {}
        bool OnInitDialog() override
        {
            for (int id : disabled_) Item(id).Enable(false);
            return Dialog::OnInitDialog();
        }
        std::vector<int> disabled_;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplate t;
        t.caption = c.name;
        t.controls.push_back(MakeControl(-1, ControlKind::Static, "Label:", {2, 2, 40, 8}));
        std::vector<int> disabled, handled;
        for (size_t i = 0; i < c.controls.size(); ++i) {
            const int id = 101 + int(i);
            const Kind k = c.controls[i];
            const DluRect r{2, 12 * (int(i) + 1), 40, 10};
            if (k == Handled || k == Plain) t.controls.push_back(MakeControl(id, ControlKind::PushButton, "Go", r));
            else if (k == Check) t.controls.push_back(MakeControl(id, ControlKind::CheckBox, "On", r));
            else t.controls.push_back(MakeControl(id, ControlKind::Edit, "text", r, k == Text ? kStyleMultiline : 0u));
            if (k == Disabled) disabled.push_back(id);
            if (k == Handled) handled.push_back(id);
        }
        Probe d(t, disabled);
        int runs = 0;
        for (int id : handled) d.OnCommand(id, [&runs] { ++runs; });
        int focus = 0;
        bool selected = false;
        host.QueueDialog(DialogScript()
                             .Do([&](Dialog& dd) {
                                 focus = dd.FocusedId();
                                 selected = dd.Item(focus).IsTextSelected();
                             })
                             .Cancel());
        d.DoModal();
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(runs, 0);
    }
}

} // namespace
} // namespace qrx::platform
