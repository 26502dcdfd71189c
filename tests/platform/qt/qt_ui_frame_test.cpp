// The main frame shown with Qt widgets (offscreen): menus, toolbars, status panes, MDI
// children, command states, close rules and keys.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/qt/qt_ui_frame_fixture.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

class QtFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApp();
        host.Install();
        ASSERT_TRUE(GetUiHost()->ShowMainFrame(sample.frame));
        win = host.MainWindow();
        ASSERT_NE(win, nullptr);
    }

    SampleFrame sample;
    QtUiHost host;
    QtUiMainWindow* win = nullptr;
};

TEST_F(QtFrameTest, MenusAndToolbarsComeFromTheTablesWithTheirStates)
{
    EXPECT_EQ(win->windowTitle(), "QRX - data1");
    ASSERT_EQ(win->menuBar()->actions().size(), 3);
    EXPECT_EQ(win->menuBar()->actions()[1]->text(), "&Control");
    QAction* run = win->CommandAction(32793);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->text(), "&Run Experiment\tF5");
    EXPECT_EQ(run->statusTip(), "Run experiment");

    // Opening a menu asks for the states of its items.
    QMenu* control = win->menuBar()->actions()[1]->menu();
    emit control->aboutToShow();
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(win->CommandAction(32795)->isEnabled());
    run->trigger();
    EXPECT_EQ(sample.runs, 1);
    emit control->aboutToShow();
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(win->CommandAction(32795)->isEnabled());
    QMenu* view = win->menuBar()->actions()[2]->menu();
    emit view->aboutToShow();
    EXPECT_TRUE(win->CommandAction(59392)->isChecked());
    EXPECT_FALSE(win->CommandAction(59392)->isEnabled());

    QToolBar* tb = win->ToolbarWidget(59392);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->windowTitle(), "Main Toolbar");
    EXPECT_EQ(tb->actions().size(), 5); // four buttons and a separator
    QAction* macro = tb->actions()[4];
    auto* macroButton = qobject_cast<QToolButton*>(tb->widgetForAction(macro));
    ASSERT_NE(macroButton, nullptr);
    EXPECT_EQ(macroButton->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(macro->text(), "Macro");
    EXPECT_TRUE(win->ToolbarWidget(412)->isHidden());
    EXPECT_NE(win->ToolbarWidget(412)->actions()[0]->menu(), nullptr); // the drop-down

    // The idle pass runs the idle hook and refreshes the toolbar states.
    win->IdleNow();
    EXPECT_EQ(sample.idles, 1);
    EXPECT_FALSE(tb->actions()[2]->isEnabled()); // Run, while running
    EXPECT_FALSE(tb->actions()[4]->isEnabled()); // Macro: nobody handles it

    sample.frame.ShowToolbar(59392, false);
    sample.frame.ShowToolbar(412, true);
    EXPECT_TRUE(win->ToolbarWidget(59392)->isHidden());
    EXPECT_FALSE(win->ToolbarWidget(412)->isHidden());
    sample.frame.RemoveButton(59392, 4);
    EXPECT_EQ(win->ToolbarWidget(59392)->actions().size(), 4);
}

TEST_F(QtFrameTest, ToolbarsDockToTheirSideAndReportWhereTheUserMovedThem)
{
    sample.frame.SetToolbarDock(59392, DockSide::Bottom);
    EXPECT_EQ(win->toolBarArea(win->ToolbarWidget(59392)), Qt::BottomToolBarArea);
    // The user drags the bar to the left side: the frame learns it when asked.
    win->addToolBar(Qt::LeftToolBarArea, win->ToolbarWidget(59392));
    EXPECT_EQ(sample.frame.ToolbarDock(59392), DockSide::Left);
    // A rebuild of the bars keeps that side.
    sample.frame.ToolbarsChanged();
    EXPECT_EQ(win->toolBarArea(win->ToolbarWidget(59392)), Qt::LeftToolBarArea);

    struct Case {
        DockSide side;
        uint32_t bits;
    } cases[] = {
        {DockSide::Left, 0x1000}, {DockSide::Top, 0x2000}, {DockSide::Right, 0x4000}, {DockSide::Bottom, 0x8000}};
    for (const Case& c : cases) {
        EXPECT_EQ(DockSideAlignment(c.side), c.bits);
        EXPECT_EQ(DockSideFromAlignment(c.bits), c.side);
    }
    EXPECT_EQ(DockSideFromAlignment(0), DockSide::Top);
}

TEST_F(QtFrameTest, StatusPanesFollowTheModel)
{
    auto* pane1 = win->findChild<QLabel*>("pane-1");
    ASSERT_NE(pane1, nullptr);
    EXPECT_EQ(pane1->text(), "CV  COM OK");
    sample.frame.SetPaneText(1, "CV  No COM");
    EXPECT_EQ(pane1->text(), "CV  No COM");
    sample.frame.SetPaneText(9, "nothing");
    sample.frame.SetStatusPaneCount(3);
    EXPECT_NE(win->findChild<QLabel*>("pane-2"), nullptr);
}

TEST_F(QtFrameTest, ChildrenSizesCloseRulesAndKeys)
{
    ChildFrame& a = sample.frame.CreateChild("data1");
    int w = -1, h = -1;
    a.onSize = [&](int cw, int ch) {
        w = cw;
        h = ch;
    };
    std::vector<int> keys;
    a.onKeyDown = [&](const KeyEvent& k) { keys.push_back(k.scanCode); };
    EXPECT_NE(a.View(), nullptr); // a view host was made for it
    ASSERT_EQ(win->MdiArea()->subWindowList().size(), 1);
    QWidget* content = win->ChildWidget(&a);
    ASSERT_NE(content, nullptr);
    content->resize(300, 200);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    content->resize(0, 0); // a zero-sized window
    EXPECT_EQ(w, 0);

    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(content, &left);
    QApplication::sendEvent(content, &f2);
    EXPECT_EQ(keys, std::vector<int>{kScanLeft});

    ChildFrame& b = sample.frame.CreateChild("data2");
    EXPECT_EQ(win->MdiArea()->subWindowList().size(), 2);
    bool allow = false;
    // A middle click on b's tab asks b's close rule, as its close box does.
    QTabBar* tabs = win->MdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    int asked = 0;
    b.onCloseRequest = [&] {
        ++asked;
        return allow;
    };
    QPoint onTab = tabs->tabRect(1).center();
    QMouseEvent middle(QEvent::MouseButtonPress, onTab, tabs->mapToGlobal(onTab), Qt::MiddleButton, Qt::MiddleButton,
                       Qt::NoModifier);
    QApplication::sendEvent(tabs, &middle);
    EXPECT_EQ(asked, 1);
    QMdiSubWindow* sub = win->MdiArea()->subWindowList()[1];
    sub->close();
    EXPECT_EQ(sample.frame.Children().size(), 2u); // the rule refused
    allow = true;
    sub->close();
    EXPECT_EQ(sample.frame.Children().size(), 1u);
    QApplication::processEvents();
    EXPECT_EQ(win->MdiArea()->subWindowList().size(), 1);

    a.Invalidate();
    a.SetTitle("data1 (2)");
    EXPECT_EQ(win->MdiArea()->subWindowList()[0]->windowTitle(), "data1 (2)");
    // An '&' in a file name is shown as it is on the tab, not as the mark of a shortcut
    // letter: the tab bar takes "&&" for one '&'. A second window's tab is its own.
    ChildFrame& c = sample.frame.CreateChild("R&D Probe.bin");
    a.SetTitle("b&w & more.bin");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "b&&w && more.bin");
    EXPECT_EQ(tabs->tabText(1), "R&&D Probe.bin");
    EXPECT_EQ(win->MdiArea()->subWindowList()[0]->windowTitle(), "b&w & more.bin");
    sample.frame.DestroyChild(&c);
    QApplication::processEvents();
    sample.frame.DestroyChild(&a);
    QApplication::processEvents();
    EXPECT_TRUE(win->MdiArea()->subWindowList().isEmpty());
}

TEST_F(QtFrameTest, CloseRuleAndZeroSizeOfTheMainWindow)
{
    bool allow = false;
    sample.frame.onCloseRequest = [&] { return allow; };
    win->close();
    EXPECT_TRUE(win->isVisible());
    allow = true;
    win->close();
    EXPECT_FALSE(win->isVisible());
    sample.frame.SetSize(0, 0);
    EXPECT_GE(win->width(), 0);
}

// A size the program asks for that the screen cannot hold is scaled down in proportion until
// the whole window (with any frame around it) fits the screen's free area, filling it in one
// direction; a size that fits is kept. Either way the window moves back onto the screen.
TEST_F(QtFrameTest, TheMainWindowStaysOnItsScreen)
{
    const QRect area = win->screen()->availableGeometry();
    ASSERT_GT(area.width(), 100);
    const int w = area.width(), h = area.height();
    const struct {
        const char* name;
        int width, height; // asked for
        bool fits;
    } cases[] = {
        {"fits", w * 3 / 4, h * 3 / 4, true},
        {"8:5 wider than the screen", w * 2, w * 2 * 5 / 8, false},
        {"taller than the screen", w * 3 / 4, h * 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win->move(area.left() + w / 2, area.top() + h / 2); // part off the screen
        sample.frame.SetSize(c.width, c.height);
        QCoreApplication::processEvents();
        const QRect g = win->frameGeometry();
        if (c.fits) {
            EXPECT_EQ(win->width(), c.width);
            EXPECT_EQ(win->height(), c.height);
        } else {
            EXPECT_NEAR(double(win->width()) / win->height(), double(c.width) / c.height, 0.02);
            EXPECT_TRUE(std::abs(g.width() - w) <= 1 || std::abs(g.height() - h) <= 1)
                << g.width() << "x" << g.height();
        }
        EXPECT_GE(g.left(), area.left());
        EXPECT_GE(g.top(), area.top());
        EXPECT_LE(g.right(), area.right());
        EXPECT_LE(g.bottom(), area.bottom());
    }
}
// The size the program gives the main window before it is shown is held within the screen as
// every later size is: a first size larger than the screen's free area is scaled down in
// proportion, before the window is shown, and once shown the whole window, its frame included,
// lies on the screen.
TEST(QtFrameFirstSize, TheFirstSizeOfTheMainWindowFitsTheScreen)
{
    EnsureQtApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(area.width(), 100);
    const int width = area.width() * 2, height = width * 5 / 8; // 8:5, twice the screen wide
    {
        SampleFrame unshown;
        unshown.frame.SetSize(width, height);
        QtUiMainWindow made(unshown.frame);
        EXPECT_LE(made.width(), area.width());
        EXPECT_LE(made.height(), area.height());
        EXPECT_NEAR(double(made.width()) / made.height(), 8.0 / 5.0, 0.02);
    }
    QtUiHost host;
    host.Install();
    SampleFrame sample;
    sample.frame.SetSize(width, height);
    ASSERT_TRUE(GetUiHost()->ShowMainFrame(sample.frame));
    QtUiMainWindow* win = host.MainWindow();
    ASSERT_NE(win, nullptr);
    QCoreApplication::processEvents();
    const QRect g = win->frameGeometry();
    EXPECT_NEAR(double(win->width()) / win->height(), 8.0 / 5.0, 0.02);
    EXPECT_GE(g.left(), area.left());
    EXPECT_GE(g.top(), area.top());
    EXPECT_LE(g.right(), area.right());
    EXPECT_LE(g.bottom(), area.bottom());
}

} // namespace
