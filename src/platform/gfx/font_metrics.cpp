#include <algorithm>
#include <cstdlib>

#include "platform/gfx/gfx_backend.h"

namespace qrx::platform {

namespace {
int CellHeight(const DeviceFont& font) { return font.height == 0 ? 16 : std::max(1, std::abs(font.height)); }
int AverageWidth(const DeviceFont& font) { return font.width > 0 ? font.width : std::max(1, CellHeight(font) / 2); }
} // namespace

TextMetrics SimpleFontMetrics::Metrics(const DeviceFont& font)
{
    TextMetrics tm;
    const int h = CellHeight(font);
    tm.tmHeight = h;
    tm.tmAscent = (h * 4 + 2) / 5;
    tm.tmDescent = h - tm.tmAscent;
    tm.tmInternalLeading = 0;
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = AverageWidth(font);
    tm.tmMaxCharWidth = 2 * tm.tmAveCharWidth;
    tm.tmWeight = font.desc.weight == 0 ? FW_NORMAL : font.desc.weight;
    return tm;
}

int SimpleFontMetrics::TextWidth(const DeviceFont& font, const std::string& text)
{
    return static_cast<int>(Utf8Length(text)) * AverageWidth(font);
}

} // namespace qrx::platform
