// Approach curves of the probe techniques (approach curve 24, scan curve 25) in the Sim menu:
// the theoretical curve that Sim > CV Simulate computes for them, and the fit of that theory
// to the present data that Sim > CV Fitting does for them. Both show the "Probe Approach
// Curve Simulation and Fitting" dialog on the document's tip and substrate settings first;
// Cancel there changes nothing. The result becomes the present data, "Sim Unsaved".
#pragma once

namespace qrx {

class CLbDoc;

// Points of a computed approach curve: L = 0 to 9.99 tip radii (insulator) or 0.01 to 10
// (conductor) in steps of 0.01.
inline constexpr int kApproachCurvePoints = 1000;

// Sim > CV Simulate for techniques 24 and 25: the dialog, then the curve of the chosen
// substrate for the tip's RG ratio, dimensionless or in um and amperes (times the tip radius
// and the current far from the substrate), stored as computed data. False when nothing was
// stored: the dialog was cancelled, the document has no data arrays, or a conductor was
// asked for with an RG ratio outside the table (with a message).
bool SimulateApproachCurve(CLbDoc& doc);

// Sim > CV Fitting for techniques 24 and 25. Refused with error 37 for fewer than ten points,
// 38 for data that are a fit already and 39 for a scan curve not taken in the Z direction;
// after the dialog, refused with a message when the RG ratio is outside the conductor table,
// when the reference current is 0 (nothing to scale by), or when the data arrays cannot hold
// the theory beside the data. A refusal leaves the data as they were. On success points
// 0..n-1 hold the data normalised and scaled to the theory, points n..2n-1 the theory, and the
// data are marked as a fit.
void FitApproachCurveData(CLbDoc& doc);

} // namespace qrx
