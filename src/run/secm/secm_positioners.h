// The probe's position, kept for the whole program: the piezo and stepper positions per axis
// and whether the stepper positions were last found inside the travel. A run starts where the
// last one left the probe; the positioner layer (CRunEngine, secm_positioners.cpp) and the
// runs change them.
#pragma once

#include <cstdint>

namespace qrx {

// Piezo position per axis, 0 .. the range (um). The ranges are g_fPiezoRange (run_engine.h).
extern float g_fPiezoPositionX, g_fPiezoPositionY, g_fPiezoPositionZ;
// Zero references of the relative piezo read-outs X, Y, Z (um).
extern float g_fPiezoZero[3];
// Last stepper position read or reported per axis (um).
extern double g_dStepperPositionX, g_dStepperPositionY, g_dStepperPositionZ;
// The three stepper positions were last found within -1000 .. 50000 um; no probe run starts
// while it is 0. Set and cleared by CRunEngine::PreparePositioners only.
extern int32_t g_bStepperReady;

// The piezo position of axis 0..2 (X, Y, Z) and the stepper position of axis word 1..3.
float& PiezoPositionOf(int axis);
double& StepperPositionOf(int axisWord);

} // namespace qrx
