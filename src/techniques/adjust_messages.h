// The messages of the parameter checks: the 25 correction warnings, the beep-and-warning
// reporter and the two kinds of information box.
#pragma once

#include <string>

namespace qrx {

inline constexpr int kAdjustMessageCount = 25;

// The text of warning `index` (1..25); an empty text for any other index.
const char* AdjustMessageText(int index);

// Beeps, then shows warning `index` in a modal box with caption "Warning", a warning icon and
// an OK button. An index outside 1..25 shows an empty text.
void ShowAdjustWarning(int index);

// A purely informative box: caption "Inform", OK button, no icon, no beep.
void ShowInformBox(const std::string& text);

// The application's standard message box (caption: the application's title), OK button,
// no icon, no beep.
void ShowApplicationInfoBox(const std::string& text);

} // namespace qrx
