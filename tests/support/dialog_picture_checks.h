// The checks of a dialog pictured as the user sees it (platform::RenderDialog under an X
// server), for tests that keep its picture: in layout, no control leaves the dialog or
// overlaps another (a group box may hold whole controls), one-line captions are not cut, a
// closed drop-down list is one line high and every list shows its widest entry whole; in
// pixels, the saved picture is the dialog's size and every visible control with a caption
// has something drawn in its rectangle (two or more colours), so a blank or unpainted window
// fails.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/qt/qt_dialog_measure.h"

namespace qrx::test {

inline bool Overlap(const platform::ShownControl& a, const platform::ShownControl& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline bool Inside(const platform::ShownControl& inner, const platform::ShownControl& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

inline std::string ControlName(const platform::ShownControl& c)
{
    return std::to_string(c.controlId) + " '" + c.caption + "'";
}

// The number of distinct colours in the rectangle of `c` (clipped to the image), up to 3.
inline int ColoursIn(const QImage& image, const platform::ShownControl& c)
{
    std::set<QRgb> seen;
    for (int y = std::max(c.y, 0); y < std::min(c.y + c.height, image.height()); ++y)
        for (int x = std::max(c.x, 0); x < std::min(c.x + c.width, image.width()); ++x) {
            seen.insert(image.pixel(x, y));
            if (seen.size() >= 3) return 3;
        }
    return int(seen.size());
}

// Which layout rules a picture is held to beyond the common ones (every visible control inside
// the dialog, none overlapping another but for whole controls in a group box, a closed list one
// line high, labels, check boxes and radio buttons of one line showing their whole caption).
struct LayoutRules {
    bool multiLineCaptions = false; // captions of several lines are measured too
    bool groupBoxCaptions = false;  // group boxes show their whole caption too
    bool listEntries = true;        // every list shows its widest entry whole
};

// Pictures `dialog` into $QRX_TEST_TMP/<folder>/<name>.png (the path comes back in `path`).
inline platform::DialogPicture PictureDialog(platform::Dialog& dialog, const std::string& folder,
                                             const std::string& name, std::string* path = nullptr)
{
    const char* root = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(root && *root ? root : "/tmp") / folder;
    std::filesystem::create_directories(dir);
    const std::string file = (dir / (name + ".png")).string();
    if (path) *path = file;
    return platform::RenderDialog(dialog, file);
}

inline void CheckLayout(const platform::DialogPicture& pic, const LayoutRules& rules = {})
{
    using platform::ControlKind;
    using platform::ShownControl;
    const ShownControl whole{0, ControlKind::Static, "", 0, 0, pic.width, pic.height, true};
    for (size_t i = 0; i < pic.controls.size(); ++i) {
        const ShownControl& a = pic.controls[i];
        if (!a.visible) continue;
        EXPECT_TRUE(Inside(a, whole)) << ControlName(a);
        if (a.kind == ControlKind::DropList || a.kind == ControlKind::Combo) {
            EXPECT_LE(a.height, 40) << ControlName(a);
        }
        // A list shows its widest entry whole (a drop-down list with its arrow beside it).
        if (rules.listEntries &&
            (a.kind == ControlKind::DropList || a.kind == ControlKind::Combo || a.kind == ControlKind::ListBox)) {
            EXPECT_LE(a.contentNeeded, a.width) << ControlName(a) << " cuts its widest entry";
        }
        const bool measured = rules.multiLineCaptions || a.caption.find('\n') == std::string::npos;
        if (measured &&
            (a.kind == ControlKind::Static || a.kind == ControlKind::CheckBox || a.kind == ControlKind::RadioButton ||
             (rules.groupBoxCaptions && a.kind == ControlKind::GroupBox))) {
            EXPECT_LE(a.captionNeeded, a.width) << ControlName(a);
        }
        for (size_t j = i + 1; j < pic.controls.size(); ++j) {
            const ShownControl& b = pic.controls[j];
            if (!b.visible || !Overlap(a, b)) continue;
            if (a.kind == ControlKind::GroupBox && b.kind != ControlKind::GroupBox && Inside(b, a)) continue;
            if (b.kind == ControlKind::GroupBox && a.kind != ControlKind::GroupBox && Inside(a, b)) continue;
            ADD_FAILURE() << ControlName(a) << " overlaps " << ControlName(b);
        }
    }
}

// Pictures `dialog` into $QRX_TEST_TMP/<folder>/<name>.png and checks its layout by `rules`.
inline platform::DialogPicture CheckDialogLayout(platform::Dialog& dialog, const std::string& folder,
                                                 const std::string& name, const LayoutRules& rules)
{
    const platform::DialogPicture pic = PictureDialog(dialog, folder, name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(pic.saved);
    CheckLayout(pic, rules);
    return pic;
}

// The saved picture is the dialog's size and every visible control with a caption has
// something drawn in its rectangle.
inline void CheckPixels(const platform::DialogPicture& pic, const std::string& path)
{
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), pic.width);
    EXPECT_EQ(image.height(), pic.height);
    for (const platform::ShownControl& c : pic.controls) {
        const bool captioned = c.caption.find_first_not_of(" \t\r\n") != std::string::npos;
        if (!c.visible || !captioned || c.width <= 0 || c.height <= 0) continue;
        EXPECT_GE(ColoursIn(image, c), 2) << ControlName(c) << " shows nothing";
    }
}

// Pictures `dialog` into $QRX_TEST_TMP/<folder>/<name>.png and checks layout and pixels.
inline void CheckDialogPicture(platform::Dialog& dialog, const std::string& folder, const std::string& name)
{
    std::string path;
    const platform::DialogPicture pic = PictureDialog(dialog, folder, name, &path);
    SCOPED_TRACE(name);
    ASSERT_TRUE(pic.saved);
    ASSERT_GT(pic.width, 0);
    ASSERT_GT(pic.height, 0);
    ASSERT_FALSE(pic.controls.empty());
    CheckLayout(pic);
    CheckPixels(pic, path);
}

} // namespace qrx::test
