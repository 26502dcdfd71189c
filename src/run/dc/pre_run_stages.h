// The stages before a DC run starts its data: the mercury drops, preconditioning and the
// deposition when either is set (the cell switched on for them and off again), then the cell
// on, the quiet time and the rotator as the run wants it.
#pragma once

namespace qrx {

class CRunEngine;
namespace platform {
class DeviceContext;
}

// True when the run goes on; false when a stage ended it (a stop, or the link is gone).
bool RunPreRunStages(CRunEngine& e, platform::DeviceContext* dc);

} // namespace qrx
