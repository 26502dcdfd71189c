// The button images of the toolbars: a strip of 16 x 15 pixel cells, one per button of the
// built-in layout in layout order, each showing the first letters of the button's name in a
// small pixel font. Written as a BMP file that the toolbars load.
#pragma once

#include <string>

#include "platform/ui/frame.h"

namespace qrx {

// The label letters of a button: up to three letters of each of the first two words of its
// tooltip ("Pause/Resume" gives "PAU" and "RES").
std::pair<std::string, std::string> ButtonImageLabel(const std::string& tooltip);

// Writes the strip of the layout's buttons to `path`; false when it could not be written.
bool WriteToolbarImageStrip(const platform::Toolbar& layout, const std::string& path);

} // namespace qrx
