// The technique chooser in the Qt host: typing an abbreviation in the list selects its row
// through the list's own incremental search, and the start-up placement reaches the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/qt/qt_ui_dialog.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

using namespace platform::testing;

TEST(ChooserInQt, TypingCvSelectsTheFirstRowAndThePlacementReachesTheWidgets)
{
    EnsureQtApp();
    platform::QtUiHost host;
    host.Install();
    g_bViewAsTree = 0;
    CMWk60 chooser;
    chooser.m_nSelTechnique = TECH_LSV;
    int rowAfterTyping = -2;
    WhenModal([&](QWidget* w) {
        ASSERT_NE(w, nullptr);
        auto* list = w->findChild<QTreeWidget*>(QString::number(kIdChooserList));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
        // Where the program placed the list and how big it made the window.
        const platform::PixelRect r = chooser.Item(kIdChooserList).GetRect();
        EXPECT_EQ(list->geometry(), QRect(r.x, r.y, r.width, r.height));
        EXPECT_EQ(list->columnWidth(0), r.width - 23);
        EXPECT_EQ(w->height(), chooser.GetWindowRect().height);
        EXPECT_EQ(w->findChild<QTreeWidget*>(QString::number(kIdChooserTree))->geometry(), list->geometry());

        list->setFocus();
        for (const char* key : {"c", "v"}) {
            QKeyEvent press(QEvent::KeyPress, key[0] == 'c' ? Qt::Key_C : Qt::Key_V, Qt::NoModifier, key);
            QApplication::sendEvent(list, &press);
        }
        rowAfterTyping = chooser.Item(kIdChooserList).GetCurSel();
        w->findChild<QPushButton*>(QString::number(platform::IDOK))->click();
    });
    EXPECT_EQ(chooser.RunModal(), platform::IDOK);
    EXPECT_EQ(rowAfterTyping, 0);
    EXPECT_EQ(chooser.m_nSelTechnique, TECH_CV);
    platform::SetUiHost(nullptr);
    platform::SetEventPump(nullptr);
}

// Every name, the longest ones included, fits beside the list's vertical scroll bar: in the
// flat list within its one column, in the tree after the indentation of its category.
TEST(ChooserInQt, EveryTechniqueNameIsWholeInTheListAndInTheTree)
{
    EnsureQtApp();
    platform::QtUiHost host;
    host.Install();
    for (int tree : {0, 1}) {
        g_bViewAsTree = tree;
        CMWk60 chooser;
        // The stripping variant of differential normal pulse is the longest name shown.
        chooser.m_nSelTechnique = TECH_DNPV;
        chooser.m_bStripMode = 1;
        std::vector<std::string> tooWide;
        int names = 0;
        WhenModal([&](QWidget* w) {
            ASSERT_NE(w, nullptr);
            auto* view = w->findChild<QTreeWidget*>(QString::number(tree ? kIdChooserTree : kIdChooserList));
            ASSERT_NE(view, nullptr);
            const int room = view->width() - 2 * view->frameWidth() -
                             view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
            if (!tree) {
                EXPECT_LE(view->columnWidth(0), room) << "the column scrolls sideways";
            }
            const QFontMetrics metrics(view->font());
            for (QTreeWidgetItemIterator it(view); *it; ++it) {
                int depth = view->rootIsDecorated() ? 1 : 0;
                for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
                const QString text = (*it)->text(0);
                // A few pixels of the item's own margin on each side.
                const int needed = depth * view->indentation() + metrics.horizontalAdvance(text) + 8;
                if (needed > room || (!tree && needed > view->columnWidth(0))) tooWide.push_back(text.toStdString());
                ++names;
            }
            w->findChild<QPushButton*>(QString::number(platform::IDCANCEL))->click();
        });
        chooser.RunModal();
        EXPECT_GE(names, kChooserRowCount) << "tree " << tree;
        EXPECT_TRUE(tooWide.empty()) << "tree " << tree << ": " << (tooWide.empty() ? "" : tooWide.front());
    }
    g_bViewAsTree = 0;
    platform::SetUiHost(nullptr);
    platform::SetEventPump(nullptr);
}

} // namespace
} // namespace qrx
