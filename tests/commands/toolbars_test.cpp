#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_ids.h"
#include "commands/toolbars.h"

namespace qrx {
namespace {

using platform::Toolbar;
using platform::ToolbarButton;

std::vector<int> CommandIds(const Toolbar& toolbar)
{
    std::vector<int> ids;
    for (const ToolbarButton& b : toolbar.buttons)
        if (b.id != 0) ids.push_back(b.id);
    return ids;
}

int SeparatorCount(const Toolbar& toolbar)
{
    return int(std::count_if(toolbar.buttons.begin(), toolbar.buttons.end(),
                             [](const ToolbarButton& b) { return b.id == 0; }));
}

bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST(Toolbars, MainToolbarLosesMacroAboutAndCustomizeOnReset)
{
    const Toolbar layout = MainToolbarLayout();
    const Toolbar toolbar = MainToolbar();
    EXPECT_EQ(CommandIds(layout).size(), 32u);
    EXPECT_EQ(CommandIds(toolbar).size(), 29u);
    for (int gone : {ID_MACRO_COMMAND, ID_APP_ABOUT, ID_CUSTOMIZE_TOOLBAR}) {
        EXPECT_TRUE(Has(CommandIds(layout), gone));
        EXPECT_FALSE(Has(CommandIds(toolbar), gone)) << gone;
    }
    EXPECT_EQ(SeparatorCount(toolbar), SeparatorCount(layout));
    EXPECT_EQ(toolbar.id, kMainToolbarId);
    EXPECT_EQ(toolbar.title, "Main Toolbar");
    EXPECT_TRUE(toolbar.visible);
    // Buttons keep their images and tooltips.
    const ToolbarButton& run = toolbar.buttons[std::size_t(toolbar.IndexOf(ID_RUN_EXPERIMENT))];
    EXPECT_EQ(run.tooltip, "Run");
    EXPECT_EQ(run.prompt, "Run experiment");
    EXPECT_FALSE(run.textButton);
    EXPECT_EQ(toolbar.buttons[std::size_t(toolbar.IndexOf(ID_CONTEXT_HELP))].tooltip, "Help");
}

TEST(Toolbars, DataPlotIsOnEveryMainToolbarVariantAndLocked)
{
    Toolbar twice = MainToolbar();
    ResetToolbar(twice);
    for (const Toolbar& toolbar : {MainToolbarLayout(), MainToolbar(), twice}) {
        int index = toolbar.IndexOf(ID_PRESENT_DATA_PLOT);
        ASSERT_GE(index, 0);
        EXPECT_EQ(toolbar.buttons[std::size_t(index)].tooltip, "Data Plot");
    }
    EXPECT_TRUE(MainToolbarLayout().lockedCommands.empty());
    EXPECT_EQ(MainToolbar().lockedCommands, std::vector<int>{ID_PRESENT_DATA_PLOT});
    // A later reset locks it again; the list keeps the earlier entry.
    EXPECT_EQ(twice.lockedCommands, (std::vector<int>{ID_PRESENT_DATA_PLOT, ID_PRESENT_DATA_PLOT}));
    EXPECT_EQ(CommandIds(twice), CommandIds(MainToolbar()));
}

TEST(Toolbars, SimulationToolbarKeepsEveryButtonWithDropDowns)
{
    const Toolbar toolbar = SimulationToolbar();
    EXPECT_EQ(CommandIds(toolbar).size(), 25u);
    EXPECT_EQ(CommandIds(toolbar), CommandIds(SimulationToolbarLayout()));
    EXPECT_EQ(toolbar.id, kSimulationToolbarId);
    EXPECT_EQ(toolbar.title, "Simulation Toolbar");
    EXPECT_FALSE(toolbar.visible);
    EXPECT_TRUE(toolbar.lockedCommands.empty());

    auto texts = [](const platform::Menu& menu) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& item : menu) out.emplace_back(item.id, item.text);
        return out;
    };
    const ToolbarButton& rank = toolbar.buttons[std::size_t(toolbar.IndexOf(ID_CIRCUIT_RANK))];
    const ToolbarButton& move = toolbar.buttons[std::size_t(toolbar.IndexOf(ID_CIRCUIT_MOVE))];
    EXPECT_EQ(texts(rank.dropDown), (std::vector<std::pair<int, std::string>>{
                                        {32964, "Mode1"}, {32965, "Mode2"}, {32966, "Mode3"}, {32967, "Mode4"}}));
    EXPECT_EQ(texts(move.dropDown), (std::vector<std::pair<int, std::string>>{
                                        {32960, "Right"}, {32961, "Left"}, {32962, "Up"}, {32963, "Down"}}));
    EXPECT_EQ(rank.tooltip, "Rank");
    EXPECT_GE(rank.image, 0);
    EXPECT_TRUE(SimulationToolbarLayout().buttons[std::size_t(toolbar.IndexOf(ID_CIRCUIT_RANK))].dropDown.empty());
}

TEST(Toolbars, EveryButtonIsCataloguedWithATooltip)
{
    for (const Toolbar& toolbar : {MainToolbarLayout(), SimulationToolbarLayout()}) {
        int image = 0;
        for (const ToolbarButton& b : toolbar.buttons) {
            if (b.id == 0) continue;
            const CommandInfo* info = FindCommand(b.id);
            ASSERT_NE(info, nullptr) << b.id;
            EXPECT_FALSE(b.tooltip.empty()) << info->name;
            EXPECT_EQ(b.image, image++) << info->name;
        }
    }
}

TEST(Toolbars, DraggedTextButtonCommandShowsTextUntilTheNextReset)
{
    Toolbar toolbar = MainToolbar();
    ASSERT_TRUE(!toolbar.buttons.empty());
    toolbar.buttons.push_back(CommandButton(ID_HARDWARE_TEST));
    toolbar.buttons.push_back(CommandButton(ID_CV_FITTING));
    ApplyButtonStyles(toolbar);
    const ToolbarButton& test = toolbar.buttons[std::size_t(toolbar.IndexOf(ID_HARDWARE_TEST))];
    EXPECT_TRUE(test.textButton);
    EXPECT_EQ(test.text, "Hardware Test");
    EXPECT_EQ(toolbar.buttons[std::size_t(toolbar.IndexOf(ID_CV_FITTING))].text, "CV Fitting");
    ResetToolbar(toolbar);
    EXPECT_EQ(toolbar.IndexOf(ID_HARDWARE_TEST), -1);
    EXPECT_EQ(toolbar.IndexOf(ID_CV_FITTING), -1);
    // An ordinary command stays an image button.
    EXPECT_FALSE(toolbar.buttons[std::size_t(toolbar.IndexOf(ID_SMOOTH))].textButton);
}

TEST(Toolbars, ResetKeepsEarlierLocksAndLocksProbeControl)
{
    Toolbar toolbar;
    toolbar.lockedCommands = {ID_SECM_PROBE};
    toolbar.buttons = {CommandButton(ID_SECM_PROBE, 0), ToolbarButton::Separator(), CommandButton(ID_CLOCK, 1),
                       CommandButton(ID_PRESENT_DATA_PLOT, 2)};
    ResetToolbar(toolbar);
    // Buttons are visited from the last to the first.
    EXPECT_EQ(toolbar.lockedCommands, (std::vector<int>{ID_SECM_PROBE, ID_PRESENT_DATA_PLOT, ID_SECM_PROBE}));
    EXPECT_EQ(CommandIds(toolbar), (std::vector<int>{ID_SECM_PROBE, ID_PRESENT_DATA_PLOT}));
    EXPECT_EQ(SeparatorCount(toolbar), 1);
}

TEST(Toolbars, ResetListsAgreeWithTheCatalogue)
{
    int removed = 0;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        int id = kCommandCatalogue[i].id;
        if (IsRemovedOnReset(id)) ++removed;
        if (!TextButtonText(id).empty()) {
            EXPECT_TRUE(IsRemovedOnReset(id)) << kCommandCatalogue[i].name;
        }
        EXPECT_FALSE(IsRemovedOnReset(id) && IsLockedOnReset(id));
    }
    EXPECT_EQ(removed, 30); // every removed command is a catalogued one
    EXPECT_TRUE(IsLockedOnReset(ID_PRESENT_DATA_PLOT));
    EXPECT_TRUE(IsLockedOnReset(ID_SECM_PROBE));
    EXPECT_FALSE(IsLockedOnReset(ID_RUN_EXPERIMENT));
    EXPECT_FALSE(IsRemovedOnReset(0));
}

TEST(Toolbars, TextButtonLabelTakesTheShorterPartAroundTheLastBreak)
{
    struct Case {
        const char* resource;
        const char* label;
    };
    const Case cases[] = {
        {"Fit the mechanism to the data\nDo CV Fitting\nCV Fitting", "CV Fitting"},
        {"Add or remove buttons from the default toolbar\nCustomize toolbar", "Customize toolbar"},
        {"Run\nRun experiment", "Run"},
        {"abcd\nwxyz", "wxyz"}, // equal lengths: the part after the break
        {"Hardware Test", "Hardware Test"},
        {"s", "s"},
        {"Prompt\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TextButtonLabel(c.resource), c.label) << c.resource;
}

TEST(Toolbars, ModesSwitchBarsAndCustomisation)
{
    ToolbarMode main = ToolbarModeFor(false);
    EXPECT_TRUE(main.mainToolbarVisible && main.quickCustomize && main.customizeEnabled);
    EXPECT_FALSE(main.simulationToolbarVisible);
    ToolbarMode sim = ToolbarModeFor(true);
    EXPECT_TRUE(sim.simulationToolbarVisible);
    EXPECT_FALSE(sim.mainToolbarVisible || sim.quickCustomize || sim.customizeEnabled);
}

} // namespace
} // namespace qrx
