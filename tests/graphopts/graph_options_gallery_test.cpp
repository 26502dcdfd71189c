// The seven graph options dialogs shown as the user sees them (under an X server) and saved as
// PNG files in $QRX_TEST_TMP/graph-options: no control leaves the dialog or overlaps another
// (a group box may hold whole controls), and captions are not cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphopts/dialogs/graph_options_dialogs.h"
#include "graphopts/dialogs/look_dialogs.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "support/dialog_picture_checks.h"

namespace qrx {
namespace {

void CheckPicture(platform::Dialog& dialog, const std::string& name)
{
    test::CheckDialogLayout(dialog, "graph-options", name, {.listEntries = false});
}

TEST(GraphOptionsGallery, EveryDialogShowsClean)
{
    COptionCV cv;
    CheckPicture(cv, "176-COptionCV");
    COptCV2 cv2;
    cv2.m_bVoltageChannel = 1;
    CheckPicture(cv2, "177-COptCV2");
    COptTafel tafel;
    CheckPicture(tafel, "179-COptTafel");
    COptionAC ac;
    ac.m_nTechnique = 9;
    ac.m_bTwoChannels = 1;
    CheckPicture(ac, "174-COptionAC");
    COptionCC cc;
    cc.m_nTechnique = 14;
    CheckPicture(cc, "175-COptionCC-impedance");
    COptionGE ge;
    CheckPicture(ge, "178-COptionGE");
    COptionSECM secm;
    secm.m_nProbeDataKind = 3;
    CheckPicture(secm, "326-COptionSECM");
}

// The dialogs of the plot's look, filled from the default settings.
TEST(GraphOptionsGallery, LookDialogsShowClean)
{
    const CAppSettings s;
    COptionX axis;
    axis.m_crGrid = s.g_clrGrid;
    axis.m_crAxis = s.g_clrAxis;
    axis.m_lfLabel = s.g_fontGraph[0];
    axis.m_lfTitle = s.g_fontGraph[1];
    axis.m_crLabel = s.g_clrFont[0];
    axis.m_crTitle = s.g_clrFont[1];
    axis.m_nLabelSize = s.g_nFontSize[0];
    axis.m_nTitleSize = s.g_nFontSize[1];
    axis.m_strTitle = "Potential";
    axis.m_strUnit = "V";
    CheckPicture(axis, "1035-COptionX");
    CColor color;
    for (int i = 0; i < 10; ++i) {
        color.m_crCurve[i] = s.g_clrCurve[i];
        color.m_nSize[i] = color.m_nInterval[i] = 1;
    }
    color.m_crBackground = s.g_clrBackground;
    color.m_crGrid = s.g_clrGrid;
    color.m_crAxis = s.g_clrAxis;
    color.m_nColorBar = s.g_nColorBar;
    CheckPicture(color, "142-CColor");
    CFontDlg font;
    font.TakeFrom(s);
    CheckPicture(font, "153-CFontDlg");
}

// The dialogs of the plots of several files and of derived quantities.
TEST(GraphOptionsGallery, PlotDialogsShowClean)
{
    CXYPlot xy;
    xy.m_strData = "1, 2\r\n2, 4.5\r\n3, 6.2";
    xy.m_strXTitle = "Time";
    xy.m_strXUnit = "s";
    CheckPicture(xy, "262-CXYPlot");
    CFileList list;
    list.m_nListKind = 0;
    list.m_files = {"present", "/data/run1.bin", "/data/run2.bin"};
    CheckPicture(list, "859-CFileList");
    CIpV ipv;
    CheckPicture(ipv, "160-CIpV");
    CSemilog semilog;
    CheckPicture(semilog, "236-CSemilog");
    CPolarR polar;
    CheckPicture(polar, "360-CPolarR");
}

} // namespace
} // namespace qrx
