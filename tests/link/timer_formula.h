// The interval timer's words written out from their formula, for the tests to compare the
// program's words with: a = t x 1e8 ticks in single precision (the run engine adds 0.001),
// counts truncated toward zero;
//   a < 65536:           prescale 0, reload 65536 - trunc(a), divider as it was;
//   a < 12 x 65536:      prescale 1, reload 65536 - trunc(a / 12), divider as it was;
//   else                 divider d = trunc(a / 65536) + 1, reload 65536 - trunc(a) div d:
//                        prescale 2 when d < 65536, else prescale 3 with a / 12 in place of a.
#pragma once

#include <cstdint>

namespace qrx::test {

struct TimerFormula {
    int prescale;
    int64_t divider; // -1: left as it was
    int64_t reload;
    // The interval these words count, in seconds.
    double Seconds() const
    {
        const double ticks = 65536.0 - double(reload);
        const double scale = (prescale == 1 || prescale == 3) ? 12.0 : 1.0;
        return ticks * scale * double(prescale >= 2 ? divider : 1) * 1e-8;
    }
};

inline TimerFormula TimerFormulaOf(float seconds, float bias)
{
    const float a = seconds * 1e8f + bias;
    if (a < 65536.0f) return {0, -1, 65536 - int64_t(a)};
    if (a < 786432.0f) return {1, -1, 65536 - int64_t(a / 12.0f)};
    const auto ticks = int64_t(a);
    int64_t d = ticks / 65536 + 1;
    if (d < 65536) return {2, d, 65536 - ticks / d};
    const auto twelfth = int64_t(a / 12.0f);
    d = twelfth / 65536 + 1;
    return {3, d, 65536 - twelfth / d};
}

} // namespace qrx::test
