// The dialogs of Analysis > Data File Report and Time Dependence shown as the user sees them
// (under an X server) and saved as PNG files in $QRX_TEST_TMP/report-dialogs: no control leaves
// its dialog or overlaps another (a group box may hold whole controls), and captions are not
// cut.
#include <gtest/gtest.h>

#include <string>

#include "processing/analysis/report_dialogs.h"
#include "processing/analysis/timedep_dialog.h"
#include "support/dialog_picture_checks.h"

namespace qrx {
namespace {

void CheckPicture(platform::Dialog& dialog, const std::string& name)
{
    test::CheckDialogLayout(dialog, "report-dialogs", name,
                            {.multiLineCaptions = true, .groupBoxCaptions = true, .listEntries = false});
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
