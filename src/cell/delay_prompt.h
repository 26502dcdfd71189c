// The Delay Prompt of the macro's "delay": counts whole seconds down from the total on timer 2
// (200 ms), can be paused (the paused time does not count) and ends with IDOK when the count
// runs out, or at once with "End Delay" (IDCANCEL).
#pragma once

#include "cell/countdown_prompts.h"

namespace qrx {

inline constexpr int kDelayPromptTemplate = 146;

class CDelayPrm : public CSecondsPrompt { // "Delay Prompt"
public:
    CDelayPrm();
};

platform::DialogTemplate DelayPromptTemplate();

} // namespace qrx
