// Command routing along the target chain and the update states of commands.
#include <gtest/gtest.h>

#include "platform/ui/command.h"

using namespace qrx::platform;

namespace {

struct Chain {
    CommandTarget doc, view, frame, app;
    CommandRouter router;
    std::vector<std::string> log;
    Chain() { router.SetChain({&doc, &view, &frame, &app}); }
};

TEST(CommandRouting, FirstTargetThatHandlesTheCommandRunsIt)
{
    Chain c;
    c.doc.OnCommand(100, [&] { c.log.push_back("doc 100"); });
    c.app.OnCommand(100, [&] { c.log.push_back("app 100"); });
    c.frame.OnCommandRange(200, 210, [&](int id) { c.log.push_back("frame " + std::to_string(id)); });
    c.view.OnCommandEx(300, [&](int) {
        c.log.push_back("view declines");
        return false;
    });
    c.app.OnCommand(300, [&] { c.log.push_back("app 300"); });

    EXPECT_TRUE(c.router.Route(100));
    EXPECT_TRUE(c.router.Route(205));
    EXPECT_TRUE(c.router.Route(300));
    EXPECT_FALSE(c.router.Route(999));
    EXPECT_EQ(c.log, (std::vector<std::string>{"doc 100", "frame 205", "view declines", "app 300"}));
}

TEST(CommandRouting, UpdateStates)
{
    Chain c;
    bool running = true;
    c.doc.OnCommand(1, [] {});
    c.doc.OnUpdate(1, [&](CmdUI& ui) {
        ui.Enable(!running);
        ui.SetCheck(running);
    });
    c.doc.OnCommand(2, [] {});                              // handler, no rule: enabled
    c.frame.OnUpdate(3, [](CmdUI& ui) { ui.SetCheck(1); }); // rule that never enables, no handler
    c.frame.OnUpdate(4, [](CmdUI&) {});                     // empty rule, app handles: enabled
    c.app.OnCommand(4, [] {});
    c.view.OnUpdate(5, [](CmdUI& ui) {
        ui.SetText("Pause");
        ui.ContinueRouting();
    });
    c.app.OnUpdate(5, [](CmdUI& ui) {
        ui.SetRadio(true);
        ui.Enable();
    });
    c.doc.OnUpdateRange(10, 12, [](CmdUI& ui) { ui.Enable(ui.Id() != 11); });

    CmdUI s1 = c.router.Update(1);
    EXPECT_FALSE(s1.Enabled());
    EXPECT_EQ(s1.Check(), 1);
    running = false;
    EXPECT_TRUE(c.router.Update(1).Enabled());
    EXPECT_TRUE(c.router.Update(2).Enabled());
    EXPECT_FALSE(c.router.Update(2).Handled());
    EXPECT_FALSE(c.router.Update(3).Enabled());
    EXPECT_TRUE(c.router.Update(3, /*disableIfNoHandler=*/false).Enabled());
    EXPECT_TRUE(c.router.Update(4).Enabled());
    CmdUI s5 = c.router.Update(5);
    EXPECT_EQ(s5.Text().value_or(""), "Pause");
    EXPECT_TRUE(s5.Radio());
    EXPECT_TRUE(s5.Enabled());
    EXPECT_FALSE(c.router.Update(11).Enabled());
    EXPECT_TRUE(c.router.Update(12).Enabled());
    EXPECT_FALSE(c.router.Update(77).Enabled());
}

TEST(CommandRouting, ChainProviderFollowsTheActiveTargetsAndSkipsNulls)
{
    CommandTarget a, b;
    a.OnCommand(1, [] {});
    b.OnCommand(2, [] {});
    CommandTarget* active = &a;
    CommandRouter r;
    r.SetChainProvider([&] { return std::vector<CommandTarget*>{nullptr, active}; });
    EXPECT_TRUE(r.Route(1));
    EXPECT_FALSE(r.Route(2));
    active = &b;
    EXPECT_TRUE(r.HasHandler(2));
    EXPECT_FALSE(r.HasHandler(1));
    CommandRouter empty;
    EXPECT_FALSE(empty.Route(1));
    EXPECT_FALSE(empty.Update(1).Enabled());
}

TEST(CommandRouting, HandlerMayChangeItsOwnMap)
{
    CommandTarget t;
    int runs = 0;
    t.OnCommand(1, [&] {
        ++runs;
        for (int i = 0; i < 50; ++i) t.OnCommand(1000 + i, [] {});
    });
    EXPECT_TRUE(t.ExecuteCommand(1));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.HasCommandHandler(1049));
}

} // namespace
