// The "Windows" dialog over a scripted list of child windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/windows_dialog.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/frame.h"

namespace qrx {
namespace {

using platform::DialogScript;
using Handle = MdiWindowList::Handle;

// Child windows with the answers a test gives; every action is logged.
class FakeWindows final : public MdiWindowList {
public:
    // In the order of Add(), which need not be the order of the dialog's rows.
    std::vector<Window> windows;
    // 0 stands for no active window, so no window may be added under that handle.
    Handle active = 0;
    // Closing one of these is logged but leaves the window in place, as when the user declines the
    // close.
    std::set<Handle> refuseClose;
    std::set<Handle> minimized;
    std::vector<std::string> log;

    // The reference points into the vector and holds only until the next Add(), which may move the
    // elements; set the flags of a window before adding another.
    Window& Add(Handle h, const std::string& title)
    {
        Window w;
        w.handle = h;
        w.title = title;
        windows.push_back(w);
        return windows.back();
    }
    // Returns a copy, so a caller walking it is not disturbed when RequestClose() erases from the
    // vector.
    std::vector<Window> Windows() const override { return windows; }
    Handle ActiveWindow() const override { return active; }
    bool IsWindow(Handle h) const override
    {
        return std::any_of(windows.begin(), windows.end(), [h](const Window& w) { return w.handle == h; });
    }
    bool IsMinimized(Handle h) const override { return minimized.count(h) != 0; }
    void Restore(Handle h) override
    {
        log.push_back("restore " + Title(h));
        minimized.erase(h);
    }
    void Minimize(Handle h) override
    {
        log.push_back("minimize " + Title(h));
        minimized.insert(h);
    }
    void Activate(Handle h) override
    {
        // Does not restore a minimized window, so a test sees in the log whether the dialog asked
        // for that itself.
        log.push_back("activate " + Title(h));
        active = h;
    }
    void RequestClose(Handle h) override
    {
        // Logged before the refusal is looked at, so that a refused close shows too, and before
        // the erase, after which the title could no longer be found.
        log.push_back("close " + Title(h));
        if (refuseClose.count(h)) return;
        windows.erase(std::remove_if(windows.begin(), windows.end(), [h](const Window& w) { return w.handle == h; }),
                      windows.end());
    }
    void Cascade() override { log.push_back("cascade"); }
    void TileHorizontally() override { log.push_back("tile horizontally"); }
    void TileVertically() override { log.push_back("tile vertically"); }
    void ShowHelp() override { log.push_back("help"); }

private:
    // A handle that is not in the list gives "?", so an action on a window already gone shows up
    // in the log.
    std::string Title(Handle h) const
    {
        for (const Window& w : windows)
            if (w.handle == h) return w.title;
        return "?";
    }
};

// The enabled states of the seven buttons, compared in one go. The tests fill it by position, so
// the order of the fields has to match their braces and Read().
struct Buttons {
    bool activate, save, close, cascade, tileH, tileV, minimize;
    bool operator==(const Buttons&) const = default;
};

Buttons Read(CMFCWindowsManagerDialogQRX& d)
{
    return {d.Item(kIdActivate).IsEnabled(),         d.Item(kIdSaveWindow).IsEnabled(),
            d.Item(kIdCloseWindows).IsEnabled(),     d.Item(kIdCascade).IsEnabled(),
            d.Item(kIdTileHorizontally).IsEnabled(), d.Item(kIdTileVertically).IsEnabled(),
            d.Item(kIdMinimize).IsEnabled()};
}

// GoogleTest prints both sides of a failed comparison with this, naming each button; without it a
// mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Buttons& b)
{
    return os << "activate " << b.activate << " save " << b.save << " close " << b.close << " cascade " << b.cascade
              << " tileH " << b.tileH << " tileV " << b.tileV << " minimize " << b.minimize;
}

class WindowsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    // Opens the dialog and runs `fn` on it while it is open.
    void Run(const std::function<void(CMFCWindowsManagerDialogQRX&)>& fn, bool showHelp = true)
    {
        // Built anew on each call, so the dialog starts from the windows as the test has them by
        // then. DoModal() runs the script before it returns, which is why the script may hold `fn`
        // by reference.
        CMFCWindowsManagerDialogQRX dialog(windows, showHelp);
        host.QueueDialog(DialogScript(kIdWindowsDialog).Do([&](platform::Dialog& d) {
            fn(static_cast<CMFCWindowsManagerDialogQRX&>(d));
        }));
        dialog.DoModal();
    }

    platform::ScriptedHost host;
    FakeWindows windows;
};

TEST_F(WindowsDialogTest, TemplateAndListing)
{
    const platform::DialogTemplate t = WindowsDialogTemplate();
    EXPECT_EQ(t.id, 16927);
    EXPECT_EQ(t.caption, "Windows");
    // Identifiers and captions are written out rather than taken from the constants, so a changed
    // constant fails here as well.
    const std::pair<int, const char*> buttons[] = {
        {16920, "&Activate"},        {1, "&OK"},           {16921, "&Save"},
        {16922, "&Close Window(s)"}, {16926, "Cascade"},   {16924, "Tile &Horizontally"},
        {16928, "Tile &Vertically"}, {16925, "&Minimize"}, {57670, "&Help"}};
    for (const auto& [id, text] : buttons) {
        ASSERT_NE(t.Find(id), nullptr) << id;
        EXPECT_EQ(t.Find(id)->caption, text);
    }
    ASSERT_NE(t.Find(kIdWindowList), nullptr);

    // Added neither in title order nor in handle order: the rows come out as "alpha.bin",
    // "run3.bin", sorted by title, with "Beta.bin" left out by its flag. The active handle 3 is
    // therefore in row 1.
    windows.Add(3, "run3.bin");
    windows.Add(1, "alpha.bin");
    windows.Add(2, "Beta.bin").showOnList = false;
    windows.active = 3;
    Run([](CMFCWindowsManagerDialogQRX& d) {
        platform::Control list = d.Item(kIdWindowList);
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetItemText(0), "alpha.bin");
        EXPECT_EQ(list.GetItemText(1), "run3.bin");
        EXPECT_EQ(d.HandleAt(0), 1u);
        EXPECT_EQ(d.HandleAt(1), 3u);
        EXPECT_TRUE(d.IsSelected(1)) << "the active window is selected";
        EXPECT_FALSE(d.IsSelected(0));
    });
}

TEST_F(WindowsDialogTest, ButtonsFollowTheSelection)
{
    // No child window: everything that acts on windows is off.
    Run([](CMFCWindowsManagerDialogQRX& d) {
        EXPECT_EQ(Read(d), (Buttons{false, false, false, false, false, false, false}));
    });

    windows.Add(1, "a");
    windows.Add(2, "b");
    windows.Add(3, "c");
    // The active window is preselected, so the dialog opens with "b" in row 1 selected and the
    // first check needs no click.
    windows.active = 2;
    Run([](CMFCWindowsManagerDialogQRX& d) {
        EXPECT_EQ(Read(d), (Buttons{true, true, true, false, false, false, true})) << "one selected";
        d.UserSelectItems(kIdWindowList, {});
        EXPECT_EQ(Read(d), (Buttons{false, false, false, false, false, false, false})) << "none";
        // Activate needs exactly one window, Cascade and the two Tile buttons more than one; Save,
        // Close and Minimize go with either.
        d.UserSelectItems(kIdWindowList, {0, 2});
        EXPECT_EQ(Read(d), (Buttons{false, true, true, true, true, true, true})) << "two";
        // A plain click selects one item again.
        EXPECT_TRUE(d.UserSelect(kIdWindowList, 1));
        EXPECT_EQ(d.SelectedCount(), 1);
        EXPECT_TRUE(d.Item(kIdActivate).IsEnabled());
    });
}

TEST_F(WindowsDialogTest, ReadOnlyAndUnclosableWindows)
{
    // `a` is used up before the next Add() can move it. The rows are then 0 for a read-only window
    // that can't be closed, 1 for a writable one and 2 for a read-only one that can be closed.
    MdiWindowList::Window& a = windows.Add(1, "a");
    a.closeEnabled = false;
    a.readOnly = true;
    windows.Add(2, "b");
    windows.Add(3, "c").readOnly = true;
    Run([](CMFCWindowsManagerDialogQRX& d) {
        d.UserSelectItems(kIdWindowList, {2});
        EXPECT_FALSE(d.Item(kIdSaveWindow).IsEnabled()) << "only a read-only window";
        EXPECT_TRUE(d.Item(kIdCloseWindows).IsEnabled());
        // One writable window in the selection is enough for Save, even beside a read-only one.
        d.UserSelectItems(kIdWindowList, {1, 2});
        EXPECT_TRUE(d.Item(kIdSaveWindow).IsEnabled());
        // The walk stops at the first unclosable window: the writable one after it is not
        // looked at.
        d.UserSelectItems(kIdWindowList, {0, 1});
        EXPECT_FALSE(d.Item(kIdCloseWindows).IsEnabled());
        EXPECT_FALSE(d.Item(kIdSaveWindow).IsEnabled());
    });
}

TEST_F(WindowsDialogTest, WindowWithoutSystemMenuHidesTheArrangeButtons)
{
    // One such window is enough: "b" has its system menu, and the buttons are hidden all the same.
    windows.Add(1, "a").hasSystemMenu = false;
    windows.Add(2, "b");
    Run(
        [](CMFCWindowsManagerDialogQRX& d) {
            for (int id : {kIdTileHorizontally, kIdTileVertically, kIdCascade, kIdMinimize})
                EXPECT_FALSE(d.Item(id).IsVisible()) << id;
            // Two selected windows would otherwise enable Cascade.
            d.UserSelectItems(kIdWindowList, {0, 1});
            EXPECT_FALSE(d.Item(kIdCascade).IsEnabled());
            // Help is hidden for another reason: this run passes showHelp as false.
            EXPECT_FALSE(d.Item(platform::ID_HELP).IsVisible());
        },
        false);
}

TEST_F(WindowsDialogTest, CloseWalksBackwardsAndStopsAtARefusal)
{
    windows.Add(1, "a");
    windows.Add(2, "b");
    windows.Add(3, "c");
    windows.refuseClose = {2}; // "Close without saving?!" answered No
    Run([this](CMFCWindowsManagerDialogQRX& d) {
        d.UserSelectItems(kIdWindowList, {0, 1, 2});
        EXPECT_TRUE(d.UserClick(kIdCloseWindows));
        // From the last row up: "c" closes, "b" refuses, and "a" is never asked though it is
        // selected.
        EXPECT_EQ(windows.log, (std::vector<std::string>{"close c", "close b"}));
        platform::Control list = d.Item(kIdWindowList);
        ASSERT_EQ(list.GetCount(), 2) << "the list is filled again";
        EXPECT_EQ(list.GetItemText(0), "a");
        EXPECT_EQ(list.GetItemText(1), "b");
        EXPECT_TRUE(d.IsOpen());
    });
}

TEST_F(WindowsDialogTest, SaveOnlyPointsToSaveAs)
{
    windows.Add(1, "a");
    windows.active = 1;
    // The button can be clicked, but it only brings up the message; the empty log below shows that
    // no window was acted on.
    Run([](CMFCWindowsManagerDialogQRX& d) { EXPECT_TRUE(d.UserClick(kIdSaveWindow)); });
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    const auto& box = host.MessageBoxes()[0].request;
    EXPECT_EQ(box.text, "Data not saved. Please use the Save As command.");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, platform::MbIcon::Error);
    EXPECT_TRUE(windows.log.empty());
}

TEST_F(WindowsDialogTest, ActivateRestoresAndCloses)
{
    windows.Add(1, "a");
    windows.Add(2, "b");
    // "b" is minimized and not in front, so activating it takes both a restore and an activation.
    windows.minimized = {2};
    windows.active = 1;
    // Starts as true, so the check below fails if the script never reaches the double-click.
    bool open = true;
    Run([&](CMFCWindowsManagerDialogQRX& d) {
        d.UserSelectItems(kIdWindowList, {1});
        // Acts on the row selected just before, as the Activate button would, and closes the
        // dialog with IDOK.
        EXPECT_TRUE(d.UserDoubleClick(kIdWindowList));
        open = d.IsOpen();
    });
    EXPECT_FALSE(open);
    EXPECT_EQ(windows.log, (std::vector<std::string>{"restore b", "activate b"}));
    EXPECT_EQ(host.Dialogs().back().result, platform::IDOK);
}

TEST_F(WindowsDialogTest, ArrangeAndMinimize)
{
    windows.Add(1, "a");
    windows.Add(2, "b");
    windows.Add(3, "c");
    Run([this](CMFCWindowsManagerDialogQRX& d) {
        d.UserSelectItems(kIdWindowList, {0, 2});
        EXPECT_TRUE(d.UserClick(kIdTileVertically));
        // The walk goes over all rows from the last up: selected windows are restored, the
        // unselected "b" is minimized, and only then are the windows tiled, so that the tiles hold
        // just the selection. Restore is asked for even where a window is not minimized.
        EXPECT_EQ(windows.log, (std::vector<std::string>{"restore c", "minimize b", "restore a", "tile vertically"}));
        EXPECT_TRUE(d.IsOpen());
        windows.log.clear();
        EXPECT_TRUE(d.UserClick(kIdMinimize));
        // Tiling left the selection as it was. Minimize touches only the selected rows, again from
        // the last up, and leaves "b" alone.
        EXPECT_EQ(windows.log, (std::vector<std::string>{"minimize c", "minimize a"}));
        windows.log.clear();
        d.UserClick(platform::ID_HELP);
        EXPECT_EQ(windows.log, (std::vector<std::string>{"help"}));
    });
}

TEST_F(WindowsDialogTest, ScriptSelectsSeveralWindowsAndCascades)
{
    windows.Add(1, "a");
    windows.Add(2, "b");
    windows.Add(3, "c");
    windows.active = 1;
    // Opened without Run(), because the test checks what DoModal() returns and drives the dialog
    // by plain script steps.
    CMFCWindowsManagerDialogQRX dialog(windows, true);
    // Cascade needs at least two selected windows, so its click also shows that SelectItems took
    // both rows. It leaves the dialog open, and Ok is what ends it.
    host.QueueDialog(DialogScript(kIdWindowsDialog).SelectItems(kIdWindowList, {2, 1}).Click(kIdCascade).Ok());
    EXPECT_EQ(dialog.DoModal(), platform::IDOK);
    EXPECT_TRUE(host.Dialogs().back().failedSteps.empty());
    EXPECT_EQ(windows.log, (std::vector<std::string>{"restore c", "restore b", "minimize a", "cascade"}));
}

TEST_F(WindowsDialogTest, FrameWindowListOverThePlatformFrame)
{
    platform::MainFrame frame;
    platform::ChildFrame& a = frame.CreateChild("a");
    platform::ChildFrame& b = frame.CreateChild("b");
    b.onCloseRequest = [] { return false; };
    frame.Activate(&a);
    FrameWindowList list(frame);
    ASSERT_EQ(list.Windows().size(), 2u);
    // The handle of a window is the address of its ChildFrame.
    EXPECT_EQ(list.ActiveWindow(), reinterpret_cast<Handle>(&a));
    const Handle hb = reinterpret_cast<Handle>(&b);
    list.RequestClose(hb);
    EXPECT_TRUE(list.IsWindow(hb)) << "b refused";
    list.Minimize(hb);
    EXPECT_TRUE(list.IsMinimized(hb));
    list.Activate(hb);
    EXPECT_EQ(frame.ActiveChild(), &b);
    // Taken before the close; once the window is gone, the reference `a` must not be used.
    const Handle ha = reinterpret_cast<Handle>(&a);
    list.RequestClose(ha);
    EXPECT_FALSE(list.IsWindow(ha));
}

TEST_F(WindowsDialogTest, MinimizeOverTabsBringsTheNextWindowForwardAndKeepsOneInFront)
{
    platform::MainFrame frame;
    platform::ChildFrame& a = frame.CreateChild("a");
    platform::ChildFrame& b = frame.CreateChild("b");
    platform::ChildFrame& c = frame.CreateChild("c");
    frame.Activate(&b);
    FrameWindowList list(frame);
    CMFCWindowsManagerDialogQRX dialog(list, false);
    // Gives the titles of the selected rows, so that the checks name windows and not row numbers.
    auto selectedTitles = [](CMFCWindowsManagerDialogQRX& d) {
        std::vector<std::string> titles;
        for (int i : d.Item(kIdWindowList).GetSelectedIndices()) titles.push_back(d.Item(kIdWindowList).GetItemText(i));
        return titles;
    };
    host.QueueDialog(DialogScript(kIdWindowsDialog).Do([&](platform::Dialog& base) {
        auto& d = static_cast<CMFCWindowsManagerDialogQRX&>(base);
        // The window in front goes behind; the next one comes forward and is the one selected.
        ASSERT_EQ(selectedTitles(d), std::vector<std::string>{"b"});
        EXPECT_TRUE(d.Item(kIdMinimize).IsEnabled());
        // The list follows the change: "c" is now in front and selected, so the next click on
        // Minimize acts on "c" without a new selection.
        EXPECT_TRUE(d.UserClick(kIdMinimize));
        EXPECT_EQ(frame.ActiveChild(), &c);
        EXPECT_EQ(selectedTitles(d), std::vector<std::string>{"c"});
        // The next one after the last is the first.
        EXPECT_TRUE(d.UserClick(kIdMinimize));
        EXPECT_EQ(frame.ActiveChild(), &a);
        // Every window at once would leave nothing in front.
        d.UserSelectItems(kIdWindowList, {0, 1, 2});
        EXPECT_FALSE(d.Item(kIdMinimize).IsEnabled());
        // "b" is not selected, so a window is left that can come forward.
        d.UserSelectItems(kIdWindowList, {0, 2});
        EXPECT_TRUE(d.Item(kIdMinimize).IsEnabled());
        // All the others minimized: the next one comes forward all the same, restored.
        d.UserSelectItems(kIdWindowList, {0});
        // "b" and "c" are minimized by now. With "a" going too, the turn passes to "b", which is
        // restored so that a window stays in front.
        EXPECT_TRUE(d.UserClick(kIdMinimize));
        EXPECT_EQ(frame.ActiveChild(), &b);
        EXPECT_FALSE(list.IsMinimized(reinterpret_cast<Handle>(&b)));
        // Activate brings a minimized window back.
        d.UserSelectItems(kIdWindowList, {2});
        // "c" has been minimized since the second click. Activate restores it, brings it forward
        // and ends the dialog, which is why the script has no Ok step and DoModal() still gives
        // IDOK.
        EXPECT_TRUE(d.UserClick(kIdActivate));
    }));
    EXPECT_EQ(dialog.DoModal(), platform::IDOK);
    EXPECT_TRUE(host.Dialogs().back().failedSteps.empty());
    EXPECT_EQ(frame.ActiveChild(), &c);
    EXPECT_FALSE(list.IsMinimized(reinterpret_cast<Handle>(&c)));

    // A minimized window next in turn is passed over.
    platform::MainFrame three;
    platform::ChildFrame& x = three.CreateChild("x");
    platform::ChildFrame& y = three.CreateChild("y");
    platform::ChildFrame& z = three.CreateChild("z");
    three.Activate(&y);
    FrameWindowList tabs(three);
    // "z" would be next after "y"; minimized beforehand, it is skipped when "y" goes, and the turn
    // wraps round to "x".
    tabs.Minimize(reinterpret_cast<Handle>(&z));
    EXPECT_EQ(three.ActiveChild(), &y) << "a window behind changes nothing in front";
    tabs.Minimize(reinterpret_cast<Handle>(&y));
    EXPECT_EQ(three.ActiveChild(), &x);

    // A single tab: nothing could come forward.
    platform::MainFrame single;
    single.Activate(&single.CreateChild("only"));
    FrameWindowList one(single);
    CMFCWindowsManagerDialogQRX alone(one, false);
    // Starts as the opposite of the expected value, so a script step that never ran would fail the
    // test.
    bool minimizeEnabled = true;
    host.QueueDialog(DialogScript(kIdWindowsDialog)
                         .Do([&](platform::Dialog& d) { minimizeEnabled = d.Item(kIdMinimize).IsEnabled(); })
                         .Ok());
    alone.DoModal();
    EXPECT_FALSE(minimizeEnabled);
}

} // namespace
} // namespace qrx
