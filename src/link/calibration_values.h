// Calibration values read from the instrument's calibration memory that the potential and
// rate conversions of every component use.
#pragma once

namespace qrx {

// DAC reference correction factor; 1.0 until the calibration memory has been read. The
// potential and rate conversions divide by it times 1.02564.
extern float g_fDacScale;

// The DAC scale in use for a conversion: g_fDacScale * 1.02564, held in single precision.
float DacConversionFactor();

} // namespace qrx
