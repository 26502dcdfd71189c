// Hydrodynamic modulation voltammetry: the instrument turns the rotating disk electrode at a
// rate modulated by the rotation table and steps the potential from Init E to Final E; per
// step it integrates the current over the fast and the slow half of every modulation period.
// Half the difference of the two currents is what depends on the rotation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/dc/hmv_table.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr uint16_t kCodeRotationTable = 50, kCodeRunHmv = 51;
constexpr double kPi = 3.14159265358979323846;

} // namespace

std::array<uint16_t, kRotationTableWords> RotationTable(float baseRpm, float amplitudeRpm, float k)
{
    std::array<uint16_t, kRotationTableWords> table{};
    const double root = std::sqrt(std::max(static_cast<double>(baseRpm), 0.0));
    const double swing = std::sqrt(std::max(static_cast<double>(amplitudeRpm), 0.0));
    for (int i = 1; i <= kRotationTableWords; ++i) {
        const double r = root + swing * std::sin(2.0 * kPi * i / kRotationTableWords);
        const double word = r * r * 32767.0 / 10000.0 / static_cast<double>(k) + 32768.0 + 0.001;
        table[static_cast<size_t>(i - 1)] = platform::TruncHeld<uint16_t>(std::clamp(word, 0.0, 65535.0));
    }
    return table;
}

void CRunEngine::RunHmv(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const float span = m_fIncrE != 0.0f ? std::fabs((m_fFinalE - m_fInitE) / m_fIncrE) + 0.001f : 0.0f;
    const int32_t points = std::isfinite(span) && span < 2.0e9f ? platform::TruncHeld<int32_t>(span) : 0;
    float* X = XBuffer();
    float* Y = YBuffer();
    if (points < 1) return; // no step between Init E and Final E: nothing to measure
    // Every point has its place in the buffers, or the run does not start.
    if (!X || !Y || points > m_nMaxPoints) {
        ShowRunError(kRunErrorNoMemory);
        return;
    }
    b.I(292) = points;
    m_fSampleInterval = m_fFinalE < m_fInitE ? -m_fIncrE : m_fIncrE;

    // The rotation table: the code with no words, the 200 words, one answer byte.
    SendCommand(kCodeRotationTable);
    if (b.I(171) == 0) return;
    for (uint16_t w : RotationTable(m_fRdeRate, m_fAmplitude, b.F(78))) SendWord(w);
    ExpectDataAfter(0.0f);
    ReadByte(dc);
    if (b.I(172)) return;

    const float step = m_fFrequency > 0.0f ? 1.0f / m_fFrequency / static_cast<float>(kRotationTableWords) : 0.0f;
    SetTimerWords(step);
    b.I(293) = platform::TruncInt(m_fSegments + 0.001f);
    b.I(288) = std::max(platform::TruncInt((step - 0.00001f) / b.F(73)), 0);
    b.I(289) = 0;
    // A sum covers the 100 table steps of a half period in every cycle.
    const float n = m_fSegments * static_cast<float>(b.I(288)) * 100.0f;
    b.F(465) = n;
    EBiasToCode(b.F(459) + m_fSampleInterval);
    EncodeBiasIncrement(m_fSampleInterval);

    if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
        m_plot.m_bPenUp = true;
        m_plot.PrepareCurveStyle(dc);
    }
    CellOn();
    if (Precondition(dc) || QuietTime(dc) || b.I(171) == 0) return;
    // The pre-run stages held the cell at the initial potential through the same bias words:
    // the start command carries the first point's potential again.
    EBiasToCode(b.F(459) + m_fSampleInterval);

    SendCommand(kCodeRunHmv);
    if (b.I(171) == 0) return;
    WaitForFirstData(dc);
    const float pointSeconds = m_fSegments * (m_fFrequency > 0.0f ? 1.0f / m_fFrequency : 1.0f);
    ExpectDataEvery(pointSeconds);
    StartAcquisitionClock();
    m_nPointCount = 0;

    const float fullScale = b.F(106);
    const float ampsPerVolt = b.F(473);
    const float divisor = n > 0.0f ? n : 1.0f;
    auto current = [&](float sum) { return -((sum / divisor - 32768.0f) * fullScale / 32768.0f) * ampsPerVolt; };
    for (int i = 0; i < points; ++i) {
        const float x = static_cast<float>(i + 1) * m_fSampleInterval + m_fInitE;
        const float a = ReadUInt40(dc);
        if (b.I(172)) break;
        const float c = ReadUInt40(dc);
        if (b.I(172)) break;
        const int overflow = ReadByte(dc);
        if (b.I(172)) break;
        float y = (current(a) - current(c)) / 2.0f;
        if (!m_bCathodicPositive) y = -y;
        if (overflow != 0) {
            if (!b.I(173)) platform::Beep();
            b.I(173) = 1;
            DrawRunText(dc, kTextX, b.I(181), "Overflow!");
        }
        const std::string status =
            platform::Format("E = %+.3fV  i = %+.3eA     ", static_cast<double>(x), static_cast<double>(y));
        if (FinishPoint(dc, i, x, y, status)) break;
    }
    PutOutRunOutput(dc, true);
    ClampLastXToFinal();
}

} // namespace qrx
