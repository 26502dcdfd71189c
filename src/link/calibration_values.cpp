#include "link/calibration_values.h"

namespace qrx {

float g_fDacScale = 1.0f;
float g_fAdcOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
float g_fAdcScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float g_fCcCapFactor = 1.0f;
float g_fERangeDacScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};

float DacConversionFactor() { return g_fDacScale * 1.02564f; }

void ResetCalibrationValues()
{
    g_fDacScale = 1.0f;
    g_fCcCapFactor = 1.0f;
    for (int k = 0; k < 4; ++k) {
        g_fAdcOffset[k] = 0.0f;
        g_fAdcScale[k] = 1.0f;
        g_fERangeDacScale[k] = 1.0f;
    }
}

} // namespace qrx
