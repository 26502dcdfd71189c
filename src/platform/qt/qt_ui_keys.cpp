/*
 * Translates a Qt key event for the program's key handlers: a fixed switch maps the key, and the
 * modifier and repeat flags are copied beside it, with no state kept between calls.
 */
#include "platform/qt/qt_ui_keys.h"

#include <QKeyEvent>

namespace qrx::platform {

int ScanCodeFromQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return kScanEsc;
    case Qt::Key_Backspace: return kScanBackspace;
    case Qt::Key_Tab: return kScanTab;
    // Qt reports the main Enter key and the keypad's separately; both give one code here, so
    // handlers cannot tell them apart.
    case Qt::Key_Return:
    case Qt::Key_Enter: return kScanEnter;
    case Qt::Key_Space: return kScanSpace;
    case Qt::Key_Home: return kScanHome;
    case Qt::Key_Up: return kScanUp;
    case Qt::Key_PageUp: return kScanPageUp;
    case Qt::Key_Left: return kScanLeft;
    case Qt::Key_Right: return kScanRight;
    case Qt::Key_End: return kScanEnd;
    case Qt::Key_Down: return kScanDown;
    case Qt::Key_PageDown: return kScanPageDown;
    case Qt::Key_Insert: return kScanInsert;
    case Qt::Key_Delete: return kScanDel;
    default: return 0;
    }
}

KeyEvent KeyEventFromQt(const QKeyEvent& event)
{
    KeyEvent k;
    // An unmapped key still yields an event: Ctrl+A gives scan code 0 with ctrl set.
    k.scanCode = ScanCodeFromQtKey(event.key());
    k.shift = event.modifiers() & Qt::ShiftModifier;
    k.ctrl = event.modifiers() & Qt::ControlModifier;
    k.alt = event.modifiers() & Qt::AltModifier;
    k.autoRepeat = event.isAutoRepeat();
    return k;
}

} // namespace qrx::platform
