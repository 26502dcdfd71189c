// The ".pz" reader on arbitrary bytes: it must take a file only when it has at least 32 bytes,
// the header 112 and 122 and usable readings on every axis, leave the images alone otherwise,
// and give back the same 32 bytes when it took them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "series/probe/piezo_calibration_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qrx;
    PiezoCalibrationFile f(kPiezoAddressesGenerationC);
    const std::span<const uint8_t> in(data, size);
    const bool taken = f.Parse(in);
    if (!taken) {
        for (const PiezoCalibrationImage& im : f.images)
            if (!im.Erased()) std::abort();
        return 0;
    }
    if (size < PiezoCalibrationFile::kSize) std::abort();
    const std::vector<uint8_t> back = f.Bytes();
    if (back.size() != PiezoCalibrationFile::kSize) std::abort();
    for (size_t k = 0; k < back.size(); ++k)
        if (back[k] != data[k]) std::abort();
    for (int a = 0; a < 3; ++a) {
        const float r = f.RangeUm(a);
        if (!(r >= 50.0f && r <= 150.0f)) std::abort();
        if (!f.images[static_cast<size_t>(a)].Usable()) std::abort();
        if (PiezoLoopGain(f.images[static_cast<size_t>(a)].P1(), f.images[static_cast<size_t>(a)].P2()) == 0)
            std::abort();
    }
    return 0;
}
