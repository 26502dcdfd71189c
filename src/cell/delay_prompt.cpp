// The Delay Prompt (see delay_prompt.h).
#include "cell/delay_prompt.h"

namespace qrx {

using namespace prompt_ids;
using platform::ControlKind;
using platform::MakeControl;

// Builds the delay countdown dialog from the control ids shared by the countdown prompts, so that
// CSecondsPrompt does the timing, pausing and closing while the code here supplies just the
// layout.
platform::DialogTemplate DelayPromptTemplate()
{
    platform::DialogTemplate t;
    t.id = kDelayPromptTemplate;
    t.caption = "Delay Prompt";
    t.width = 186;
    t.height = 62;
    auto& c = t.controls;
    const unsigned display = platform::kStyleReadOnly;
    c.push_back(MakeControl(-1, ControlKind::Static, "Delay Time (sec) ...............", {8, 10, 100, 10}));
    c.push_back(MakeControl(kTotal, ControlKind::Edit, "", {112, 8, 64, 12}, display));
    c.push_back(MakeControl(-1, ControlKind::Static, "Remaining Time(sec) ........", {8, 26, 100, 10}));
    c.push_back(MakeControl(kRemaining, ControlKind::Edit, "", {112, 24, 64, 12}, display));
    c.push_back(MakeControl(kPauseResume, ControlKind::PushButton, "&Pause/Resume", {24, 42, 64, 14},
                            platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "&End Delay", {98, 42, 64, 14},
                            platform::kStyleTabStop));
    // Both counts are disabled on top of read-only, so they cannot take the focus; the labels
    // carry id -1 and do not match.
    for (auto& ctl : c)
        if (ctl.id == kTotal || ctl.id == kRemaining) ctl.enabled = false;
    return t;
}

// The true has the exchange check both counts against 0..32767, so a caller must keep the delay
// within that range.
CDelayPrm::CDelayPrm() : CSecondsPrompt(DelayPromptTemplate(), true) {}

} // namespace qrx
