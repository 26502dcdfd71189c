// The dialogs of Analysis > Data File Report and Time Dependence shown as the user sees them
// (under an X server) and saved as PNG files in $QRX_TEST_TMP/report-dialogs: no control leaves
// its dialog or overlaps another (a group box may hold whole controls), and captions are not
// cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/qt/qt_dialog_measure.h"
#include "processing/analysis/report_dialogs.h"
#include "processing/analysis/timedep_dialog.h"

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

std::string Name(const ShownControl& c) { return std::to_string(c.controlId) + " '" + c.caption + "'"; }

void CheckPicture(platform::Dialog& dialog, const std::string& name)
{
    const char* root = std::getenv("QRX_TEST_TMP");
    const std::string folder = std::string(root && *root ? root : "/tmp") + "/report-dialogs";
    std::filesystem::create_directories(folder);
    const platform::DialogPicture pic = platform::RenderDialog(dialog, folder + "/" + name + ".png");
    SCOPED_TRACE(name);
    EXPECT_TRUE(pic.saved);
    const ShownControl whole{0, ControlKind::Static, "", 0, 0, pic.width, pic.height, true};
    for (size_t i = 0; i < pic.controls.size(); ++i) {
        const ShownControl& a = pic.controls[i];
        if (!a.visible) continue;
        EXPECT_TRUE(Inside(a, whole)) << Name(a);
        if (a.kind == ControlKind::DropList) EXPECT_LE(a.height, 40) << Name(a);
        if (a.kind == ControlKind::Static || a.kind == ControlKind::CheckBox || a.kind == ControlKind::RadioButton ||
            a.kind == ControlKind::GroupBox)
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

TEST(ReportDialogsGallery, EveryDialogShowsClean)
{
    CReport report;
    CheckPicture(report, "379-CReport");
    CListRep list;
    list.m_strText = "Data File Report\n\n                                Pb              \n";
    CheckPicture(list, "384-CListRep");
    CTimeDep timedep;
    CheckPicture(timedep, "382-CTimeDep");
}

} // namespace
} // namespace qrx
