// Every technique parameter dialog and the technique chooser, shown as the user sees them
// (under an X server) and saved as PNG files in $QRX_TEST_TMP/dialog-gallery: no control
// may leave the dialog, sit below the button row or overlap another control (a group box
// may hold whole controls), captions are not cut and a closed drop-down list is one line
// high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/qt/qt_dialog_measure.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_chooser.h"

namespace qrx {
namespace {

using platform::ControlKind;
using platform::ShownControl;

bool Overlap(const ShownControl& a, const ShownControl& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const ShownControl& inner, const ShownControl& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The OK / Cancel / Help row; a dialog's own push buttons stand among its fields.
bool IsButtonRow(const ShownControl& c)
{
    return c.kind == ControlKind::PushButton &&
           (c.controlId == 1 || c.controlId == 2 || c.controlId == platform::ID_HELP);
}

std::string Name(const ShownControl& c) { return std::to_string(c.controlId) + " '" + c.caption + "'"; }

// The checks of one shown dialog; `name` names it in failures and in the PNG file.
void CheckPicture(platform::Dialog& dialog, const std::string& name)
{
    const std::string folder = std::string(std::getenv("QRX_TEST_TMP")) + "/dialog-gallery";
    std::filesystem::create_directories(folder);
    const platform::DialogPicture pic = platform::RenderDialog(dialog, folder + "/" + name + ".png");
    SCOPED_TRACE(name);
    EXPECT_TRUE(pic.saved);
    const ShownControl whole{0, ControlKind::Static, "", 0, 0, pic.width, pic.height, true};
    int buttonTop = pic.height;
    for (const ShownControl& c : pic.controls)
        if (IsButtonRow(c) && c.visible) buttonTop = std::min(buttonTop, c.y);
    for (size_t i = 0; i < pic.controls.size(); ++i) {
        const ShownControl& a = pic.controls[i];
        if (!a.visible) continue;
        EXPECT_TRUE(Inside(a, whole)) << Name(a);
        // Push buttons on the OK row (the chooser's "Tech Help") belong to it.
        if (!IsButtonRow(a) && !(a.kind == ControlKind::PushButton && a.y >= buttonTop))
            EXPECT_LE(a.y + a.height, buttonTop) << Name(a);
        if (a.kind == ControlKind::DropList || a.kind == ControlKind::Combo) EXPECT_LE(a.height, 40) << Name(a);
        // Labels, check boxes and radio buttons show their whole caption.
        if (a.kind == ControlKind::Static || a.kind == ControlKind::CheckBox || a.kind == ControlKind::RadioButton)
            EXPECT_LE(a.captionNeeded, a.width) << Name(a);
        for (size_t j = i + 1; j < pic.controls.size(); ++j) {
            const ShownControl& b = pic.controls[j];
            if (!b.visible || !Overlap(a, b)) continue;
            if (a.kind == ControlKind::GroupBox && b.kind != ControlKind::GroupBox && Inside(b, a)) continue;
            if (b.kind == ControlKind::GroupBox && a.kind != ControlKind::GroupBox && Inside(a, b)) continue;
            ADD_FAILURE() << Name(a) << " overlaps " << Name(b);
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
