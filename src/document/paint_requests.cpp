// The operations a paint of the plot view starts, and Graphics > Zoom In. The executors
// belong to the run, simulation and fitting subsystems; until one is installed its
// operation ends the request at once, so the view goes back to showing the data.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"

namespace qrx {

void CLbDoc::RequestExperiment()
{
    m_bRunning = 1;
    m_bRunStarted = 0;
    UpdateAllViews();
}

void CLbDoc::RequestCvSimulation()
{
    m_bCvSimRequested = 1;
    m_bCvSimStarted = 0;
    UpdateAllViews();
}

void CLbDoc::ExecuteRun(platform::DeviceContext& dc)
{
    if (m_paintOps.executeRun) {
        m_paintOps.executeRun(dc);
        return;
    }
    // No run engine: the run ends before it began; the data are shown afresh.
    m_bRunning = 0;
    g_bRunning = 0;
    m_bPlotReady = 0;
    UpdateAllViews();
}

void CLbDoc::RunCvSimulation(platform::DeviceContext& dc)
{
    if (m_paintOps.runCvSimulation) {
        m_paintOps.runCvSimulation(dc);
        return;
    }
    m_bCvSimRequested = 0;
    m_bCvSimStarted = 0;
    UpdateAllViews();
}

void CLbDoc::RunCvFit(platform::DeviceContext& dc)
{
    if (m_paintOps.runCvFit) {
        m_paintOps.runCvFit(dc);
        return;
    }
    m_bCvFitRunning = 0;
}

void CLbDoc::EditCvMechanism(platform::DeviceContext& dc)
{
    if (m_paintOps.editCvMechanism) m_paintOps.editCvMechanism(dc);
}

void CLbDoc::OnZoomIn()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    const int32_t wasOn = m_bZoomMode;
    m_bZoomMode = m_bZoomMode ? 0 : 1;
    m_bBaselineMode = 0;
    m_bPointModifyMode = 0;
    m_bManualResultsMode = 0;
    if (m_displayedParams.m_nLastIndex - m_displayedParams.m_nFirstIndex <= 0) {
        ShowError(37);
        return;
    }
    if (wasOn && !m_bZoomMode && m_bZoomed) {
        m_bZoomed = 0;
        UpdateAllViews();
    }
}

void RegisterDocumentPlotCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_ZOOM_IN, [d] { d->OnZoomIn(); });
}

} // namespace qrx
