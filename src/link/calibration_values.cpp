#include "link/calibration_values.h"

namespace qrx {

float g_fDacScale = 1.0f;

float DacConversionFactor() { return g_fDacScale * 1.02564f; }

} // namespace qrx
