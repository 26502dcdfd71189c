// The messages of the parameter checks: each record's table of correction warnings, the
// beep-and-warning reporter and the two kinds of information box.
#pragma once

#include <span>
#include <string>

namespace qrx {

// A record's numbered correction warnings: `texts[0]` is warning `first`, and so on.
struct AdjustMessageTable {
    int first = 1;
    std::span<const char* const> texts;

    // The text of warning `index`; an empty text for an index without one.
    const char* Text(int index) const;
};

inline constexpr int kAdjustMessageCount = 25;

// The 25 warnings of the record in use (1..25).
const AdjustMessageTable& ParamSmDAdjustMessages();

// The 20 warnings of the record in use's predecessor (CParamSmC), 1..20; 5, 18 and 19 are
// empty.
const AdjustMessageTable& ParamSmCAdjustMessages();

// The text of warning `index` of the record in use (1..25); an empty text for any other index.
const char* AdjustMessageText(int index);

enum class WarningBeep { Yes, No };

// Beeps (unless told not to), then shows warning `index` of `table` in a modal box with
// caption "Warning", a warning icon and an OK button. An index without a text shows an empty
// box.
void ShowAdjustWarning(const AdjustMessageTable& table, int index, WarningBeep beep = WarningBeep::Yes);
// The same with the warnings of the record in use.
void ShowAdjustWarning(int index);
// A warning of a check's own, outside any table: the "Warning" box without the beep.
void ShowWarningWithoutBeep(const std::string& text);

// A purely informative box: caption "Inform", OK button, no icon, no beep.
void ShowInformBox(const std::string& text);

// The application's standard message box (caption: the application's title), OK button,
// no icon, no beep.
void ShowApplicationInfoBox(const std::string& text);

} // namespace qrx
