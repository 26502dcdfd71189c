// The toolkit-free frame model: menus and toolbars from tables, status panes, MDI children.
#include <gtest/gtest.h>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/frame.h"

using namespace qrx::platform;

namespace {

Menu SampleMenu()
{
    return {MenuItem::Popup("&File",
                            {MenuItem::Command(57600, "&New\tCtrl+N", "Ctrl+N", "Create a new document"),
                             MenuItem::Separator(), MenuItem::Popup("&Recent", {MenuItem::Command(57616, "1 a.bin")})}),
            MenuItem::Popup("&Control", {MenuItem::Command(32793, "&Run Experiment", "F5")})};
}

TEST(FrameModel, MenusToolbarsAndPanes)
{
    MainFrame f;
    f.SetMenuBar(SampleMenu());
    ASSERT_NE(FindMenuItem(f.MenuBar(), 57616), nullptr);
    EXPECT_EQ(FindMenuItem(f.MenuBar(), 32793)->accelerator, "F5");
    EXPECT_EQ(FindMenuItem(f.MenuBar(), 1), nullptr);
    EXPECT_EQ(MenuCommandIds(f.MenuBar()), (std::vector<int>{57600, 57616, 32793}));

    Toolbar tb;
    tb.id = 59392;
    tb.title = "Main Toolbar";
    tb.buttons = {{57600, 0, "New", "Create a new document", "", false, {}},
                  ToolbarButton::Separator(),
                  {32799, 5, "Macro", "", "Macro", true, {}}};
    f.AddToolbar(tb);
    EXPECT_EQ(f.FindToolbar(59392)->IndexOf(32799), 2);
    EXPECT_EQ(f.FindToolbar(59392)->IndexOf(0), -1);
    EXPECT_TRUE(f.RemoveButton(59392, 2));
    EXPECT_FALSE(f.RemoveButton(59392, 7));
    EXPECT_FALSE(f.RemoveButton(1, 0));
    EXPECT_TRUE(f.InsertButton(59392, 99, {32795, 3, "Stop", "", "", false, {}}));
    EXPECT_EQ(f.FindToolbar(59392)->IndexOf(32795), 2);
    f.ShowToolbar(59392, false);
    EXPECT_FALSE(f.IsToolbarVisible(59392));
    EXPECT_FALSE(f.IsToolbarVisible(412));
    f.ShowToolbar(412, true); // no such toolbar: nothing

    f.SetStatusPaneCount(2);
    f.SetPaneText(1, "CV  COM OK");
    f.SetPaneText(5, "ignored");
    f.SetPaneText(-1, "ignored");
    EXPECT_EQ(f.PaneText(1), "CV  COM OK");
    EXPECT_EQ(f.PaneText(5), "");
    f.SetStatusPaneCount(0);
    EXPECT_EQ(f.StatusPaneCount(), 1); // the message pane always stays
}

TEST(FrameModel, ChildrenActivationAndCloseRules)
{
    MainFrame f;
    EXPECT_EQ(f.ActiveChild(), nullptr);
    f.ActivateNext();
    f.ActivatePrevious();
    EXPECT_FALSE(f.RequestCloseChild(nullptr));

    ChildFrame& a = f.CreateChild("a.bin");
    ChildFrame& b = f.CreateChild("b.bin");
    ChildFrame& c = f.CreateChild("c.bin");
    EXPECT_EQ(f.ActiveChild(), &c);
    f.ActivateNext();
    EXPECT_EQ(f.ActiveChild(), &a);
    f.ActivatePrevious();
    EXPECT_EQ(f.ActiveChild(), &c);

    bool running = true;
    b.onCloseRequest = [&] { return !running; };
    EXPECT_FALSE(f.RequestCloseChild(&b));
    EXPECT_EQ(f.Children().size(), 3u);
    running = false;
    f.Activate(&b);
    EXPECT_TRUE(f.RequestCloseChild(&b));
    EXPECT_EQ(f.Children().size(), 2u);
    EXPECT_EQ(f.ActiveChild(), &c); // the next window takes over

    int w = -1, h = -1;
    c.onSize = [&](int cw, int ch) {
        w = cw;
        h = ch;
    };
    c.HostResized(640, 480);
    EXPECT_EQ(w, 640);
    c.HostResized(-3, 0); // minimised
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    f.DestroyChild(&a);
    f.DestroyChild(&c);
    EXPECT_EQ(f.ActiveChild(), nullptr);

    int closeAsks = 0;
    f.onCloseRequest = [&] { return ++closeAsks > 1; };
    EXPECT_FALSE(f.RequestClose());
    EXPECT_TRUE(f.RequestClose());
}

TEST(FrameModel, CommandsGoThroughTheRouterAndTheHostSeesTheFrame)
{
    ScriptedHost host;
    host.Install();
    MainFrame f;
    CommandTarget app;
    int runs = 0;
    app.OnCommand(32793, [&] { ++runs; });
    f.Router().SetChain({&app});
    EXPECT_TRUE(f.ExecuteCommand(32793));
    EXPECT_FALSE(f.ExecuteCommand(1));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.CommandState(32793).Enabled());
    EXPECT_FALSE(f.CommandState(1).Enabled());
    EXPECT_TRUE(GetUiHost()->ShowMainFrame(f));
    EXPECT_EQ(host.Frame(), &f);
    f.SendIdleUpdate(); // no surface: nothing happens
}

} // namespace
