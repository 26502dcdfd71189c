#include "link/timer_words.h"
#include "platform/text/checked_number.h"

namespace qrx {

double LongestTimerInterval() { return 12.0 * 65536.0 * double(kTimerMaxDivider) / 1e8; }

TimerWords TimerWordsForTicks(float a)
{
    TimerWords w;
    if (!(a >= 0.0f)) a = 0.0f; // not a number, or below zero
    auto longest = [&w] {
        w.prescale = 3;
        w.dividerSet = true;
        w.divider = kTimerMaxDivider;
        w.reload = 0; // the whole 65536 counts
        w.capped = true;
        return w;
    };
    // Far beyond the reach (infinity too): the counts below would not fit 64 bits.
    if (a >= 12.0f * 65536.0f * 4294967296.0f) return longest();
    if (a < 65536.0f) {
        w.reload = 65536 - platform::TruncHeld<int64_t>(a);
        return w;
    }
    if (a < 786432.0f) {
        w.prescale = 1;
        w.reload = 65536 - platform::TruncHeld<int64_t>(a / 12.0f);
        return w;
    }
    w.dividerSet = true;
    w.prescale = 2;
    w.divider = platform::TruncHeld<int64_t>(a / 65536.0f) + 1;
    if (w.divider >= 65536) {
        w.prescale = 3;
        a = a / 12.0f;
        w.divider = platform::TruncHeld<int64_t>(a / 65536.0f) + 1;
        if (w.divider > kTimerMaxDivider) return longest();
    }
    w.reload = 65536 - platform::TruncHeld<int64_t>(a) / w.divider;
    return w;
}

} // namespace qrx
