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
    int needed = 0; // pixels
    int given = 0;  // pixels
};

// One entry per control with a caption, in template order. The dialog is built, not shown.
std::vector<CaptionFit> MeasureDialogCaptions(Dialog& dialog);

// The width the one-line edit `id` needs to show `text` whole (its frame and margins
// included) against the width it is given, as the dialog is built (not shown, nor
// initialised); needed is 0 for a control that is no one-line edit.
CaptionFit MeasureEditText(Dialog& dialog, int id, const std::string& text);

// Where a control of a shown dialog landed, in pixels of the dialog's client area.
struct ShownControl {
    int controlId = 0;
    ControlKind kind = ControlKind::Static;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
    int captionNeeded = 0; // pixels its caption needs (0: a control without one)
    // Pixels a drop-down list or list box needs for its widest entry, or an edit for its text,
    // as shown (0: an empty one, or another kind of control).
    int contentNeeded = 0;
};
struct DialogPicture {
    int width = 0, height = 0;
    std::vector<ShownControl> controls; // template order
    bool saved = false;                 // the PNG was written
};

// Shows the dialog's window as the host shows it (without running it), saves what it looks
// like as a PNG file at `pngPath` (none when empty) and lists where each control is.
DialogPicture RenderDialog(Dialog& dialog, const std::string& pngPath);

} // namespace qrx::platform
