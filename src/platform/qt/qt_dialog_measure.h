// Measures a dialog's captions in the font the Qt host shows them in, for checks of dialog
// layouts: the width that each label, check box, radio button, group box title and push
// button needs for its text against the width its template rectangle gives. Free of Qt
// headers; makes the QApplication itself when none runs yet (tests).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace qrx::platform {

struct CaptionFit {
    int controlId = 0;
    std::string caption;
    int needed = 0;   // pixels
    int given = 0;    // pixels
};

// One entry per control with a caption, in template order. The dialog is built, not shown.
std::vector<CaptionFit> MeasureDialogCaptions(Dialog& dialog);

} // namespace qrx::platform
