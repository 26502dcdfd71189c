// Graphics > X-Y Plot: the user's own pairs drawn as a plot of their own, alone, overlaid
// with ".xy" files or beside them. The texts live in the document between uses; the pairs
// replace the display arrays, not the present data.
#include <algorithm>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "graphopts/dialogs/plot_dialogs.h"
#include "platform/ui/command.h"

namespace qrx {

namespace {

bool AllEqual(const std::vector<float>& v, int n)
{
    const auto last = v.begin() + std::clamp<std::ptrdiff_t>(n, 0, std::ptrdiff_t(v.size()));
    const auto [lo, hi] = std::minmax_element(v.begin(), last);
    return lo == last || *lo == *hi;
}

} // namespace

void CLbDoc::OnXyPlot()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    CXYPlot dlg;
    dlg.m_bLineFit = m_bXyLineFit;
    std::string* const fields[7] = {&dlg.m_strData,  &dlg.m_strXTitle, &dlg.m_strXUnit, &dlg.m_strYTitle,
                                    &dlg.m_strYUnit, &dlg.m_strHeader, &dlg.m_strNote};
    for (size_t k = 0; k < 7; ++k) *fields[k] = m_strXyTexts[k];
    dlg.m_strInitialFolder = g_appSettings.g_strDataFolder;
    dlg.m_nFileId = 62080;
    if (dlg.DoModal() == platform::IDCANCEL) return;
    m_bXyLineFit = dlg.m_bLineFit;
    for (size_t k = 0; k < 7; ++k) m_strXyTexts[k] = *fields[k];
    if (!dlg.m_bPlotRequested) return;

    const int n = std::clamp(dlg.m_nPointCount, 0, int(std::min(dlg.m_x.size(), dlg.m_y.size())));
    if (AllEqual(dlg.m_x, n)) {
        ShowError(14);
        return;
    }
    if (AllEqual(dlg.m_y, n)) {
        ShowError(15);
        return;
    }
    ParamSet& d = m_displayedParams;
    if (dlg.m_bOverlay || dlg.m_bParallel) {
        m_strFileDlgFilter = "XY Files (*.xy) |*.xy||";
        m_strFileDlgInitialName = "*.xy";
        m_strFileDlgTitle = dlg.m_bOverlay ? "Overlay Data Display" : "Parallel Data Display";
        // Nothing is drawn while the files are chosen.
        const int32_t shown = d.m_nPointCount;
        d.m_nPointCount = 0;
        if (!BrowsePlotFiles()) {
            d.m_nPointCount = shown;
            return;
        }
    }
    const int fit = int(std::min<size_t>({size_t(n), m_pXDisp.size(), m_pYDisp.size()}));
    std::copy_n(dlg.m_x.begin(), fit, m_pXDisp.begin());
    std::copy_n(dlg.m_y.begin(), fit, m_pYDisp.begin());
    d.m_strHeader = m_strXyTexts[5];
    d.m_strTitleX = m_strXyTexts[1];
    d.m_strUnitX = m_strXyTexts[2];
    d.m_strTitleY = m_strXyTexts[3];
    d.m_strUnitY = m_strXyTexts[4];
    d.m_nPointCount = fit;
    d.m_nFirstIndex = 0;
    d.m_nLastIndex = fit;
    ResetPlotModes();
    m_bXyPlot = 1;
    m_nPlotMode = dlg.m_bOverlay ? 1 : dlg.m_bParallel ? 2 : 0;
    UpdateAllViews();
}

} // namespace qrx
