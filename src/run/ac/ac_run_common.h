// What the impedance runs share: the two Bode panes, the mercury drops and preconditioning
// before the run, and the data laid out for the document at the end.
#pragma once

namespace qrx {

class CRunEngine;
namespace platform {
class DeviceContext;
}

// Draws the left (0 .. 2, plot kind `leftKind`) or right (-5 .. 45, plot kind `rightKind`)
// impedance pane over X from `xmin` to `xmax` and keeps the pane's ranges in block words
// 86 .. 89 or 90 .. 93.
void DrawImpedancePane(CRunEngine& e, platform::DeviceContext* dc, bool right, float xmin, float xmax, int leftKind,
                       int rightKind);

// Draws the left (log |Z| 0 .. 2) or right (-phase -5 .. 45) Bode pane over log f from `low`
// to `high` Hz and keeps the pane's ranges in block words 86 .. 89 or 90 .. 93.
void DrawBodePane(CRunEngine& e, platform::DeviceContext* dc, bool right, float low, float high);

// The run's mercury drops, then preconditioning when any of its times is set; false when the
// preconditioning ended the run.
bool DropsAndPreconditioning(CRunEngine& e, platform::DeviceContext* dc);

// Z'' behind Z': X[n + j] = X[j], Y[n + j] = Y[half + j] for the n points measured.
void LayOutImaginaryBehindReal(CRunEngine& e);

} // namespace qrx
