// The layout of every technique dialog template: controls apart, inside the dialog, above
// the button row, captions wide enough for their text.
#include <gtest/gtest.h>

#include "platform/qt/qt_dialog_measure.h"
#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DluRect;

bool Overlap(const DluRect& a, const DluRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const DluRect& inner, const DluRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The OK / Cancel / Help row; a dialog's own push buttons stand among its fields.
bool IsButton(const ControlTemplate& c)
{
    return c.kind == ControlKind::PushButton && (c.id == 1 || c.id == 2 || c.id == platform::ID_HELP);
}

TEST(TechniqueDialogLayout, ControlsStayApartInsideTheDialogAndAboveTheButtons)
{
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue()) {
        const platform::DialogTemplate t = e.make()->Template();
        SCOPED_TRACE(e.className);
        const DluRect dialog{0, 0, t.width, t.height};
        int buttonTop = t.height;
        for (const ControlTemplate& c : t.controls)
            if (IsButton(c)) buttonTop = std::min(buttonTop, c.rect.y);
        ASSERT_LT(buttonTop, t.height);
        for (size_t i = 0; i < t.controls.size(); ++i) {
            const ControlTemplate& a = t.controls[i];
            EXPECT_TRUE(Inside(a.rect, dialog)) << a.id << " '" << a.caption << "'";
            if (!IsButton(a)) { EXPECT_LE(a.rect.y + a.rect.height, buttonTop) << a.id << " '" << a.caption << "'"; }
            for (size_t j = i + 1; j < t.controls.size(); ++j) {
                const ControlTemplate& b = t.controls[j];
                if (!Overlap(a.rect, b.rect)) continue;
                // A group box holds whole controls; nothing else may touch another control.
                if (a.kind == ControlKind::GroupBox && b.kind != ControlKind::GroupBox && Inside(b.rect, a.rect))
                    continue;
                if (b.kind == ControlKind::GroupBox && a.kind != ControlKind::GroupBox && Inside(a.rect, b.rect))
                    continue;
                ADD_FAILURE() << a.id << " '" << a.caption << "' overlaps " << b.id << " '" << b.caption << "'";
            }
        }
    }
}

// Every caption fits its rectangle in the font the dialogs are shown in.
TEST(TechniqueDialogLayout, CaptionsFitInTheDialogFont)
{
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue()) {
        auto d = e.make();
        for (const platform::CaptionFit& f : platform::MeasureDialogCaptions(*d))
            EXPECT_LE(f.needed, f.given) << e.className << " control " << f.controlId << " '" << f.caption << "'";
    }
}

} // namespace
} // namespace qrx
