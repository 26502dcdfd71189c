#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "commands/menus.h"

namespace qrx {
namespace {

using platform::Menu;
using platform::MenuItem;

// Calls f(item, path) for every command item, path being the plain popup texts joined by " > ".
template <typename F>
void ForEachCommand(const Menu& menu, const std::string& path, F&& f)
{
    for (const MenuItem& item : menu) {
        if (item.type == MenuItem::Type::Popup) {
            std::string sub = path.empty() ? PlainMenuText(item.text) : path + " > " + PlainMenuText(item.text);
            ForEachCommand(item.items, sub, f);
        } else if (item.type == MenuItem::Type::Command) {
            f(item, path + " > " + PlainMenuText(item.text));
        }
    }
}

TEST(Menus, EveryItemIsCataloguedOnceAtItsPath)
{
    for (const Menu& menu : {MainFrameMenu(), DocumentMenu()}) {
        std::set<int> seen;
        ForEachCommand(menu, "", [&](const MenuItem& item, const std::string& path) {
            const CommandInfo* info = FindCommand(item.id);
            ASSERT_NE(info, nullptr) << path;
            EXPECT_TRUE(seen.insert(item.id).second) << "twice: " << path;
            EXPECT_EQ(path, info->path);
            EXPECT_EQ(item.text, info->text);
            EXPECT_EQ(item.prompt, info->prompt);
        });
    }
}

TEST(Menus, DocumentMenuHoldsEveryCommandOfItsMenus)
{
    const Menu menu = DocumentMenu();
    std::set<std::string> tops;
    for (const MenuItem& item : menu) tops.insert(PlainMenuText(item.text));
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const CommandInfo& c = kCommandCatalogue[i];
        std::string path = c.path;
        std::string top = path.substr(0, path.find(" > "));
        if (!tops.count(top)) continue;
        // The recent-file list grows from its first entry; Add or Remove Buttons lives on the
        // toolbar's own customise drop-down.
        if ((c.id > ID_FILE_MRU_FILE1 && c.id <= ID_FILE_MRU_FILE8) || c.id == ID_CUSTOMIZE_TOOLBAR) continue;
        EXPECT_NE(platform::FindMenuItem(menu, c.id), nullptr) << c.path;
    }
}

TEST(Menus, TopLevelOrder)
{
    auto names = [](const Menu& menu) {
        std::vector<std::string> out;
        for (const MenuItem& item : menu) out.push_back(item.text);
        return out;
    };
    EXPECT_EQ(names(DocumentMenu()),
              (std::vector<std::string>{"&File", "&Setup", "&Control", "&Graphics", "&DataProc", "&Analysis", "S&im",
                                        "&View", "Cha&nnel", "&Window", "&Help"}));
    EXPECT_EQ(names(MainFrameMenu()), (std::vector<std::string>{"&File", "&View", "&Help"}));
    // With no document open only the application's and the frame's commands are offered
    // (View > Toolbar and Status Bar are shown by the frame's own rule, checked and grey).
    for (int id : platform::MenuCommandIds(MainFrameMenu())) {
        if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR) continue;
        const CommandInfo* info = FindCommand(id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::string(info->handler).rfind("CLbDoc::", 0), std::string::npos) << info->path;
    }
}

TEST(Menus, AcceleratorsAreShownBesideTheirItems)
{
    std::set<std::string> keys;
    for (const platform::Accelerator& a : FrameAccelerators()) {
        EXPECT_TRUE(keys.insert(a.key).second) << a.key;
        EXPECT_NE(FindCommand(a.command), nullptr) << a.key;
    }
    const Menu menu = DocumentMenu();
    struct Case {
        int id;
        const char* accelerator;
    };
    const Case cases[] = {{ID_FILE_NEW, "Ctrl+N"},
                          {ID_FILE_OPEN, "Ctrl+O"},
                          {ID_FILE_SAVE, "Ctrl+S"},
                          {ID_FILE_SAVE_AS, ""},
                          {ID_RUN_EXPERIMENT, ""}};
    for (const Case& c : cases) {
        const MenuItem* item = platform::FindMenuItem(menu, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->accelerator, c.accelerator) << item->text;
    }
    const MenuItem* baseline = platform::FindMenuItem(menu, ID_BASELINE_FITTING);
    ASSERT_NE(baseline, nullptr);
    EXPECT_EQ(baseline->text, "Baseline Fi&tting && Subtraction...");
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

TEST(PlotContextMenus, LayoutOfTheSixPopups)
{
    const platform::Menu all = PlotContextMenus();
    ASSERT_EQ(all.size(), 6u);
    ForEachCommand(all, "", [&](const platform::MenuItem& item, const std::string& path) {
        EXPECT_NE(FindCommand(item.id), nullptr) << path;
        EXPECT_EQ(item.text.find('\t'), std::string::npos) << path;
    });
    const platform::Menu during = PlotContextMenu(PlotMenu::DuringRun);
    ASSERT_EQ(during.size(), 4u);
    EXPECT_EQ(during[0].id, ID_RUN_EXPERIMENT);
    EXPECT_EQ(during[0].text, "Skip Quiet/Precond/Deposit Time");
    EXPECT_EQ(during[2].text, "Stop Run (use toolbar for real-time)");
    EXPECT_EQ(during[3].id, ID_PLOT_CONTEXT_HELP);
    EXPECT_EQ(during[3].text, "Help");
    EXPECT_EQ(during[3].accelerator, "F1");
    // The default pop-up nests the file commands; Save As shows Ctrl+S there.
    const platform::Menu standard = PlotContextMenu(PlotMenu::Default);
    const platform::MenuItem* saveAs = platform::FindMenuItem(standard, ID_FILE_SAVE_AS);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->text, "Save As...");
    EXPECT_EQ(saveAs->accelerator, "Ctrl+S");
    EXPECT_EQ(PlotContextMenu(PlotMenu::AfterRun)[0].text, "Finish Experiment");
    EXPECT_EQ(PlotContextMenu(PlotMenu::ExitOnly)[0].text, "Exit");
    EXPECT_EQ(PlotContextMenu(PlotMenu(9)).size(), 0u);
}

TEST(HelpContexts, CommandTopicsAndMainMenuRequests)
{
    EXPECT_EQ(CommandHelpContext(ID_EQUATIONS), 98375);
    struct Case {
        unsigned long data;
        bool menu;
    };
    const Case cases[] = {
        {284, true},
        {738, true},
        {884, true},
        {0x10000ul + 738, true}, // only the low 16 bits count
        {283, false},
        {0, false},
        {static_cast<unsigned long>(CommandHelpContext(ID_RUN_EXPERIMENT)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsMainMenuHelpContext(c.data), c.menu) << c.data;
}

} // namespace
} // namespace qrx
