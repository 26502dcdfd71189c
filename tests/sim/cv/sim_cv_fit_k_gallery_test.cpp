// "CV Fitting Parameter" shown as the user sees it (under an X server) for one to fourteen
// reaction rows, saved as PNG files in $QRX_TEST_TMP/cv-fit-parameter: every control inside
// the dialog, none overlapping another (the frame holds the rows), captions not cut, and the
// height fitted to the rows: no empty band under the buttons, no more than about a row
// between the frame and the error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/qt/qt_dialog_measure.h"
#include "sim/cv/dialogs/sim_cv_fit_k.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"

namespace qrx {
namespace {

using platform::ControlKind;
using platform::ShownControl;
namespace fids = sim_cv_fit_ids;

bool Overlap(const ShownControl& a, const ShownControl& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const ShownControl& inner, const ShownControl& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string Name(const ShownControl& c) { return std::to_string(c.controlId) + " '" + c.caption + "'"; }

const ShownControl* Find(const platform::DialogPicture& pic, int id)
{
    for (const ShownControl& c : pic.controls)
        if (c.controlId == id) return &c;
    return nullptr;
}

TEST(SimCvFitKGallery, EveryRowCountShowsCleanAndFitsItsRows)
{
    struct Case {
        int rows;
        int skipChoices;
        int dimensionless;
    };
    const Case cases[] = {{1, 4, 0}, {2, 1, 1}, {4, 3, 0}, {5, 2, 0}, {9, 1, 1}, {14, 4, 0}};
    const std::string folder = std::string(std::getenv("QRX_TEST_TMP")) + "/cv-fit-parameter";
    std::filesystem::create_directories(folder);
    const char* texts[] = {"A+e=B", "B=C", "C+e=D", "D+D=E"};
    for (const Case& k : cases) {
        CSimCvFit_K d;
        d.m_nReactions = k.rows;
        for (int r = 1; r <= k.rows; ++r) std::strcpy(d.m_szReactions[r], texts[(r - 1) % 4]);
        d.m_nSkipChoices = k.skipChoices;
        d.m_nSkip = 0;
        d.m_bDimensionless = k.dimensionless;
        const std::string name = std::to_string(k.rows) + "-rows";
        const platform::DialogPicture pic = platform::RenderDialog(d, folder + "/" + name + ".png");
        SCOPED_TRACE(name);
        EXPECT_TRUE(pic.saved);
        ASSERT_GT(pic.height, 0);
        const ShownControl whole{0, ControlKind::Static, "", 0, 0, pic.width, pic.height, true};
        int lowest = 0;
        for (size_t i = 0; i < pic.controls.size(); ++i) {
            const ShownControl& a = pic.controls[i];
            if (!a.visible) continue;
            EXPECT_TRUE(Inside(a, whole)) << Name(a);
            lowest = std::max(lowest, a.y + a.height);
            if (a.kind == ControlKind::DropList) EXPECT_LE(a.height, 40) << Name(a);
            if (a.kind == ControlKind::Static || a.kind == ControlKind::CheckBox)
                EXPECT_LE(a.captionNeeded, a.width) << Name(a);
            for (size_t j = i + 1; j < pic.controls.size(); ++j) {
                const ShownControl& b = pic.controls[j];
                if (!b.visible || !Overlap(a, b)) continue;
                if (a.kind == ControlKind::GroupBox && b.kind != ControlKind::GroupBox && Inside(b, a)) continue;
                if (b.kind == ControlKind::GroupBox && a.kind != ControlKind::GroupBox && Inside(a, b)) continue;
                ADD_FAILURE() << Name(a) << " overlaps " << Name(b);
            }
        }
        const ShownControl* frame = Find(pic, fids::kFrame);
        const ShownControl* lastEdit = Find(pic, sim_param_ids::kFirstEdit[k.rows - 1]);
        const ShownControl* error = Find(pic, fids::kError);
        ASSERT_TRUE(frame && lastEdit && error);
        EXPECT_TRUE(frame->visible);
        EXPECT_TRUE(Inside(*lastEdit, *frame));
        // A row of the dialog in pixels, as its edits are spaced.
        const int pitch = k.rows > 1 ? lastEdit->y - Find(pic, sim_param_ids::kFirstEdit[k.rows - 2])->y
                                     : Find(pic, sim_param_ids::kFirstEdit[1])->y - lastEdit->y;
        ASSERT_GT(pitch, 10);
        EXPECT_LE(pic.height - lowest, pitch) << "empty band under the buttons";
        EXPECT_GE(error->y, frame->y + frame->height);
        EXPECT_LE(error->y - (frame->y + frame->height), 2 * pitch) << "gap between the rows and the error line";
    }
}

} // namespace
} // namespace qrx
