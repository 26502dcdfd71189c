// Calibration values read from the instrument's calibration memory that the potential,
// current and range conversions of every component use. They are program-wide: a calibration
// read by one short-lived hardware test object stays in force for the rest of the process.
#pragma once

namespace qrx {

// DAC reference correction factor; 1.0 until the calibration memory has been read. The
// potential and rate conversions divide by it times 1.02564.
extern float g_fDacScale;

// The DAC scale in use for a conversion: g_fDacScale * 1.02564, held in single precision.
float DacConversionFactor();

// ADC zero offsets in volts, in the order ADC 1 at 10 V, ADC 1 at 2.5 V, ADC 2 at 10 V, ADC 2
// at 2.5 V. g_fAdcOffset[0] exactly 0.0 means that no ADC calibration is loaded (a run reads
// the calibration memory then).
extern float g_fAdcOffset[4];
// ADC gain factors in the same order (1.0 each until a calibration is loaded).
extern float g_fAdcScale[4];
// The chronocoulometry capacitor factor (1.0 until a calibration is loaded).
extern float g_fCcCapFactor;
// Scale factors of the fine potential ranges 2, 3, 4 and 5 (nominal full scales 0.65535, 0.1,
// 0.05 and 0.01 V); storage of their own, 1.0 each until a calibration is loaded.
extern float g_fERangeDacScale[4];

// Puts every value above back to its start (the state of a process that has read nothing).
void ResetCalibrationValues();

} // namespace qrx
