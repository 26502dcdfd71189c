// Fonts of the drawing layer in Qt: a device font (LOGFONT-like description with sizes in
// device units) becomes a QFont whose family is the face name as given, so fontconfig
// picks the nearest installed face; and the metrics provider the DC measures text with.
#pragma once

#include <QFont>

#include "platform/gfx/gfx_backend.h"

namespace qrx::platform {

// Height rules: negative = character (em) height, positive = cell height (ascent +
// descent), 0 = the default size; a non-zero width stretches the font to that average
// character width; weight, italic, underline and strike-out as described.
QFont MakeQFont(const DeviceFont& font);

class QtFontMetrics : public FontMetricsProvider {
public:
    TextMetrics Metrics(const DeviceFont& font) override;
    int TextWidth(const DeviceFont& font, const std::string& text) override;
};

} // namespace qrx::platform
