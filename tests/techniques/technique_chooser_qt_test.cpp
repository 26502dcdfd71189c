// The technique chooser in the Qt host: typing an abbreviation in the list selects its row
// through the list's own incremental search, and the start-up placement reaches the widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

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
        EXPECT_EQ(list->columnWidth(0), r.width - 6);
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

} // namespace
} // namespace qrx
