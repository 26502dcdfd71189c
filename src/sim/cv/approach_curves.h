// Sim > CV Simulate for the probe approach-curve techniques: the theoretical approach curve
// of the tip over an insulating or a conducting substrate, stored as the present data.
#pragma once

namespace qrx {

class CLbDoc;

// Computes the approach curve from the document's approach settings (after the approach
// dialog) and stores it as "Sim Unsaved". Returns true when a curve was stored.
bool SimulateApproachCurve(CLbDoc& doc);

} // namespace qrx
