// Process-wide user-interface mode flags: the run flag, the technique of the active document,
// the toolbar and circuit-editor modes, the plot size and the flags of the simulators' fits.
// The frames set most of them; the document's commands, their update rules and the plot view
// read them. All are 32-bit ints as the commands test them.
//
// Who sets each mode that outlives the window or command that set it, and who ends it on every
// path (a mode that stays after its window has gone locks every other window):
//
// - g_bCircuitEditorMode, g_bSimToolbarShown, with the document's CLbDoc::m_bCircuitEditorOn:
//   set by Sim > Mechanism in the impedance technique (CLbDoc::OnCircuitMechanism, then the
//   main frame's OnEnterSimulationMode); each paint copies the active document's editor flag
//   into g_bSimToolbarShown. Ended by the editor's Exit (button or key: CLbDoc::OnCircuitExit,
//   then the main frame's OnLeaveSimulationMode, which shows the main toolbar again), and by
//   CLbDoc::EndEditorForClose on every close of the document: File > Close and the close box
//   of its last window (the editor ends, the window stays, active or not), Exit (before the
//   unsaved-data question, so a document kept open is in the ordinary mode) and the
//   destruction of its last window by any other way (the end of a macro, the program's end).
//   While a circuit fit runs (g_bImpFitRunning) a close only asks the fit to stop
//   (g_bImpFitStopRequest) and the editor stays until it has. Sim > Mechanism of a sweep
//   technique in another window clears the program-wide pair; the editor's document enters
//   the editor again when it is active (its Reverse Scan update rule).
// - g_bRunning (with CLbDoc::m_bRunning): set by a run or simulation, cleared by the run's end
//   in every outcome (completion, Stop, link error). While set, File > Close is greyed and the
//   close box and Exit refuse, so no close meets a run.
// - g_nCvFitDepth, g_strCvFitDocTitle: a CV fit; a close of its window stops the fit instead.
// - g_bCvMechanismRequest: set by OnEnterSimulationMode for CV and LSV, a one-shot that the
//   next paint serves; the command repaints its own window at once, and a paint of the circuit
//   editor drops it.
// - g_bReapplyToolbars (end of a print preview) and g_bReplotRequest (leaving the editor):
//   one-shots of the next paint and the next idle pass.
// - g_nCurrentTechnique, g_nPlotWidth, g_nPlotHeight: follow the active window at each paint
//   and size change; nothing to end.
// The zoom, baseline, point-moving and manual-results modes (CLbDoc::m_bZoomMode,
// m_bBaselineMode, m_bPointModifyMode, m_bManualResultsMode) are the document's own: set by
// their commands, ended by their own end and by CLbDoc::ResetPlotModes, and gone with the
// document; the mouse capture of a drag goes with its view. The document's file selections
// and plot lists are listed at CLbDoc::m_selFiles.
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
