// Every technique parameter dialog and the technique chooser, shown as the user sees them
// (under an X server) and saved as PNG files in $QRX_TEST_TMP/dialog-gallery: no control
// may leave the dialog, sit below the button row or overlap another control (a group box
// may hold whole controls), captions are not cut and a closed drop-down list is one line
// high.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/dialog_picture_checks.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

using platform::ControlKind;
using platform::ShownControl;

// The OK / Cancel / Help row; a dialog's own push buttons stand among its fields.
bool IsButtonRow(const ShownControl& c)
{
    return c.kind == ControlKind::PushButton &&
           (c.controlId == 1 || c.controlId == 2 || c.controlId == platform::ID_HELP);
}

// The checks of one shown dialog; `name` names it in failures and in the PNG file. Besides
// the common layout, no field sits below the button row.
void CheckPicture(platform::Dialog& dialog, const std::string& name)
{
    const platform::DialogPicture pic =
        test::CheckDialogLayout(dialog, "dialog-gallery", name, {.multiLineCaptions = true, .listEntries = false});
    SCOPED_TRACE(name);
    int buttonTop = pic.height;
    for (const ShownControl& c : pic.controls)
        if (IsButtonRow(c) && c.visible) buttonTop = std::min(buttonTop, c.y);
    for (const ShownControl& a : pic.controls) {
        // Push buttons on the OK row (the chooser's "Tech Help") belong to it.
        if (a.visible && !IsButtonRow(a) && !(a.kind == ControlKind::PushButton && a.y >= buttonTop)) {
            EXPECT_LE(a.y + a.height, buttonTop) << test::ControlName(a);
        }
    }
}

TEST(DialogGallery, EveryTechniqueDialogAndTheChooserShowClean)
{
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue()) {
        auto d = e.make();
        CheckPicture(*d, std::to_string(e.templateId) + "-" + e.className);
    }
    CMWk60 chooser;
    CheckPicture(chooser, "263-CMWk60");
}

} // namespace
} // namespace qrx
