// The conversion of the instrument's 72-byte ADC calibration block on arbitrary bytes: every
// value it gives lies inside its acceptance band, whatever the memory holds (erased, partly
// written or garbage). The first byte picks the ADC 1 full scale (10 or 2.5 V).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/test_sm_d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const float fullScale = (data[0] & 1) ? 2.5f : 10.0f;
    std::array<uint8_t, qrx::kAdcBlockBytes> block;
    block.fill(0xFF);
    std::memcpy(block.data(), data + 1, std::min(size - 1, block.size()));
    const qrx::AdcCalibration c = qrx::ConvertAdcBlock(block, fullScale);
    auto inside = [](float x, float lo, float hi) { return std::isfinite(x) && x >= lo && x <= hi; };
    for (size_t k = 0; k < 4; ++k) {
        if (!inside(c.offset[k], -0.12f, 0.12f)) std::abort();
        if (!inside(c.scale[k], 0.95f, 1.05f)) std::abort();
        if (!inside(c.eRangeDacScale[k], 0.5f, 1.5f)) std::abort();
    }
    if (!inside(c.ccCapFactor, 0.85f, 1.15f)) std::abort();
    return 0;
}
