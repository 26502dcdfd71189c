// The word arithmetic the probe runs share: a 32-bit count as the instrument's two 16-bit words,
// a 16.16 step per point with its sign, the stored words of a pulse timer group, and the warning box
// of the positioner checks.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/param_block.h"

namespace qrx::probe {

inline int32_t Low16(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFF); }
inline int32_t High16(int64_t v) { return static_cast<int32_t>((static_cast<uint64_t>(v) >> 16) & 0xFFFF); }

// A 16.16 step per point as the instrument takes it: negative steps as 2^32 minus the size.
inline int64_t SignedStepWord(double magnitude, bool negative)
{
    auto step = platform::TruncHeld<int64_t>(std::trunc(std::fabs(magnitude)));
    if (negative && step != 0) step = 4294967296LL - step;
    return step;
}

inline void WarningBox(const char* text)
{
    platform::MessageBox(text, "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// The stored timer words of a pulse timer group 0..2 (332+i, 344+i, 356+i).
inline void KeepTimerGroup(ParamBlock& b, int group)
{
    b.I(332 + group) = b.I(258);
    b.I(344 + group) = b.I(263);
    b.I(356 + group) = b.I(264);
}

} // namespace qrx::probe
