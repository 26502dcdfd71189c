// Acts in Qt's file dialog as a user does: picks a file type in the type box with the
// keyboard, types a name into the name box and presses Save or Open. For the window tests
// of the file dialogs, whatever code opens the dialog.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/qt/qt_ui_test_support.h"

namespace qrx::platform::testing {

struct FileDialogAct {
    int type = 0;     // position in the type box; -1: the type box is left as it opened
    std::string name; // typed into the name box
    // Called with the dialog after the type and the name, before the button.
    std::function<void(QFileDialog*)> look;
};

inline void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

inline void TypeText(QWidget* w, const std::string& text)
{
    for (QChar c : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// The file dialog about to be shown gets `act`. `shown` (when given) counts the dialogs met.
inline void ActInNextFileDialog(FileDialogAct act, int* shown = nullptr)
{
    WhenModal([act, shown](QWidget* w) {
        const CloseOnFatalFailure guard(w);
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        if (shown) ++*shown;
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_LT(act.type, types->count());
        if (act.type >= 0) {
            // Home, then Down: each key a user's choice in the box.
            if (types->currentIndex() != 0) PressKey(types, Qt::Key_Home);
            for (int i = 0; i < act.type; ++i) PressKey(types, Qt::Key_Down);
            ASSERT_EQ(types->currentIndex(), act.type);
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // The user types into the name box, which has the focus (the dialog follows what is
        // typed only there).
        QApplication::setActiveWindow(dialog);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        PressKey(edit, Qt::Key_Delete);
        TypeText(edit, act.name);
        if (act.look) act.look(dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* ok = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                            : QDialogButtonBox::Open);
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(ok->isEnabled()) << act.name;
        // A name the dialog itself refuses (no such file) leaves it open, after a box of its
        // own: that fails the case, and both are closed so that the next case runs. (Set
        // before the click, which does not return while that box is open.)
        QTimer::singleShot(0, dialog, [dialog, act] {
            if (!dialog->isVisible()) return;
            ADD_FAILURE() << "the dialog stayed open for " << act.name;
            if (QWidget* box = QApplication::activeModalWidget(); box && box != dialog) box->close();
            dialog->reject();
        });
        ok->click();
    });
}

} // namespace qrx::platform::testing
