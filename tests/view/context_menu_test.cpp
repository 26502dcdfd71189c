// The plot view's context menu as a table: document state and click point -> the items
// shown (a popup as "Name[ids]", a separator as "-") and the command whose help topic Help
// opens. Expected lists are written from menu 861 and the builders' rules by hand.
#include "plot_mouse_fixture.h"

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/command.h"
#include "view/mouse/axis_options.h"
#include "view/mouse/menu_images.h"

namespace qrx::testing_mouse {
namespace {

using platform::MenuItem;

std::string Describe(const platform::Menu& menu)
{
    std::string out;
    for (const MenuItem& m : menu) {
        if (!out.empty()) out += ' ';
        if (m.type == MenuItem::Type::Separator) out += '-';
        else if (m.type == MenuItem::Type::Popup) out += m.text + "[" + Describe(m.items) + "]";
        else out += std::to_string(m.id);
    }
    return out;
}

const MenuItem* Find(const platform::Menu& menu, int id) { return platform::FindMenuItem(menu, id); }

class ContextMenuTest : public PlotMouseTest {
protected:
    // A right click at a logical point (after a move there, as the pointer gets there).
    void RightClick(int lx, int ly)
    {
        Send(MouseMessage::MouseMove, lx, ly);
        Send(MouseMessage::RButtonDown, lx, ly);
        Send(MouseMessage::RButtonUp, lx, ly);
    }
    std::string Shown()
    {
        return host_.PopupMenuTrees().empty() ? "(none)" : Describe(host_.PopupMenuTrees().back().menu);
    }
};

struct MenuCase {
    const char* name;
    std::function<void(CLbDoc&)> set;
    int lx, ly;
    const char* items;
    int helpId;
};

TEST_F(ContextMenuTest, StateChoosesTheItemsAndTheHelpTopic)
{
    const auto none = [](CLbDoc&) {};
    const MenuCase cases[] = {
        {"run, sweep that can reverse", [](CLbDoc& d) { d.m_bRunning = 1, d.m_presentParams.m_fScanRate = 0.1f; }, 5000,
         5000, "32793 32794 32795 32796 - 33120", 32793},
        {"run, i-t that can zero",
         [](CLbDoc& d) {
             d.m_bRunning = 1, d.m_presentParams.m_nTechnique = 11, d.m_presentParams.m_fSampleInterval = 0.1f;
         },
         5000, 5000, "32793 32794 32795 32981 32984 - 33120", 32793},
        {"after the run", [](CLbDoc& d) { d.m_bRunStarted = 1, d.m_bPlotReady = 0; }, 5000, 5000, "32807", 0},
        {"no data", [](CLbDoc& d) { d.m_displayedParams.m_nPointCount = 0; }, 5000, 5000,
         "57601 32799 - 32789 32790 32792 - 32793", 0},
        {"parallel", [](CLbDoc& d) { d.m_nPlotMode = 2; }, 5000, 5000, "32819 33119 32807 - 33120", 32809},
        {"baseline, outside the frame", [](CLbDoc& d) { d.m_bBaselineMode = 1; }, 9800, 9800, "32807 33120", 32828},
        {"point modifying, outside the frame", [](CLbDoc& d) { d.m_bPointModifyMode = 1; }, 9800, 9800, "32807 33120",
         32830},
        {"plot, in the frame", none, 5000, 5000, "File[57600 57601 57604] - 32819 33123 - 33120", 32807},
        {"plot, X axis band", none, 5000, 1700, "File[57600 57601 57604] - 33121 33122 - 33120", 32807},
        {"plot, Y axis band", none, 1700, 5000, "File[57600 57601 57604] - 33121 33122 - 33120", 32807},
        {"zoom, X axis band", [](CLbDoc& d) { d.m_bZoomMode = 1; }, 5000, 1700,
         "File[57600 57601 57604] - 33121 32813 - 33120", 32813},
        {"manual results, in the frame", [](CLbDoc& d) { d.m_bManualResultsMode = 1; }, 5000, 5000,
         "File[57600 57601 57604] - 32819 33123 32814 32815 - 33120", 32814},
        {"cursor lock, outside the frame", [](CLbDoc&) { g_appSettings.g_bCursorLocked = 1; }, 9800, 9800,
         "File[57600 57601 57604] - 32819 33124 - 33120", 32807},
        {"overlay", [](CLbDoc& d) { d.m_nPlotMode = 1; }, 9800, 9800,
         "File[57600 57601 57604] - 32819 33117 32807 - 33120", 32807},
        // No menu at all.
        {"baseline, in the frame", [](CLbDoc& d) { d.m_bBaselineMode = 1; }, 5000, 5000, "(none)", -1},
        {"cursor lock, in the frame", [](CLbDoc&) { g_appSettings.g_bCursorLocked = 1; }, 5000, 5000, "(none)", -1},
        {"stacked panels", [](CLbDoc& d) { d.m_nPlotMode = 3; }, 5000, 5000, "(none)", -1},
        {"circuit editor", [](CLbDoc& d) { d.m_presentParams.m_nTechnique = 14, d.m_bCircuitEditorOn = 1; }, 5000, 5000,
         "(none)", -1},
        {"probe image on display", [](CLbDoc& d) { d.m_displayedParams.m_nTechnique = 23; }, 5000, 5000, "(none)", -1},
        // Surface conditioning swallows the right release: no menu from the mouse.
        {"surface conditioning", [](CLbDoc& d) { d.m_presentParams.m_nTechnique = 34; }, 9800, 9800, "(none)", -1},
    };
    for (const MenuCase& c : cases) {
        doc_.m_presentParams = ParamSet();
        doc_.m_displayedParams = ParamSet();
        SetTechnique(TECH_CV_ID, 0);
        SetPoints({0.0f, 0.25f, 0.5f, 0.75f}, {1e-6f, 2e-6f, 3e-6f, 4e-6f});
        doc_.m_bRunning = doc_.m_bRunStarted = 0;
        doc_.m_bPlotReady = 1;
        doc_.m_nPlotMode = 0;
        doc_.m_bZoomMode = doc_.m_bManualResultsMode = doc_.m_bBaselineMode = doc_.m_bPointModifyMode = 0;
        doc_.m_bCircuitEditorOn = 0;
        g_appSettings.g_bCursorLocked = 0;
        host_.ClearRecords();
        c.set(doc_);
        // The modes' own pointer handling aside, the menu reads the state of the last move.
        const int running = doc_.m_bRunning;
        doc_.m_bRunning = 0;
        const int ready = doc_.m_bPlotReady;
        doc_.m_bPlotReady = 1;
        const int count = doc_.m_displayedParams.m_nPointCount;
        doc_.m_displayedParams.m_nPointCount = 4;
        Send(MouseMessage::MouseMove, c.lx, c.ly);
        doc_.m_bRunning = running, doc_.m_bPlotReady = ready, doc_.m_displayedParams.m_nPointCount = count;
        Send(MouseMessage::RButtonUp, c.lx, c.ly);
        EXPECT_EQ(Shown(), c.items) << c.name;
        if (c.helpId >= 0) { EXPECT_EQ(view_.m_nMenuHelpId, c.helpId) << c.name; }
    }
}

TEST_F(ContextMenuTest, ItemTextsAndPictures)
{
    // Baseline mode: the single Exit item names the mode, with its picture.
    doc_.m_bBaselineMode = 1;
    RightClick(9800, 9800);
    ASSERT_EQ(host_.PopupMenuTrees().size(), 1u);
    const MenuItem* exit = Find(host_.PopupMenuTrees()[0].menu, 32807);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text, "Exit Linear Baseline Correction Mode");
    EXPECT_FALSE(exit->image.Empty());
    const MenuItem* help = Find(host_.PopupMenuTrees()[0].menu, 33120);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text, "Help");
    EXPECT_EQ(help->accelerator, "F1");
    doc_.m_bBaselineMode = 0;

    // Zoom mode on an axis: Exit Zoom Mode carries its picture as the checked image only.
    doc_.m_bZoomMode = 1;
    RightClick(5000, 1700);
    const platform::Menu& zoom = host_.PopupMenuTrees().back().menu;
    const MenuItem* exitZoom = Find(zoom, 32813);
    ASSERT_NE(exitZoom, nullptr);
    EXPECT_EQ(exitZoom->text, "&Exit Zoom Mode");
    EXPECT_TRUE(exitZoom->image.Empty());
    EXPECT_FALSE(exitZoom->checkedImage.Empty());
    EXPECT_EQ(Find(zoom, 33121)->text, "&Axis Options...");
    EXPECT_FALSE(Find(zoom, 57601)->image.Empty());
    EXPECT_EQ(Find(zoom, 57601)->accelerator, "Ctrl+O");
    doc_.m_bZoomMode = 0;

    // Sixteen pictures of the check-mark size, all different.
    std::vector<std::vector<uint32_t>> seen;
    for (int id = 862; id <= 877; ++id) {
        const platform::MenuImage& image = MenuImageById(id);
        EXPECT_EQ(image.width, kMenuImageSize) << id;
        EXPECT_EQ(image.height, kMenuImageSize) << id;
        for (const auto& other : seen) EXPECT_NE(image.argb, other) << id;
        seen.push_back(image.argb);
    }
    EXPECT_TRUE(MenuImageById(861).Empty());
    EXPECT_EQ(MenuImageId(32981), 866);
    EXPECT_EQ(MenuImageId(33120), 0);
}

TEST_F(ContextMenuTest, MenuKeyOpensAtTheTopLeftAndHelpUsesTheMenusTopic)
{
    surface_.SetScreenOrigin({300, 200});
    doc_.m_nPlotMode = 2;
    std::vector<uint32_t> topics;
    view_.m_showHelpContext = [&](uint32_t id) { topics.push_back(id); };
    host_.AnswerPopupMenu(33120);
    surface_.InjectMenuKey();
    ASSERT_EQ(host_.PopupMenuTrees().size(), 1u);
    EXPECT_EQ(host_.PopupMenuTrees()[0].x, 304);
    EXPECT_EQ(host_.PopupMenuTrees()[0].y, 204);
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(topics[0], 0x10000u + 32809u);

    // Surface conditioning shows the menu key's menu only while nothing is shown or run.
    doc_.m_nPlotMode = 0;
    doc_.m_presentParams.m_nTechnique = 34;
    surface_.InjectMenuKey();
    EXPECT_EQ(host_.PopupMenuTrees().size(), 1u);
    doc_.m_displayedParams.m_nPointCount = 0;
    surface_.InjectMenuKey();
    ASSERT_EQ(host_.PopupMenuTrees().size(), 2u);
    EXPECT_EQ(Shown(), "57601 32799 - 32789 32790 32792 - 32793");
    doc_.m_bRunning = 1;
    surface_.InjectMenuKey();
    EXPECT_EQ(host_.PopupMenuTrees().size(), 2u);
}

TEST_F(ContextMenuTest, CommandsGoThroughTheRouterWhichGreysTheUnbuilt)
{
    platform::CommandRouter router;
    router.SetChain({&view_});
    view_.m_pCommandRouter = &router;
    SetAxisOptionsDialogFactory(nullptr);
    // Axis Options without its dialog, and Graph Options without a handler, are greyed and
    // do nothing when chosen.
    EXPECT_FALSE(router.Update(33121).Enabled());
    EXPECT_FALSE(router.Update(32819).Enabled());
    EXPECT_TRUE(router.Update(33122).Enabled());
    host_.AnswerPopupMenu(33121);
    RightClick(5000, 1700);
    EXPECT_TRUE(host_.Dialogs().empty());

    // Rescale Axis explains the drag.
    host_.AnswerPopupMenu(33122);
    RightClick(5000, 1700);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text,
              "Left-click and drag this axis to rescale it (the mouse cursor will become a double-headed arrow).");

    // Exit Cursor Lock clears the lock.
    g_appSettings.g_bCursorLocked = 1;
    host_.AnswerPopupMenu(33124);
    RightClick(9800, 9800);
    EXPECT_EQ(g_appSettings.g_bCursorLocked, 0);

    // Insert Text keeps the clicked point for the annotations.
    Point placed{-1, -1};
    view_.m_insertTextAt = [&](Point lp) { placed = lp; };
    host_.AnswerPopupMenu(33123);
    RightClick(4000, 6000);
    EXPECT_EQ(placed, (Point{4000, 6000}));
    view_.m_pCommandRouter = nullptr;
}

} // namespace
} // namespace qrx::testing_mouse
