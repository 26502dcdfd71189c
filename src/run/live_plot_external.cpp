// The live-plot operations of the impedance and probe runs that the redraw and the waits
// call. They belong to those runs and draw nothing until the runs are built: the redraw of an
// impedance or probe run then shows its panes and axes without points, and a double click
// during such a run changes nothing.
#include "document/lb_doc.h"
#include "run/run_engine.h"

namespace qrx {

void CRunEngine::PlotImpedancePoint(platform::DeviceContext*, float, float, float) {}
void CRunEngine::PlotImpedanceTimePoint(platform::DeviceContext*, float, float, float) {}
void CRunEngine::PlotImpedanceScanPoint(platform::DeviceContext*, float, float, float) {}
void CRunEngine::ToggleImpedancePlot(platform::DeviceContext*) {}
void CRunEngine::ToggleElectrolysisPlot(platform::DeviceContext*) {}

// The scan image is not drawn yet; the request is served so that the wait does not ask again.
void CRunEngine::RedrawSecmImage(platform::DeviceContext*) { g_bRedrawRequest = 0; }
void CRunEngine::RedrawSecmImageTwoChannels(platform::DeviceContext*) { g_bRedrawRequest = 0; }

} // namespace qrx
