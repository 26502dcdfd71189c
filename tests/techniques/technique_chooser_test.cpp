#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/profile/profile.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

class Chooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptions();
        host_.Install();
    }
    void TearDown() override { ResetOptions(); }
    static void ResetOptions()
    {
        g_bAlwaysShowParams = g_nDefaultTechnique = g_bRunNow = 0;
        g_bShowOnNewDocument = g_bShowOnStartup = g_bViewAsTree = 0;
        g_categoryState.clear();
    }
    // Runs the chooser on `technique` with `script`; returns the result.
    int Run(CMWk60& chooser, TechniqueId technique, DialogScript script, int polar = 0)
    {
        chooser.m_nSelTechnique = technique;
        chooser.m_bPolarMode = polar;
        host_.QueueDialog(std::move(script));
        return chooser.RunModal();
    }
    ScriptedHost host_;
};

TEST_F(Chooser, ListsThirtyTwoRowsAndSixCategoriesWithEveryTechniqueInItsCategory)
{
    CMWk60 chooser;
    Run(chooser, TECH_CV, DialogScript(263).Do([](Dialog& d) {
        platform::Control list = d.Item(kIdChooserList);
        ASSERT_EQ(list.GetCount(), 32);
        EXPECT_EQ(list.GetItemText(0), "CV - Cyclic Voltammetry");
        EXPECT_EQ(list.GetItemText(13), "i-t - Amperometric i-t Curve");
        EXPECT_EQ(list.GetCurSel(), 0);
        EXPECT_EQ(d.GetItemText(kIdChooserTitle), "CV - Cyclic Voltammetry");

        platform::Control tree = d.Item(kIdChooserTree);
        const std::vector<int> roots = tree.GetTreeChildren(0);
        std::vector<std::string> names;
        int techniques = 0;
        for (int root : roots) {
            names.push_back(tree.GetTreeItemText(root));
            EXPECT_EQ(tree.GetTreeItemData(root), TECH_NONE);
            for (int child : tree.GetTreeChildren(root)) {
                ++techniques;
                const TechniqueId id = TechniqueId(tree.GetTreeItemData(child));
                EXPECT_EQ(CMWk60::CategoryTexts()[CMWk60::GetCategoryItem(id)], names.back()) << id;
                EXPECT_EQ(tree.GetTreeItemText(child), list.GetItemText(CMWk60::TechniqueToRow(id)));
            }
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Potential Sweep", "Potential Step/Pulse",
                                                   "Galvanostatic (controlled current)", "Time-Based",
                                                   "Alternating Current (AC)", "Other"}));
        EXPECT_EQ(techniques, 32);
        // The list shows, the tree waits behind it.
        EXPECT_TRUE(list.IsVisible());
        EXPECT_FALSE(tree.IsVisible());
    }));
}

TEST_F(Chooser, RowMapsAreInversesAndSendOtherValuesToThemselves)
{
    for (int row = 0; row < kChooserRowCount; ++row) {
        const TechniqueId id = CMWk60::RowToTechnique(row);
        EXPECT_EQ(CMWk60::TechniqueToRow(id), row);
        EXPECT_TRUE(CMWk60::IsSelectableTechnique(id)) << id;
    }
    EXPECT_EQ(CMWk60::RowToTechnique(8), 22);
    EXPECT_EQ(CMWk60::RowToTechnique(kNoRow), TECH_NONE);
    EXPECT_EQ(CMWk60::TechniqueToRow(TECH_NONE), kNoRow);
    EXPECT_EQ(CMWk60::TechniqueToRow(35), 35);
    EXPECT_EQ(CMWk60::GetHelpContext(0), 0x20000u + 144);
    EXPECT_EQ(CMWk60::GetHelpContext(TECH_NONE), 0x20000u + 263);
    EXPECT_EQ(CMWk60::GetHelpContext(31), 0x40000u);
    EXPECT_EQ(CMWk60::GetHelpContext(-5), 0x40000u);
}

TEST_F(Chooser, PickingARowChoosesItsTechniqueAndDoubleClickConfirms)
{
    CMWk60 chooser;
    EXPECT_EQ(Run(chooser, TECH_CV, DialogScript(263).Select(kIdChooserList, 1).Ok()), platform::IDOK);
    EXPECT_EQ(chooser.m_nSelTechnique, TECH_LSV);

    CMWk60 again;
    EXPECT_EQ(Run(again, TECH_CV, DialogScript(263).Select(kIdChooserList, 26).Do([](Dialog& d) {
                  d.UserDoubleClick(kIdChooserList);
              })),
              platform::IDOK);
    EXPECT_EQ(again.m_nSelTechnique, TECH_CP);
}

TEST_F(Chooser, ACategoryNodeSelectsNothingAndOkAsksForATechnique)
{
    CMWk60 chooser;
    const int result = Run(chooser, TECH_CV,
                           DialogScript(263)
                               .Check(kIdViewAsTree, 1)
                               .Select(kIdChooserTree, 1) // the first category node
                               .Do([](Dialog& d) {
                                   EXPECT_EQ(d.GetItemText(kIdChooserTitle), "");
                                   EXPECT_EQ(d.Item(kIdChooserList).GetCurSel(), -1);
                                   EXPECT_TRUE(d.Item(kIdChooserTree).IsVisible());
                               })
                               .Ok()
                               .Do([](Dialog& d) { EXPECT_TRUE(d.IsOpen()); })
                               .Cancel());
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(host_.LastMessageText(), "Please select a technique.");
}

TEST_F(Chooser, PolarographicModeSurvivesRowsWithAVariantOnly)
{
    CMWk60 chooser;
    const int result =
        Run(chooser, TECH_DPV,
            DialogScript(263)
                .Click(kIdPolarMode)
                .Do([](Dialog& d) {
                    EXPECT_EQ(d.Item(kIdPolarMode).GetCheck(), 1);
                    EXPECT_EQ(d.Item(kIdChooserList).GetItemText(6), "DPP - Differential Pulse Polarography");
                })
                .Select(kIdChooserList, 7) // NPV keeps the mode
                .Do([](Dialog& d) {
                    EXPECT_EQ(d.Item(kIdPolarMode).GetCheck(), 1);
                    EXPECT_EQ(d.GetItemText(kIdChooserTitle).substr(0, 3), "NPP");
                })
                .Select(kIdChooserList, 0) // CV drops it
                .Do([](Dialog& d) {
                    EXPECT_EQ(d.Item(kIdPolarMode).GetCheck(), 2);
                    EXPECT_FALSE(d.Item(kIdPolarMode).IsEnabled());
                    EXPECT_EQ(d.Item(kIdChooserList).GetItemText(6).substr(0, 3), "DPV");
                })
                .Select(kIdChooserList, 6)
                .Click(kIdPolarMode)
                .Ok());
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(chooser.m_nSelTechnique, TECH_DPV);
    EXPECT_EQ(chooser.m_bPolarMode, 1);
}

TEST_F(Chooser, OptionsAreStoredOnOkOnlyAndTheDefaultOnlyWhenSelectable)
{
    {
        CMWk60 chooser;
        Run(chooser, TECH_CV,
            DialogScript(263).Check(kIdRunNow, 1).Check(kIdUseAsDefault, 1).Select(kIdChooserList, 4).Cancel());
    }
    EXPECT_EQ(g_bRunNow, 0);
    EXPECT_EQ(g_nDefaultTechnique, 0);
    {
        CMWk60 chooser;
        Run(chooser, TECH_CV,
            DialogScript(263)
                .Check(kIdRunNow, 1)
                .Check(kIdAlwaysShowParams, 1)
                .Check(kIdShowOnStartup, 1)
                .Check(kIdShowOnNewDocument, 1)
                .Check(kIdUseAsDefault, 1)
                .Select(kIdChooserList, 4)
                .Ok());
    }
    EXPECT_EQ(g_bRunNow, 1);
    EXPECT_EQ(g_bAlwaysShowParams, 1);
    EXPECT_EQ(g_bShowOnStartup, 1);
    EXPECT_EQ(g_bShowOnNewDocument, 1);
    EXPECT_EQ(g_nDefaultTechnique, TECH_CA);
    EXPECT_EQ(CMWk60::GetDefaultTechnique(), TECH_CA);
    g_nDefaultTechnique = 30; // not offered in this configuration
    EXPECT_EQ(CMWk60::GetDefaultTechnique(), TECH_CV);
}

TEST_F(Chooser, ATechniqueWithoutARowIsKeptWhenNothingElseIsPicked)
{
    CMWk60 chooser;
    EXPECT_EQ(Run(chooser, TECH_SMPL,
                  DialogScript(263).Do([](Dialog& d) { EXPECT_EQ(d.Item(kIdChooserList).GetCurSel(), -1); }).Ok()),
              platform::IDOK);
    EXPECT_EQ(chooser.m_nSelTechnique, TECH_SMPL);

    // A damaged id is refused until a row is picked.
    CMWk60 damaged;
    EXPECT_EQ(Run(damaged, -7, DialogScript(263).Ok().Select(kIdChooserList, 2).Ok()), platform::IDOK);
    EXPECT_EQ(host_.MessageBoxes().front().request.text, "Enter an integer between 0 and 65536.");
    EXPECT_EQ(damaged.m_nSelTechnique, TECH_SCV);
}

TEST_F(Chooser, TechHelpFollowsTheSelectionOnceAskedForAndIsOffWithoutHelp)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("chooser-help-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "index.html") << "<html></html>";
    }
    platform::SetHelpFolder(dir.string());
    {
        CMWk60 chooser;
        Run(chooser, TECH_CV,
            DialogScript(263).Select(kIdChooserList, 2).Click(kIdTechHelp).Select(kIdChooserList, 1).Cancel());
    }
    EXPECT_EQ(host_.HelpTopics(), (std::vector<uint32_t>{0x20000u + 234, 0x20000u + 163}));

    CMWk60::s_isHelpUnavailable = [] { return true; };
    {
        CMWk60 chooser;
        Run(chooser, TECH_CV,
            DialogScript(263).Do([](Dialog& d) { EXPECT_FALSE(d.Item(kIdTechHelp).IsEnabled()); }).Cancel());
    }
    CMWk60::s_isHelpUnavailable = nullptr;
    platform::SetHelpFolder("");
    std::filesystem::remove_all(dir);
}

// With six categories the size factor is 42: the dialog, the list and the boxes below it
// are placed by the start-up rules, in pixels of the dialog's font.
TEST_F(Chooser, SixCategoriesSizeTheDialogAndTheListForFortyTwo)
{
    EXPECT_EQ(CMWk60::SizeFactor(6), 42);
    EXPECT_EQ(CMWk60::SizeFactor(0), 33);
    EXPECT_EQ(CMWk60::SizeFactor(-20), 13);
    EXPECT_EQ(CMWk60::SizeFactor(7), 42);

    struct Base {
        int avgCharWidth, charHeight;
    };
    for (const Base base : {Base{6, 13}, Base{7, 17}, Base{8, 20}}) {
        SCOPED_TRACE(base.charHeight);
        CMWk60 chooser;
        chooser.SetDialogUnitBase(base.avgCharWidth, base.charHeight);
        const platform::DialogTemplate& t = chooser.Template();
        const int H = platform::DluToPixelsY(t.height, base.charHeight);
        const int W = platform::DluToPixelsX(t.width, base.avgCharWidth);
        const platform::ControlTemplate* listT = t.Find(kIdChooserList);
        const platform::ControlTemplate* polarT = t.Find(kIdPolarMode);
        const platform::ControlTemplate* viewT = t.Find(kIdViewAsTree);
        const int h = platform::DluToPixelsY(listT->rect.height, base.charHeight);
        const int listW = platform::DluToPixelsX(listT->rect.width, base.avgCharWidth);
        const int boxW = platform::DluToPixelsX(polarT->rect.width, base.avgCharWidth);
        const int boxH = platform::DluToPixelsY(polarT->rect.height, base.charHeight);
        // The rules with L = 42 written out.
        int dialogH = int(std::trunc(42.0 * H / 32)) + (5 * H) / 32 + H / 32 - int(std::trunc(2.5 * 42));
        const int T = int(std::trunc(h * 40 / 26.5));
        const platform::PixelRect view{boxW + 25, T + 50, platform::DluToPixelsX(viewT->rect.width, base.avgCharWidth),
                                       boxH};
        if (view.y + view.height >= dialogH) dialogH = view.y + view.height + 4;
        Run(chooser, TECH_CV,
            DialogScript(263)
                .Do([&](Dialog& d) {
                    EXPECT_EQ(d.GetWindowRect().width, W);
                    EXPECT_EQ(d.GetWindowRect().height, dialogH);
                    EXPECT_EQ(d.Item(kIdChooserList).GetRect(), (platform::PixelRect{22, 73, listW, T - 25}));
                    EXPECT_EQ(d.Item(kIdChooserTree).GetRect(), d.Item(kIdChooserList).GetRect());
                    // The vertical scroll bar is always there.
                    EXPECT_EQ(d.Item(kIdChooserList).GetColumnWidth(0), listW - 23);
                    EXPECT_EQ(d.Item(kIdPolarMode).GetRect(), (platform::PixelRect{15, T + 50, boxW, boxH}));
                    EXPECT_EQ(d.Item(kIdViewAsTree).GetRect(), view);
                    EXPECT_LT(view.y + view.height, d.GetWindowRect().height);
                    // The buttons stay below the boxes and inside the dialog.
                    const platform::PixelRect ok = d.Item(platform::IDOK).GetRect();
                    EXPECT_GE(ok.y, view.y + view.height);
                    EXPECT_LE(ok.y + ok.height, dialogH);
                })
                .Cancel());
    }

    // A small font: the dialog grows to hold the button row below the boxes.
    CMWk60 small;
    small.SetDialogUnitBase(5, 10);
    Run(small, TECH_CV,
        DialogScript(263)
            .Do([](Dialog& d) {
                const platform::PixelRect view = d.Item(kIdViewAsTree).GetRect();
                const platform::PixelRect ok = d.Item(platform::IDOK).GetRect();
                EXPECT_GE(ok.y, view.y + view.height);
                EXPECT_LE(ok.y + ok.height, d.GetWindowRect().height);
                EXPECT_EQ(d.Item(kIdChooserList).GetRect().y, 73);
            })
            .Cancel());
}

TEST_F(Chooser, SettingsRoundTripInTheProfileWithCategoryStates)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("chooser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Profile profile;
    profile.SetPath((dir / "qrx.ini").string());

    // Expanding a category and OK record its state.
    {
        CMWk60 chooser;
        Run(chooser, TECH_CV,
            DialogScript(263)
                .Check(kIdViewAsTree, 1)
                .Do([](Dialog& d) {
                    d.Item(kIdChooserTree).ExpandTreeItem(1); // Potential Sweep
                })
                .Ok());
    }
    EXPECT_EQ(g_categoryState["PotentialSweep"], 1);
    EXPECT_EQ(g_categoryState["Galvanostatic(controlledcurrent)"], 0);
    g_bRunNow = 1;
    g_nDefaultTechnique = 7;
    CMWk60::SaveSettings(profile);
    EXPECT_EQ(profile.GetProfileInt("CMWk60", "ViewAsTree", -1), 1);
    const std::string categories = profile.GetProfileString("CMWk60", "Categories", "");
    EXPECT_NE(categories.find("PotentialSweep|"), std::string::npos);

    // The six integers, then one ExpandCategory entry per category, then the list.
    const std::vector<std::string> keys = {"AlwaysShowParams",
                                           "DefaultTechnique",
                                           "RunNow",
                                           "ShowOnNewDocument",
                                           "ShowOnStartup",
                                           "ViewAsTree",
                                           "ExpandCategoryAlternatingCurrent(AC)",
                                           "ExpandCategoryGalvanostatic(controlledcurrent)",
                                           "ExpandCategoryOther",
                                           "ExpandCategoryPotentialStep/Pulse",
                                           "ExpandCategoryPotentialSweep",
                                           "ExpandCategoryTime-Based",
                                           "Categories"};
    EXPECT_EQ(profile.KeyNames("CMWk60"), keys);
    EXPECT_EQ(categories, "AlternatingCurrent(AC)|Galvanostatic(controlledcurrent)|Other|PotentialStep/Pulse|"
                          "PotentialSweep|Time-Based|");

    ResetOptions();
    CMWk60::LoadSettings(profile);
    EXPECT_EQ(g_bRunNow, 1);
    EXPECT_EQ(g_bViewAsTree, 1);
    EXPECT_EQ(g_nDefaultTechnique, 7);
    EXPECT_EQ(g_categoryState["PotentialSweep"], 1);
    EXPECT_EQ(g_categoryState.size(), 6u);

    // The restored state shows at the next opening; the tree view is remembered.
    CMWk60 chooser;
    Run(chooser, TECH_CV,
        DialogScript(263)
            .Do([](Dialog& d) {
                EXPECT_TRUE(d.Item(kIdChooserTree).IsVisible());
                EXPECT_TRUE(d.Item(kIdChooserTree).IsTreeItemExpanded(1));
                EXPECT_FALSE(d.Item(kIdChooserTree).IsTreeItemExpanded(2));
            })
            .Cancel());

    // Text after the last bar and keys without a value are harmless.
    profile.WriteProfileString("CMWk60", "Categories", "Other|Bogus|trailing");
    ResetOptions();
    CMWk60::LoadSettings(profile);
    EXPECT_EQ(g_categoryState.size(), 2u);
    EXPECT_EQ(g_categoryState["Bogus"], 0);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace qrx
