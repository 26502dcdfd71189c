// The interval timer's words for a count of its 10 ns ticks: a prescale code, a divider (how
// many times the timer runs per interval) and the reload word it counts up from to 65536.
// The instrument commands and the run engine both use it.
#pragma once

#include <cstdint>

namespace qrx {

struct TimerWords {
    int32_t prescale = 0;    // 0: ticks; 1: ticks / 12; 2: repeated; 3: repeated, ticks / 12
    bool dividerSet = false; // prescale 0 and 1 leave the divider as it was
    int64_t divider = 1;
    int64_t reload = 65536; // sent as its low 16 bits
    bool capped = false;    // the count was beyond the longest interval the timer holds
};

// The largest divider: it goes out as two 16-bit words and the run's parameter block holds
// it as a signed 32-bit word.
constexpr int64_t kTimerMaxDivider = 0x7FFFFFFF;

// Words for `ticks` (a single-precision count, truncated toward zero). The counts are taken
// in 64 bits, so every interval up to the timer's reach (LongestTimerInterval) gets its
// exact words; a count that is not a number or below zero is 0, and a longer one gets the
// words of the longest interval, with `capped` set.
TimerWords TimerWordsForTicks(float ticks);

// The longest interval, in seconds, that the timer holds: prescale 3, the largest divider
// and the whole 65536 counts each time (about 195 days).
double LongestTimerInterval();

} // namespace qrx
