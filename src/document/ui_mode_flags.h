// Process-wide user-interface mode flags: the run flag, the technique of the active document,
// the toolbar and circuit-editor modes, the plot size and the flags of the simulators' fits.
// The frames set most of them; the document's commands, their update rules and the plot view
// read them. All are 32-bit ints as the commands test them.
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

extern int32_t g_bRunning;            // an experiment or simulation executes
extern int32_t g_nCurrentTechnique;   // technique of the active document (0 CV, 1 LSV, 14 IMP)
extern int32_t g_bSimToolbarShown;    // the simulation toolbar replaces the main toolbar
// The impedance circuit editor is active somewhere in the program: the commands that it
// locks out and the drawn 3-D impedance plot's state test read it. What a window paints follows
// its own document's CLbDoc::m_bCircuitEditorOn.
extern int32_t g_bCircuitEditorMode;
extern int32_t g_bCvMechanismRequest; // the plot view opens the CV mechanism at its next paint
extern int32_t g_bReapplyToolbars;    // print preview ended: the next paint re-applies the bars
extern int32_t g_bReplotRequest;      // the idle updater redraws and replots once
extern int32_t g_nViewCount;          // plot views alive
extern int32_t g_nPlotWidth;          // plot area in pixels (initially 640 x 480)
extern int32_t g_nPlotHeight;
extern int32_t g_nCvFitDepth;          // above 0 while a CV fit runs
extern std::string g_strCvFitDocTitle; // title of the document the CV fit belongs to
extern int32_t g_bImpFitRunning;       // an impedance circuit fit runs
extern int32_t g_bImpFitStopRequest;   // asks that fit to stop

} // namespace qrx
