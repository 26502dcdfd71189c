// The prompt between two runs of a repetition: it counts the remaining time down and goes on
// by itself at 0; "&Next Run" goes on at once, "&End Run" ends the repetition. The cell
// control's own prompt installs itself here at start-up; without it (a program or test that
// leaves the cell library out) a plain prompt with the same buttons and count is shown.
#pragma once

#include <functional>
#include <string>

namespace qrx {

struct RepetitivePromptValues {
    std::string baseFileName; // shown; empty when the runs are not saved
    int nextRun = 1;
    int intervalSeconds = 0;
    int remainingSeconds = 0;
    int totalRuns = 1;
};

// True to go on (OK), false when the user ended the repetition (Cancel).
using RepetitivePromptFn = std::function<bool(const RepetitivePromptValues&)>;
void SetRepetitivePrompt(RepetitivePromptFn prompt);
bool ShowRepetitivePrompt(const RepetitivePromptValues& values);

} // namespace qrx
