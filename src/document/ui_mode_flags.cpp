#include "document/ui_mode_flags.h"

namespace qrx {

int32_t g_bRunning = 0;
int32_t g_nCurrentTechnique = 0;
int32_t g_bSimToolbarShown = 0;
int32_t g_bCircuitEditorMode = 0;
int32_t g_bCvMechanismRequest = 0;
int32_t g_bReapplyToolbars = 0;
int32_t g_bReplotRequest = 0;
int32_t g_nViewCount = 0;
int32_t g_nPlotWidth = 640;
int32_t g_nPlotHeight = 480;
int32_t g_nCvFitDepth = 0;
std::string g_strCvFitDocTitle;
int32_t g_bImpFitRunning = 0;
int32_t g_bImpFitStopRequest = 0;

} // namespace qrx
