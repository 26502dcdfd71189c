// "CV Fitting Parameter" shown as the user sees it (under an X server) for one to fourteen
// reaction rows, saved as PNG files in $QRX_TEST_TMP/cv-fit-parameter: every control inside
// the dialog, none overlapping another (the frame holds the rows), captions not cut, and the
// height fitted to the rows: no empty band under the buttons, no more than about a row
// between the frame and the error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/cv/dialogs/sim_cv_fit_k.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"
#include "support/dialog_picture_checks.h"

namespace qrx {
namespace {

using platform::ShownControl;
namespace fids = sim_cv_fit_ids;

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
    const char* texts[] = {"A+e=B", "B=C", "C+e=D", "D+D=E"};
    for (const Case& k : cases) {
        CSimCvFit_K d;
        d.m_nReactions = k.rows;
        for (int r = 1; r <= k.rows; ++r) std::strcpy(d.m_szReactions[r], texts[(r - 1) % 4]);
        d.m_nSkipChoices = k.skipChoices;
        d.m_nSkip = 0;
        d.m_bDimensionless = k.dimensionless;
        const std::string name = std::to_string(k.rows) + "-rows";
        const platform::DialogPicture pic =
            test::CheckDialogLayout(d, "cv-fit-parameter", name, {.multiLineCaptions = true, .listEntries = false});
        SCOPED_TRACE(name);
        ASSERT_GT(pic.height, 0);
        int lowest = 0;
        for (const ShownControl& a : pic.controls)
            if (a.visible) lowest = std::max(lowest, a.y + a.height);
        const ShownControl* frame = Find(pic, fids::kFrame);
        const ShownControl* lastEdit = Find(pic, sim_param_ids::kFirstEdit[k.rows - 1]);
        const ShownControl* error = Find(pic, fids::kError);
        ASSERT_TRUE(frame && lastEdit && error);
        EXPECT_TRUE(frame->visible);
        EXPECT_TRUE(test::Inside(*lastEdit, *frame));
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
