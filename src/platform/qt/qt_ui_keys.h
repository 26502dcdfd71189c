// Qt key events as the PC scan codes that the program's key handlers compare against.
#pragma once

#include "platform/ui/keys.h"

class QKeyEvent;

namespace qrx::platform {

// The scan code of a Qt key (Qt::Key_*); 0 for keys the program does not use.
int ScanCodeFromQtKey(int qtKey);
KeyEvent KeyEventFromQt(const QKeyEvent& event);

} // namespace qrx::platform
