// Graphics > Color and Legend and Graphics > Font: the document's commands over the plot style
// and text settings.
#include <algorithm>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "graphopts/dialogs/look_dialogs.h"
#include "techniques/technique_id.h"

namespace qrx {

void CLbDoc::OnColorAndLegend()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CAppSettings& s = g_appSettings;
    CColor dlg;
    dlg.m_nTechnique = m_presentParams.m_nTechnique;
    dlg.m_nSecmDisplay = m_nPlotKind;
    const bool secm = dlg.IsSecmCase();
    std::copy(std::begin(s.g_clrCustom), std::end(s.g_clrCustom), dlg.m_crCustom);
    for (int i = 0; i < 10; ++i) {
        dlg.m_nLegend[i] = s.g_nCurveLegend[i];
        dlg.m_nSize[i] = s.g_nCurveSize[i];
        dlg.m_nInterval[i] = m_nCurveInterval[i];
        dlg.m_crCurve[i] = s.g_clrCurve[i];
    }
    dlg.m_nGridStyle = secm ? m_nProbeGridDensity : s.g_nGridLine;
    dlg.m_nThickness = s.g_nAxisThickness;
    dlg.m_crBackground = s.g_clrBackground;
    dlg.m_crGrid = s.g_clrGrid;
    dlg.m_crAxis = s.g_clrAxis;
    dlg.m_nColorBar = secm ? m_nSecmColorBar : s.g_nColorBar;
    if (dlg.DoModal() != platform::IDOK) return;

    std::copy(std::begin(dlg.m_crCustom), std::end(dlg.m_crCustom), s.g_clrCustom);
    for (int i = 0; i < 10; ++i) {
        s.g_nCurveLegend[i] = dlg.m_nLegend[i];
        s.g_nCurveSize[i] = dlg.m_nSize[i];
        m_nCurveInterval[i] = dlg.m_nInterval[i];
        s.g_clrCurve[i] = dlg.m_crCurve[i];
    }
    if (secm) {
        m_nProbeGridDensity = dlg.m_nGridStyle;
        m_nSecmColorBar = dlg.m_nColorBar;
    } else {
        s.g_nGridLine = dlg.m_nGridStyle;
    }
    s.g_nColorBar = dlg.m_nColorBar;
    s.g_nAxisThickness = dlg.m_nThickness;
    s.g_clrBackground = dlg.m_crBackground;
    s.g_clrGrid = dlg.m_crGrid;
    s.g_clrAxis = dlg.m_crAxis;
    SaveConfiguration(0);
    RedrawWithNewLook();
}

void CLbDoc::OnFont()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CFontDlg dlg;
    dlg.TakeFrom(g_appSettings);
    if (dlg.DoModal() != platform::IDOK) return;
    dlg.GiveTo(g_appSettings);
    SaveConfiguration(0);
    RedrawWithNewLook();
}

void CLbDoc::RedrawWithNewLook()
{
    ParamSet& p = m_presentParams;
    const ParamSet& d = m_displayedParams;
    const bool special =
        m_bZoomMode || m_bManualResultsMode || m_bXyPlot || m_bPeakParamPlot || m_bSemilogPlot || m_bSpecialPlot;
    if (!special) {
        if (p.m_nPointCount < 1) return; // settings stored; nothing to show
        m_bManualResultsMode = 0;
        m_bResultsShown = 0;
        p.m_nDisplayMode = m_nPlotKind;
        PrepareDisplayData();
    }
    if (d.m_nLastIndex - 1 - d.m_nFirstIndex < 1) { // fewer than two points shown
        ShowError(37);
        return;
    }
    m_bBaselineMode = 0;
    m_bPointModifyMode = 0;
    m_bPresentDataPlot = 1;
    UpdateAllViews();
}

} // namespace qrx
