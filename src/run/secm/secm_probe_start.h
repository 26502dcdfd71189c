// The opening that the impedance probe runs share (the impedance scan curve and impedance
// imaging), as a function of the engine: everything before their first stored point.
#pragma once

namespace qrx {

class CRunEngine;
namespace platform {
class DeviceContext;
}

// The mercury drops and preconditioning, the cell switched on (imaging first sets the seed
// sensitivity for the frequency) and the quiet time, the sensitivity for the frequency and the
// frequency band, then the first, unstored point at the chosen sensitivity. False when any of
// them ended the run (stopped, link lost, no band).
bool StartImpedanceProbeRun(CRunEngine& e, platform::DeviceContext* dc, bool imaging);

} // namespace qrx
