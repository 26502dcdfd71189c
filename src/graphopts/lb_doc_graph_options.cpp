// Graphics > Graph Options: the document's command over the graph options record.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "graphopts/graph_options_data.h"
#include "platform/ui/command.h"
#include "techniques/technique_id.h"

namespace qrx {


void CLbDoc::OnGraphOptions()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;

    // What decides, after OK, whether the display must be prepared again. An empty list stores
    // -1 as its selection, which every reader takes as the first entry: a 0 that became -1 is
    // no change.
    const int32_t dataSel = m_nPlotKind;
    const int32_t dataSel2 = m_nPlotKind2;
    const int32_t channelSel = p.m_nChannelShown;
    const int32_t firstSegment = p.m_nFirstSegment;
    const int32_t lastSegment = p.m_nLastSegment;
    const float phase = p.m_fPhase;
    const float area = p.m_fElectrodeArea;

    CGraphOptionsData data;
    FillGraphOptions(data, *this);
    if (!data.ShowDialog()) return;

    // A changed freeze leaves the zoomed state and returns the divisions to automatic.
    if (data.m_bFreezeX != p.m_bFreezeX || data.m_bFreezeY != p.m_bFreezeY) {
        m_bZoomed = 0;
        d.m_nLongDivX = d.m_nShortTicksX = d.m_nLongDivY = d.m_nShortTicksY = 0;
    }
    // The preparation chooses the two-signal layout again.
    if (m_nPlotMode == 3) m_nPlotMode = 0;

    WriteBackGraphOptions(data, *this);
    SaveConfiguration(0);
    // Plots with titles of their own keep them.
    if (!m_bXyPlot && !m_bPeakParamPlot && !m_bSemilogPlot) {
        d.m_strTitleX = p.m_strTitleX;
        d.m_strUnitX = p.m_strUnitX;
        d.m_strTitleY = p.m_strTitleY;
        d.m_strUnitY = p.m_strUnitY;
    }

    const bool keepDisplay =
        (m_bZoomMode || m_bManualResultsMode || m_bXyPlot || m_bPeakParamPlot || m_bSemilogPlot || m_bSpecialPlot) &&
        m_nPlotKind == dataSel && SelectionIndex(m_nPlotKind2) == SelectionIndex(dataSel2) &&
        SelectionIndex(p.m_nChannelShown) == SelectionIndex(channelSel) && p.m_nFirstSegment == firstSegment &&
        p.m_nLastSegment == lastSegment && p.m_fPhase == phase && p.m_fElectrodeArea == area &&
        m_nPlotKind == m_nDisplayMode;
    if (!keepDisplay) {
        if (p.m_nPointCount < 1) return; // settings stored; the plot stays as it was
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

    ApplyVtkZplotWish(m_nPlotKind, false);
}

void RegisterDocumentGraphOptionsCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_GRAPH_OPTIONS, [d] { d->OnGraphOptions(); });
    target.OnCommand(ID_COLOR_AND_LEGEND, [d] { d->OnColorAndLegend(); });
    target.OnCommand(ID_FONT, [d] { d->OnFont(); });
    RegisterDocumentPlotListCommands(target, doc);
}

} // namespace qrx
