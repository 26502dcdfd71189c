// The live-plot operations of the probe runs that the redraw and the waits call. They belong
// to those runs and draw nothing until the runs are built.
#include "document/lb_doc.h"
#include "run/run_engine.h"

namespace qrx {

// The scan image is not drawn yet; the request is served so that the wait does not ask again.
void CRunEngine::RedrawSecmImage(platform::DeviceContext*) { g_bRedrawRequest = 0; }
void CRunEngine::RedrawSecmImageTwoChannels(platform::DeviceContext*) { g_bRedrawRequest = 0; }

} // namespace qrx
