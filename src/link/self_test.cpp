// The analog self test of the hardware test object: the sequence behind Setup > Hardware Test
// and the Hardware Test dialog's "Se&lf Test", its repetition and the second channel's
// sensitivity and gain test. The steps of each measurement series are tables below.
#include <cmath>

#include "link/calibration_values.h"
#include "link/instr_command_code.h"
#include "link/repetitive_prompt.h"
#include "link/test_sm_d.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

// A sensitivity step of channel 1: E1 goes from `first` to `second`, the converter's output
// step divided by `divisor` is the ratio of sensitivity word `word` (nominally 1).
struct SensitivityStep {
    int word;
    int rangeBefore; // potential range set first; -1: none
    bool setGainBefore;
    std::array<int, 3> gainBefore;
    float first, second;
    int waitMs;
    float divisor;
    const char* text;
    const char* caption;
};

constexpr SensitivityStep kSensitivitySteps[] = {
    {6, 3, false, {0, 0, 0}, -0.0081f, -0.0001f, 200, 8.0f, "8V: A1=%.4f  A2=%.4f  s=%.3f   ", "Sens Rf=1M"},
    {5, 2, false, {0, 0, 0}, 0.0001f, 0.0801f, 100, 8.0f, "8V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=100K"},
    {4, 1, false, {0, 0, 0}, 0.0001f, 0.8001f, 100, 8.0f, "8V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=10K"},
    {3, -1, false, {0, 0, 0}, 0.0f, 2.0f, 100, 2.0f, "2V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=1K"},
    {2, -1, false, {0, 0, 0}, 0.0f, 3.0f, 100, 0.3f, "0.3V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=100"},
    {1, -1, true, {0, 1, 1}, 0.0f, 3.0f, 100, 3.0f, "3V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=10"},
};

// The pairs measured again at the most sensitive word while a reading lies outside the
// converter's linear span.
constexpr float kLinearSpanVolts = 9.45f;
constexpr float kWord6Retries[2][2] = {{-0.004f, 0.004f}, {0.0001f, 0.0081f}};

// A gain step at sensitivity 3: only `stages` on, E1 from 0.001 V to `second`.
struct GainStep {
    std::array<int, 3> stages;
    float second;
    float divisor;
    const char* text;
    const char* caption;
};

constexpr float kGainFirstVolts = 0.001f;
constexpr GainStep kGainSteps[] = {
    {{1, 0, 0}, 0.501f, 5.0f, "5V: A1=%.4f  A2=%.4f  g=%.4f  ", "Gain 0"},
    {{0, 1, 0}, 0.201f, 2.0f, "2V: A1=%.4f  A2=%.4f  g=%.4f  ", "Gain 1"},
    {{0, 0, 1}, 0.501f, 5.0f, "5V: A1=%.4f  A2=%.4f  g=%.4f  ", "Gain 2"},
};

// A step of the second channel's test: ratios outside [low, high] fail (the bounds pass).
struct Channel2Step {
    int word;
    bool setGainBefore;
    std::array<int, 3> gainBefore;
    float first, second;
    int waitMs;
    float divisor;
    float low, high;
    const char* text;
    const char* caption;
};

constexpr Channel2Step kChannel2Steps[] = {
    {5, false, {0, 0, 0}, -0.0041f, -0.0001f, 200, 4.0f, 0.75f, 1.24f, "4V: A1=%.4f  A2=%.4f  s=%.3f   ", "Sens Rf=1M"},
    {4, false, {0, 0, 0}, 0.0001f, 0.0401f, 100, 4.0f, 0.95f, 1.05f, "4V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=100K"},
    {3, false, {0, 0, 0}, 0.0001f, 0.4001f, 100, 4.0f, 0.975f, 1.025f, "4V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=10K"},
    {2, false, {0, 0, 0}, 0.0f, 2.0f, 100, 2.0f, 0.99f, 1.01f, "2V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=1K"},
    {1, false, {0, 0, 0}, 0.0f, 2.0f, 100, 0.2f, 0.95f, 1.05f, "0.2V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=100"},
    {0, true, {0, 0, 1}, 0.0f, 2.0f, 100, 0.2f, 0.65f, 1.35f, "0.2V: A1=%.4f  A2=%.4f  s=%.3f  ", "Sens Rf=10"},
    {2, true, {1, 0, 0}, 0.001f, 0.501f, 100, 5.0f, 0.99f, 1.01f, "5V: A1=%.4f  A2=%.4f  g=%.4f  ", "Gain 0"},
    {2, true, {0, 1, 0}, 0.001f, 0.501f, 100, 5.0f, 0.99f, 1.01f, "5V: A1=%.4f  A2=%.4f  g=%.4f  ", "Gain 1"},
    {2, true, {0, 0, 1}, 0.001f, 0.501f, 100, 5.0f, 0.99f, 1.01f, "5V: A1=%.4f  A2=%.4f  g=%.4f  ", "Gain 2"},
};
constexpr float kChannel2Retries[2][2] = {{-0.002f, 0.002f}, {0.0001f, 0.0041f}};

constexpr uint32_t kTrailingInfoWaitMs = 100;

bool OutsideSpan(float a) { return a < -kLinearSpanVolts || a > kLinearSpanVolts; }

void Box(const std::string& text, const char* caption)
{
    platform::MessageBox(text, caption, platform::MbButtons::Ok, platform::MbIcon::None);
}

} // namespace

void CTestSmD::RunSelfTest()
{
    m_selfTest = SelfTestResults{};
    SelfTestResults& r = m_selfTest;
    const int failuresAtStart = m_nLinkFailures;
    // Anything lost on the way ends the test: one box, the normal cursor, no results.
    bool boxShown = false;
    auto lost = [&] {
        if (!boxShown) ShowError(1);
        boxShown = true;
        ShowCursor(m_hNormalCursor);
    };
    auto linked = [&] {
        if (m_nLinkFailures == failuresAtStart) return true;
        lost();
        return false;
    };
    // A calibrated reading; false after the one box.
    auto measure = [&](int (CTestSmD::*reading)(), const float& value, float& out) {
        if (!linked()) return false;
        if (!(this->*reading)()) {
            boxShown = true; // the reading showed it
            lost();
            return false;
        }
        out = value;
        return linked();
    };
    auto measure1 = [&](float& out) { return measure(&CTestSmD::MeasureCurrent1, m_fCurrent1, out); };
    auto measure2 = [&](float& out) { return measure(&CTestSmD::MeasureCurrent2, m_fCurrent2, out); };
    auto diagnose = [&](const std::string& text, const char* caption) {
        if (m_bDiagnose) Box(text, caption);
    };

    // 1-2. Link, DACs, accessories.
    SetERange(1);
    if (!m_bLinkOk) return ShowError(1);
    ZeroDacs();
    if (!linked()) return;
    switch (QueryHardwareOption()) {
    case kHardwareOptionLinkFailed: return lost();
    case kHardwareOptionBooster: return ShowError(3);
    case kHardwareOptionLiquidInterface: return ShowError(4);
    default: break;
    }

    // 3. Filters and the calibration.
    ShowCursor(m_hWaitCursor);
    m_nFilterWord = {0, 0, 2};
    SendCommand(CMD_SET_FILTERS);
    m_nFilter2Word = {0, 2};
    SendCommand(CMD_SET_FILTERS2);
    Sleep(3);
    if (!linked()) return;
    ReadAdcCalibration();

    // 4. Everything at zero, the cell off.
    SetE1(0.0f);
    SetEBias(0.0f);
    SetSensitivity(0);
    SetGainStages(0, 0, 0);
    SetSensitivity2(0);
    SetGainStages2(0, 0, 0);
    Sleep(20);
    SendAndWait(CMD_CELL_OFF, 100);
    if (!linked()) return;

    // 5. The instrument information: 16 identity bytes, the ROM version, six date digits, two
    // further bytes; the first 24 within the link's bound, the last two within 100 ms each.
    if (!SendCommand(CMD_READ_INSTRUMENT_INFO)) return lost();
    std::array<int, 24> info{};
    for (int& b : info) {
        b = m_link.ReadByteTimed(kBlockingReadDeadlineMs);
        if (b < 0 || b > 255) {
            ++m_nLinkFailures;
            return lost();
        }
    }
    r.nRomVersion = info[16] * 256 + info[17];
    r.nRomYear = 10 * info[18] + info[19] + 2000;
    r.nRomMonth = 10 * info[20] + info[21];
    r.nRomDay = 10 * info[22] + info[23];
    for (int& extra : r.nInfo) {
        const int b = m_link.ReadByteTimed(kTrailingInfoWaitMs);
        extra = (b >= 0 && b <= 255) ? b : 0;
    }

    // 6. Channel 1 offsets with the converter input open.
    SetSwitch3(1);
    SetSwitch2(1);
    for (int k = 1; k <= 6; ++k) {
        SetSensitivity(k);
        Sleep(k >= 4 ? 150 : 50);
        float a = 0.0f;
        if (!measure1(a)) return;
        r.fI1Offset[static_cast<size_t>(k - 1)] = a;
        diagnose(platform::Format("i Offset (1e-%dA/V) = %.4fV,  adcoff1=%.4f, adcfs1=%.4f", k, static_cast<double>(a),
                                  static_cast<double>(g_fAdcOffset[0]), static_cast<double>(g_fAdcScale[0])),
                 "i Offset");
    }
    SetSwitch3(0);
    SetSwitch2(0);

    // 7. Channel 2 offsets.
    if (m_bSecondChannel) {
        for (int k = 1; k <= 6; ++k) {
            SetSensitivity2(k);
            Sleep(k >= 4 ? 150 : 50);
            float a = 0.0f;
            if (!measure2(a)) return;
            r.fI2Offset[static_cast<size_t>(k - 1)] = a;
            diagnose(platform::Format("i2 Offset (1e-%dA/V) = %.4fV,  adcoff1=%.4f, adcfs1=%.4f", k,
                                      static_cast<double>(a), static_cast<double>(g_fAdcOffset[0]),
                                      static_cast<double>(g_fAdcScale[0])),
                     "i2 Offset");
        }
    }

    // 8. The potential offset.
    if (!measure(&CTestSmD::MeasurePotential, m_fPotential, r.fEOffset)) return;
    diagnose(platform::Format("eoff=%.5fV,  adcoff1=%.4f, adcfs1=%.4f", static_cast<double>(r.fEOffset),
                              static_cast<double>(g_fAdcOffset[0]), static_cast<double>(g_fAdcScale[0])),
             "E Offset");

    // 9. Sensitivities.
    m_nFilterWord = {2, 0, 2};
    SendCommand(CMD_SET_FILTERS);
    // One pair: E1 at `first`, wait, A1; E1 at `second`, wait, A2.
    auto pair = [&](float first, float second, int waitMs, float& a1, float& a2) {
        SetE1(first);
        Sleep(waitMs);
        if (!measure1(a1)) return false;
        SetE1(second);
        Sleep(waitMs);
        return measure1(a2);
    };
    for (const SensitivityStep& s : kSensitivitySteps) {
        if (s.rangeBefore >= 0) SetERange(s.rangeBefore);
        if (s.setGainBefore) SetGainStages(s.gainBefore[0], s.gainBefore[1], s.gainBefore[2]);
        SetSensitivity(s.word);
        float a1 = 0.0f, a2 = 0.0f;
        if (!pair(s.first, s.second, s.waitMs, a1, a2)) return;
        if (s.word == 6) {
            for (const auto& retry : kWord6Retries) {
                if (!OutsideSpan(a1) && !OutsideSpan(a2)) break;
                if (!pair(retry[0], retry[1], s.waitMs, a1, a2)) return;
            }
        }
        const float ratio = std::fabs(a2 - a1) / s.divisor;
        r.fSensRatio[static_cast<size_t>(s.word - 1)] = ratio;
        diagnose(platform::Format(s.text, static_cast<double>(a1), static_cast<double>(a2), static_cast<double>(ratio)),
                 s.caption);
    }

    // 10. Gain stages at sensitivity 3.
    SetSensitivity(3);
    for (size_t g = 0; g < std::size(kGainSteps); ++g) {
        const GainStep& s = kGainSteps[g];
        SetGainStages(s.stages[0], s.stages[1], s.stages[2]);
        float a1 = 0.0f, a2 = 0.0f;
        if (!pair(kGainFirstVolts, s.second, 100, a1, a2)) return;
        const float ratio = std::fabs(a2 - a1) / s.divisor;
        r.fGainRatio[g] = ratio;
        diagnose(platform::Format(s.text, static_cast<double>(a1), static_cast<double>(a2), static_cast<double>(ratio)),
                 s.caption);
    }
    SetGainStages(0, 0, 0);
    Sleep(10);

    // 11. The galvanostat.
    if (m_bGalvanostatTest) {
        SendCommand(CMD_GALVANOSTAT_ON);
        SetSensitivity(3);
        SetGainStages(0, 0, 0);
        SetE1(0.0f);
        SetEBias(0.0f);
        float read1 = 0.0f, read2 = 0.0f;
        if (!measure1(read1)) return;
        SetEBias(2.0f);
        if (!measure1(read2)) return;
        diagnose(
            platform::Format("2V: read1=%.4fV  read2=%.4fV ", static_cast<double>(read1), static_cast<double>(read2)),
            "Galvanostat");
        r.fGalvanostat = read2 - read1;
        SendCommand(CMD_GALVANOSTAT_OFF);
    }

    // 12. The instrument left at rest.
    SetE1(0.0f);
    SetEBias(0.0f);
    SetSensitivity(1);
    SetGainStages(0, 0, 0);
    m_nAdcChannel = 0;
    SendCommand(CMD_SELECT_ADC_CHANNEL);
    if (!linked()) return;

    // 13-15. The results.
    r.nModel = m_nModel;
    r.bSecondChannel = m_bSecondChannel;
    r.bGalvanostatTest = m_bGalvanostatTest;
    r.bDetailed = m_bDetailedReport;
    CSelftest report;
    report.m_results = r;
    ShowCursor(m_hNormalCursor);
    if (m_bRepeatPassing && !SelfTestPasses(r)) m_bRepeatPassing = 0;
    if (m_bRepeatPassing) return;
    report.DoModal();
}

void CTestSmD::OnSelfTest()
{
    SetModelOptions();
    m_bDetailedReport = 1;
    RunSelfTest();
}

void CTestSmD::OnRepetitiveTest()
{
    if (!TakeValues()) return;
    SetModelOptions();
    m_link.m_nModel = m_nModel;
    if (!m_link.Link()) return ShowError(1);
    Sleep(100);
    m_bRepeatPassing = 1;
    const int times = m_nTimes;
    int completed = times;
    for (int i = 0; i < times; ++i) {
        RunSelfTest();
        if (!m_bRepeatPassing) {
            Box(platform::Format("Hardware test %d times successful, the number %d test failed.", i, i + 1), "Inform");
            return;
        }
        if (m_fDelay > 0.0f && i < times - 1) {
            RepetitivePromptValues prompt;
            prompt.nextRun = i + 2;
            prompt.intervalSeconds = platform::TruncHeld<int>(m_fDelay);
            prompt.remainingSeconds = platform::TruncHeld<int>(m_fDelay);
            prompt.totalRuns = times;
            if (!ShowRepetitivePrompt(prompt)) {
                completed = i + 1;
                break;
            }
        }
    }
    m_bRepeatPassing = 0;
    Box(platform::Format("Hardware test %d times successful.", completed), "Inform");
}

void CTestSmD::OnTestChannel2()
{
    if (platform::MessageBox("2nd channel sensitivity and gain test. Please connect a 1K ohm resistor dummy cell.\n"
                             "Do you want to proceed?",
                             "Info", platform::MbButtons::OkCancel,
                             platform::MbIcon::Question) != platform::MbResult::Ok)
        return;
    const int failuresAtStart = m_nLinkFailures;
    SetERange(1);
    if (!m_bLinkOk) return ShowError(1);
    bool boxShown = false;
    auto linked = [&] {
        if (m_nLinkFailures == failuresAtStart) return true;
        if (!boxShown) ShowError(1);
        boxShown = true;
        ShowCursor(m_hNormalCursor);
        return false;
    };
    ZeroDacs();
    ShowCursor(m_hWaitCursor);
    m_nFilterWord = {0, 0, 2};
    SendCommand(CMD_SET_FILTERS);
    m_nFilter2Word = {0, 2};
    SendCommand(CMD_SET_FILTERS2);
    Sleep(3);
    if (!linked()) return;
    ReadAdcCalibration();
    SetSensitivity(0);
    SetGainStages(0, 0, 0);
    SetSensitivity2(0);
    SetGainStages2(0, 0, 0);
    Sleep(20);
    SetSwitch3(1);
    SetSwitch2(1);
    SetSwitch4(1);
    if (!linked()) return;

    auto measure2 = [&](float& out) {
        if (!MeasureCurrent2()) {
            boxShown = true;
            ShowCursor(m_hNormalCursor);
            return false;
        }
        out = m_fCurrent2;
        return linked();
    };
    auto pair = [&](float first, float second, int waitMs, float& a1, float& a2) {
        SetE2(first);
        Sleep(waitMs);
        if (!linked() || !measure2(a1)) return false;
        SetE2(second);
        Sleep(waitMs);
        return linked() && measure2(a2);
    };
    bool failed = false;
    for (size_t k = 0; k < std::size(kChannel2Steps); ++k) {
        const Channel2Step& s = kChannel2Steps[k];
        if (s.setGainBefore) SetGainStages2(s.gainBefore[0], s.gainBefore[1], s.gainBefore[2]);
        SetSensitivity2(s.word);
        float a1 = 0.0f, a2 = 0.0f;
        if (!pair(s.first, s.second, s.waitMs, a1, a2)) return;
        if (k == 0) {
            for (const auto& retry : kChannel2Retries) {
                if (!OutsideSpan(a1) && !OutsideSpan(a2)) break;
                if (!pair(retry[0], retry[1], s.waitMs, a1, a2)) return;
            }
        }
        const float ratio = std::fabs(a2 - a1) / s.divisor;
        if (ratio < s.low || ratio > s.high) {
            Box(platform::Format(s.text, static_cast<double>(a1), static_cast<double>(a2), static_cast<double>(ratio)),
                s.caption);
            failed = true;
        }
    }
    SetE2(0.0f);
    SetGainStages2(0, 0, 0);
    Sleep(10);
    SendAndWait(CMD_CELL_OFF, 10);
    m_nAdcChannel = 0;
    SendCommand(CMD_SELECT_ADC_CHANNEL);
    ShowCursor(m_hNormalCursor);
    if (!linked()) return;
    if (!failed) Box("Channel 2 sens and gain test successful.", "CH 2 Test");
}

} // namespace qrx
