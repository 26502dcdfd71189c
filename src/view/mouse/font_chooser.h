// The font chooser on one text font of the settings: a font record, its colour and its size
// in whole points. Used by every dialog with a font "Change" button (Insert Text, Axis
// Options, Font Selection).
#pragma once

#include <string>

#include "document/app_settings.h"

namespace qrx {

// "Regular" (weight below 500), "Demibold" (500 to 699) or "Bold" (700 and above), with
// " Italic" for an italic font ("Italic" alone for a regular one).
std::string FontStyleName(const LogFontRecord& lf);

// Runs the system font chooser from `lf`, `color` and `points` (screen and printer fonts,
// scalable only, with the colour, underline and strike-out effects). OK: the record takes
// the chosen face, weight, italic, underline and strike-out and the height of a screen font
// of the chosen size; `color` the chosen colour; `points` the chosen size in tenths of a
// point divided by 10 (a fraction dropped: 10.5 points is 10). Cancel changes nothing.
// True on OK.
bool ChooseSettingsFont(LogFontRecord& lf, ColorRef& color, int& points);

} // namespace qrx
