// The bottom (step 0) and top (step 1279) colours of the six scan-image colour maps, worked
// out by hand from the palette formulas: terrain 1279 is c = 399, giving
// (255 - 109*64/110, 237 - 109*88/110, 150 - 109*150/110); red, green and blue 1279 are
// c = 399, 399 - 145 = 254.
#pragma once

#include "platform/gfx/gdi_types.h"

namespace qrx::test {

struct MapEnds {
    int map;
    const char* name;
    platform::COLORREF bottom, top;
};

inline constexpr MapEnds kMapEnds[] = {
    {0, "spectrum", platform::RGB(255, 0, 0), platform::RGB(255, 0, 255)},
    {1, "terrain", platform::RGB(0, 135, 0), platform::RGB(192, 150, 2)},
    {2, "grey", platform::RGB(55, 55, 55), platform::RGB(255, 255, 255)},
    {3, "red", platform::RGB(110, 0, 0), platform::RGB(255, 254, 254)},
    {4, "green", platform::RGB(0, 110, 0), platform::RGB(254, 255, 254)},
    {5, "blue", platform::RGB(0, 0, 110), platform::RGB(254, 254, 255)},
};

} // namespace qrx::test
