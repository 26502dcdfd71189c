// A check of a dialog template's layout: every control inside the dialog, no two controls on
// top of each other except whole controls inside a group box.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/dialog_template.h"

namespace qrx::test {

inline void ExpectControlsApartInside(const platform::DialogTemplate& t)
{
    using platform::ControlKind;
    using platform::DluRect;
    auto overlap = [](const DluRect& a, const DluRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    auto inside = [](const DluRect& in, const DluRect& out) {
        return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
               in.y + in.height <= out.y + out.height;
    };
    const DluRect dialog{0, 0, t.width, t.height};
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const auto& a = t.controls[i];
        EXPECT_TRUE(inside(a.rect, dialog)) << a.id << " '" << a.caption << "'";
        for (size_t j = i + 1; j < t.controls.size(); ++j) {
            const auto& b = t.controls[j];
            if (!overlap(a.rect, b.rect)) continue;
            if (a.kind == ControlKind::GroupBox && b.kind != ControlKind::GroupBox && inside(b.rect, a.rect)) continue;
            if (b.kind == ControlKind::GroupBox && a.kind != ControlKind::GroupBox && inside(a.rect, b.rect)) continue;
            ADD_FAILURE() << a.id << " '" << a.caption << "' overlaps " << b.id << " '" << b.caption << "'";
        }
    }
}

} // namespace qrx::test
