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

// The program's settings name the faces "Arial", "Arial Narrow", "Times New Roman" and
// "Courier New". Where those are not installed, Qt draws with the installed
// metric-compatible faces (Liberation Sans, Sans Narrow, Serif, Mono) in their place; the
// face names in the settings stay as set. Safe to call more than once.
void InstallFontSubstitutes();

class QtFontMetrics : public FontMetricsProvider {
public:
    TextMetrics Metrics(const DeviceFont& font) override;
    int TextWidth(const DeviceFont& font, const std::string& text) override;
};

} // namespace qrx::platform
