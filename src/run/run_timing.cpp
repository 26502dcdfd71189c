// The engine's timing, sampling and waveform helpers: times, frequencies and amplitudes turned
// into the words the start commands carry. None of them talks to the instrument.
#include <cmath>
#include <cstdint>

#include "link/timer_words.h"
#include "platform/text/checked_number.h"
#include "run/run_engine.h"

namespace qrx {

// The 0.001f is there so that a product just under a whole tick, such as 99.9999, isn't cut to the
// tick below.
void CRunEngine::SetTimerWords(float t)
{
    // The interval timer counts 100 MHz ticks from its reload word up to 65536.
    const TimerWords w = TimerWordsForTicks(t * 1e8f + 0.001f);
    m_block.I(258) = static_cast<int32_t>(w.reload);
    m_block.I(263) = w.prescale;
    // Without a divider in the result the word keeps what an earlier call left in it.
    if (w.dividerSet) m_block.I(264) = static_cast<int32_t>(w.divider);
}

// Finds the largest power of two that fits into t / F(73), storing the power in I(288) and its
// exponent in I(289). A ratio of 1000 gives 512 and 9; a ratio under 1 keeps 1 and 0, and the loop
// stops at 32768.
void CRunEngine::ChooseSampleCount(float t)
{
    const float r = t / m_block.F(73) + 0.0001f;
    m_block.I(288) = 1;
    m_block.I(289) = 0;
    for (int k = 0; k <= 15; ++k) {
        const float power = std::ldexp(1.0f, k);
        if (!(power <= r)) break;
        m_block.I(288) = platform::TruncHeld<int32_t>(power + 0.001f);
        m_block.I(289) = k;
    }
}

// Tries each divider and keeps the one whose block of I(292) points spans closest to a whole
// number of periods of f. I(83) stays 0 if the range holds no candidate.
void CRunEngine::ChooseClockDivider(float f, int firstDivider)
{
    m_block.I(83) = 0;
    float best = 100.0f;
    const float top = 2.0f * 5e7f / f;
    // The test on top sends NaN and large values to 255 before the conversion. The bound itself is
    // excluded, so 254 is the highest divider tried.
    const int dmax = (top >= 255.0f || !(top == top)) ? 255 : platform::TruncHeld<int>(top);
    const float points = static_cast<float>(m_block.I(292));
    for (int d = firstDivider; d < dmax; ++d) {
        const float period = 1.0f / (5e7f / static_cast<float>(d));
        const float c = points * period * f;
        const float whole = std::trunc(c);
        const float a = c / whole;
        const float b = c / (whole + 1.0f);
        // Compares c with the whole numbers on either side: 20.3 gives 1.015 against 20 and 0.967
        // against 21, so 1.015 is kept.
        const float h = std::fabs(b - 1.0f) <= std::fabs(a - 1.0f) ? b : a;
        if (std::fabs(h - 1.0f) < std::fabs(best - 1.0f)) {
            best = h;
            m_block.I(83) = d;
        }
    }
}

// Fills the sine words and returns the frequency really generated, which can differ slightly from
// m_fFrequency because the step count is whole.
float CRunEngine::SetSineGenerator()
{
    const float amplitude = m_fAmplitude;
    const float f = m_fFrequency;
    float a = amplitude;
    if (amplitude < 0.1f && f < 10000.0f) {
        a = 10.0f * amplitude;
        m_block.I(244) = 0;
    } else {
        m_block.I(244) = 1;
    }
    const float peak = a * 1.414f;
    // 1.414 takes rms to peak: an amplitude of 0.05 at low frequency becomes 0.5, then 0.707, then
    // 2895.
    m_block.I(243) = platform::TruncHeld<int32_t>(peak * 4095.0f);
    m_block.I(240) = 0;
    m_block.I(245) = 0;
    float clock;
    if (f > 100.0f) {
        m_block.I(239) = 1;
        clock = 5e7f;
    } else if (f > 10.0f) {
        m_block.I(239) = 10;
        clock = 5e6f;
    } else if (f > 1.0f) {
        m_block.I(239) = 100;
        clock = 5e5f;
    } else {
        m_block.I(239) = 250;
        m_block.I(240) = 1;
        if (f > 0.1f) {
            m_block.I(245) = 252;
            clock = 5e4f;
        } else if (f > 0.01f) {
            m_block.I(245) = 216;
            clock = 5e3f;
        } else {
            m_block.I(245) = 56;
            clock = 1e3f;
        }
    }
    const float resolution = clock / 268435456.0f;
    const int32_t p = platform::TruncHeld<int32_t>(f / resolution + 0.001f);
    // The count is split into two 14-bit halves. At 10000 Hz p is 53687, stored as 4535 and 3, and
    // about 9999.98 Hz is returned.
    m_block.I(241) = p % 16384;
    m_block.I(242) = p / 16384;
    return resolution * static_cast<float>(p);
}

// Rounds up to one significant digit: 234 becomes 300 and 0.0234 becomes 0.03. Zero and negative
// values come back unchanged.
float CRunEngine::RoundUpToDigit(float x)
{
    int decades = 0;
    while (x > 10.0001f) {
        x = x / 10.0f;
        ++decades;
    }
    while (x < 0.999999f && x > 0.0f) {
        x = x * 10.0f;
        --decades;
    }
    for (int d = 1; d <= 9; ++d)
        if (static_cast<float>(d) < x && x < static_cast<float>(d + 1)) x = static_cast<float>(d + 1);
    for (; decades > 0; --decades) x = x * 10.0f;
    for (; decades < 0; ++decades) x = x / 10.0f;
    return x;
}

} // namespace qrx
