#include "link/instr_command.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "link/calibration_values.h"
#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/timer_words.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"

namespace qrx {

int g_bRotatorOn = 0;

namespace {

constexpr uint32_t kDelayUnitMs = 55;
constexpr float kNoStartStage = 0.000099999f;
constexpr float kTimerLatency = 0.0000035f;
constexpr float kRange1Limit = 3.2767f;
constexpr float kRange0Limit = 6.5535f;
constexpr float kCurrentStep = 0.0001525879f; // 10 V over 65,536 counts
constexpr float kWordRounding = 0.1f;

// A value converted to a 16-bit word must be a number inside 0..65535 before it is truncated.
bool FitsWord(double value) { return std::isfinite(value) && value >= 0.0 && value < 65536.0; }

// trunc((x - o) / r + 32768 + 0.1): the difference in single precision as the inputs are.
double StepWordValue(float x, float r, float o)
{
    const float d = x - o;
    return static_cast<double>(d) / static_cast<double>(r) + 32768.0 + static_cast<double>(kWordRounding);
}

// The scaling factor that CurrentToSensitivityCode applies for a code (i * factor).
double ScaleOfSensitivityCode(int code) { return code == 0 ? 0.5 : std::pow(10.0, code); }

} // namespace

std::array<int64_t, 20> StepBlock::Words() const
{
    std::array<int64_t, 20> w{};
    w[0] = startWord;
    w[1] = step1Word;
    w[2] = step2Word;
    w[3] = startStageFlag;
    w[4] = galvanostatic;
    w[5] = segmentsLow;
    w[6] = segmentsHigh;
    w[7] = reserved;
    for (int s = 0; s < 3; ++s) {
        const TimerTriplet& t = stages[s];
        w[8 + 4 * s] = t.reload;
        w[9 + 4 * s] = t.prescale;
        w[10 + 4 * s] = t.divider & 0xFFFF;
        w[11 + 4 * s] = (t.divider >> 16) & 0xFFFF;
    }
    return w;
}

// ---------------------------------------------------------------------------------------------
// Conversions

void CInstrCommand::PotentialToCode(float volts)
{
    const long double k = DacConversionFactor();
    const long double v = static_cast<long double>(volts) * 32767.0L / 10.0L / k + 32768.0L;
    m_nBiasWord = std::isfinite(static_cast<double>(v)) ? platform::TruncHeld<int>(std::trunc(v)) : 32768;
}

void CInstrCommand::SetTimerWords(float seconds)
{
    const TimerWords w = TimerWordsForTicks(seconds * 100000000.0f);
    m_nTimer[0] = w.prescale;
    if (w.dividerSet) m_nTimer[1] = w.divider;
    m_nTimer[2] = w.reload;
}

float CInstrCommand::CurrentToSensitivityCode(float amps)
{
    const float m = std::fabs(amps);
    if (!(m == m)) return 0.0f; // not a number: no row matches
    static constexpr double kLimits[9] = {3e-9, 3e-8, 3e-7, 3e-6, 3e-5, 3e-4, 0.003, 0.03, 0.3};
    for (int row = 0; row < 9; ++row) {
        if (m <= kLimits[row]) {
            m_nSensitivityCode = 9 - row;
            return static_cast<float>(static_cast<double>(amps) * ScaleOfSensitivityCode(9 - row));
        }
    }
    m_nSensitivityCode = 0;
    return amps / 2.0f;
}

// ---------------------------------------------------------------------------------------------
// Wire helpers

int CInstrCommand::SendCommand(int code)
{
    std::vector<int64_t> values;
    switch (code) {
    case CMD_SET_SENSITIVITY: values = {m_nSensitivityCode}; break;
    case CMD_SET_E1: values = {m_nE1Word}; break;
    case CMD_SET_E_BIAS: values = {m_nBiasWord}; break;
    case CMD_STIR_ON:
    case CMD_STIR_OFF: values = {m_nStirLineLevel ? 1 : 0}; break;
    case CMD_CELL_ON_TIMED: values = {m_nBiasWord, m_nTimeWord}; break;
    case CMD_START_STEP_FUNCTIONS: {
        const auto w = BuildStepBlock().Words();
        values.assign(w.begin(), w.end());
        break;
    }
    case CMD_SET_E_RANGE: values = {m_nERangeCode}; break;
    case CMD_SET_RDE: values = {m_nRdeWord}; break;
    case CMD_SELECT_ADC_CHANNEL:
        values.assign(std::begin(m_nMeasureWord), std::end(m_nMeasureWord));
        values.push_back(m_nSegmentsLow);
        break;
    default: break; // counts of 0, or the bare code
    }
    m_link.m_nModel = m_nModel;
    m_nLinkResult = qrx::SendCommand(m_link, CommandSender::CommandObject, static_cast<uint16_t>(code), values,
                                     !m_bLinkChecksFailed);
    // Check once while the instrument stays silent; an answered check gives the retries back.
    m_bLinkChecksFailed = m_nLinkResult ? 0 : 1;
    return m_nLinkResult;
}

bool CInstrCommand::SendWord(int word) { return m_link.WriteWord(static_cast<uint32_t>(word)); }

void CInstrCommand::Delay(int units)
{
    if (units > 0) platform::GetClock().Sleep(static_cast<uint32_t>(units) * kDelayUnitMs);
}

void CInstrCommand::Wait(uint32_t ms)
{
    platform::PumpEvents();
    platform::GetClock().Sleep(ms);
    platform::PumpEvents();
}

void CInstrCommand::PumpMessages() { platform::PumpEvents(); }

void CInstrCommand::SleepMs(float ms)
{
    if (ms >= 1.0f && std::isfinite(ms)) platform::GetClock().Sleep(platform::TruncHeld<uint32_t>(ms));
}

// ---------------------------------------------------------------------------------------------
// Operations

void CInstrCommand::CellOff()
{
    SendCommand(CMD_CELL_OFF);
    Delay(2);
}

void CInstrCommand::CellOn()
{
    SendCommand(CMD_CELL_ON);
    Delay(2);
}

void CInstrCommand::PurgeOn()
{
    SendCommand(CMD_PURGE_ON);
    Delay(2);
}

void CInstrCommand::PurgeOff()
{
    SendCommand(CMD_PURGE_OFF);
    Delay(2);
}

void CInstrCommand::StirOn()
{
    SendCommand(CMD_STIR_ON);
    Delay(2);
}

void CInstrCommand::StirOff()
{
    SendCommand(CMD_STIR_OFF);
    Delay(2);
}

void CInstrCommand::NewMercuryDrop()
{
    SendCommand(CMD_MERCURY_DROP);
    Delay(2);
}

void CInstrCommand::RotatorOn()
{
    const long double k = DacConversionFactor();
    const long double v = static_cast<long double>(m_fRotationRate) * 32767.0L / 10000.0L / k + 32768.0L;
    m_nRdeWord = std::isfinite(static_cast<double>(v)) ? platform::TruncHeld<int>(std::trunc(v)) : 32768;
    SendCommand(CMD_SET_RDE);
    g_bRotatorOn = 1;
    Delay(2);
}

void CInstrCommand::RotatorOff()
{
    m_nRdeWord = 32768;
    SendCommand(CMD_SET_RDE);
    g_bRotatorOn = 0;
    Delay(2);
}

void CInstrCommand::StartCellOnPrompt()
{
    PotentialToCode(m_fCellOnPotential);
    SendCommand(CMD_CELL_ON_TIMED);
    Delay(2);
}

void CInstrCommand::EndCellOnPrompt()
{
    SendCommand(CMD_CELL_ON_TIMED_END);
    PotentialToCode(0.0f);
    SendCommand(CMD_SET_E_BIAS);
    Delay(2);
}

void CInstrCommand::StoreTimer(TimerTriplet& stage) const
{
    stage.prescale = static_cast<int>(m_nTimer[0]);
    stage.divider = m_nTimer[1];
    stage.reload = m_nTimer[2];
}

StepBlock CInstrCommand::BuildStepBlock() const
{
    StepBlock b;
    b.startWord = m_nStartWord;
    b.step1Word = m_nStepWord[0];
    b.step2Word = m_nStepWord[1];
    b.startStageFlag = m_nStartStageFlag;
    b.galvanostatic = m_nGalvanostaticWord;
    b.segmentsLow = m_nSegmentsLow;
    b.segmentsHigh = m_nSegmentsHigh;
    b.reserved = m_nReservedWord;
    for (int s = 0; s < 3; ++s) b.stages[s] = m_stageTimer[s];
    return b;
}

int CInstrCommand::PrepareStepBlock()
{
    m_bInputRefused = 0;
    m_nGalvanostaticWord = 0;
    float offset = 0.0f;
    const float es = m_fStartPotential, x1 = m_fStep1, x2 = m_fStep2;
    const float lo = std::fmin(es, std::fmin(x1, x2));
    const float hi = std::fmax(es, std::fmax(x1, x2));

    float resolution;
    if (hi <= kRange1Limit && lo >= -kRange1Limit) {
        m_nERangeCode = 1;
        resolution = 0.0001f;
    } else {
        m_nERangeCode = 0;
        resolution = 0.0002f;
        if (hi > kRange0Limit) offset = hi - kRange0Limit;
        if (lo < -kRange0Limit) offset = lo + kRange0Limit;
    }
    const double potentialWord[3] = {StepWordValue(es, resolution, offset), StepWordValue(x1, resolution, offset),
                                     StepWordValue(x2, resolution, offset)};
    double word[3] = {potentialWord[0], potentialWord[1], potentialWord[2]};

    // Galvanostatic mode: the step values are currents, scaled to the range of the larger one.
    int sensitivityCode = m_nSensitivityCode;
    if (m_bGalvanostatic) {
        float b = 0.0f;
        if (x2 < x1) {
            b = CurrentToSensitivityCode(-x1);
            const double other = x1 != 0.0f ? static_cast<double>(b / x1 * x2)
                                            : -static_cast<double>(x2) * ScaleOfSensitivityCode(m_nSensitivityCode);
            word[1] = 32768.0 - static_cast<double>(b) / kCurrentStep + kWordRounding;
            word[2] = 32768.0 - other / kCurrentStep + kWordRounding;
        } else if (x1 < x2) {
            b = CurrentToSensitivityCode(-x2);
            const double other = x2 != 0.0f ? static_cast<double>(b / x2 * x1)
                                            : -static_cast<double>(x1) * ScaleOfSensitivityCode(m_nSensitivityCode);
            word[2] = 32768.0 - static_cast<double>(b) / kCurrentStep + kWordRounding;
            word[1] = 32768.0 - other / kCurrentStep + kWordRounding;
        }
    }

    // Values the instrument cannot take (a span over 13.107 V, currents out of their range, not
    // a number) would go out as the low bits of a wrong word: refuse them before anything is
    // sent. The start word is a potential word in both modes.
    bool fits = true;
    for (int i = 0; i < 3; ++i) fits = fits && FitsWord(potentialWord[i]) && FitsWord(word[i]);
    if (!fits || !std::isfinite(m_fStartDuration) || !std::isfinite(m_fStepTime1) || !std::isfinite(m_fStepTime2)) {
        m_nSensitivityCode = sensitivityCode;
        m_bInputRefused = 1;
        m_nLinkResult = 0;
        platform::Beep();
        platform::MessageBox(kStepRangeMessage, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return 0;
    }

    SendCommand(CMD_SET_E_RANGE);
    Delay(1);
    if (!m_nLinkResult) return 0;

    m_nStartWord = platform::TruncHeld<int64_t>(word[0]);
    m_nStepWord[0] = platform::TruncHeld<int>(word[1]);
    m_nStepWord[1] = platform::TruncHeld<int>(word[2]);
    const int64_t step1PotentialWord = platform::TruncHeld<int64_t>(potentialWord[1]);

    PotentialToCode(offset);
    SendCommand(CMD_SET_E_BIAS);
    if (!m_nLinkResult) return 0;

    if (m_fStartDuration < kNoStartStage) m_nStartWord = step1PotentialWord;
    m_nE1Word = static_cast<int>(m_nStartWord);
    SendCommand(CMD_SET_E1);
    Delay(1);
    if (!m_nLinkResult) return 0;

    if (m_fStartDuration < kNoStartStage) {
        m_nStartStageFlag = 0;
    } else {
        m_nStartStageFlag = 1;
        SetTimerWords(m_fStartDuration - kTimerLatency);
        StoreTimer(m_stageTimer[0]);
    }
    SetTimerWords(m_fStepTime1 - kTimerLatency);
    StoreTimer(m_stageTimer[1]);
    SetTimerWords(m_fStepTime2 - kTimerLatency);
    StoreTimer(m_stageTimer[2]);

    const int64_t n = std::clamp<int64_t>(m_nSegments, 0, int64_t{0xFFFFFFFF});
    m_nSegmentsLow = static_cast<int>(n % 65536);
    m_nSegmentsHigh = static_cast<int>(n / 65536);

    if (m_bGalvanostatic) m_nGalvanostaticWord = 1;

    SendCommand(CMD_START_STEP_FUNCTIONS);
    Delay(2);
    return m_nLinkResult;
}

void CInstrCommand::AbortAndZero()
{
    m_link.WriteByte(CTL_ABORT);
    Delay(2);
    m_nE1Word = 32768;
    SendCommand(CMD_SET_E1);
    Delay(1);
    PotentialToCode(0.0f);
    SendCommand(CMD_SET_E_BIAS);
    Delay(2);
}

int CInstrCommand::QueryHardwareOption()
{
    if (!SendCommand(CMD_QUERY_HARDWARE_OPTION)) return kHardwareOptionLinkFailed;
    return HardwareOptionResult(m_link.ReadByteTimed(kHardwareOptionAnswerWaitMs));
}

// ---------------------------------------------------------------------------------------------
// Measurement requests

bool CInstrCommand::SendMeasurementRequest(const std::array<int, 11>& words, int segmentLow)
{
    for (size_t i = 0; i < words.size(); ++i) m_nMeasureWord[i] = words[i];
    m_nSegmentsLow = segmentLow;
    return SendCommand(CMD_SELECT_ADC_CHANNEL) == 1;
}

float CInstrCommand::MeasureDifference()
{
    if (!SendMeasurementRequest({0, 3362, 33064, 40, 0, 2850, 15625, 0, 0, 0, 2}, m_nSegmentsLow)) return 0.0f;
    bool failed = false;
    const float x = m_link.ReadUInt32(&failed);
    if (failed) return 0.0f;
    const float y = m_link.ReadUInt32(&failed);
    if (failed) return 0.0f;
    return (x - 250000.0f) * 5.0f / 250000.0f - (y - 250000.0f) * 5.0f / 250000.0f;
}

float CInstrCommand::MeasureOffsetDifference()
{
    std::array<int, 11> words{};
    for (size_t i = 0; i < words.size(); ++i) words[i] = m_nMeasureWord[i];
    if (!SendMeasurementRequest(words, 3702)) return 0.0f;
    bool failed = false;
    const float x = m_link.ReadUInt32(&failed);
    if (failed) return 0.0f;
    const float y = m_link.ReadUInt32(&failed);
    if (failed) return 0.0f;
    auto g = [](float v) { return -(v / 3702.0f - 2048.0f) * 10.0f / 2048.0f; };
    return g(y) - g(x);
}

float CInstrCommand::MeasureReference()
{
    std::array<int, 11> words{};
    for (size_t i = 0; i < words.size(); ++i) words[i] = m_nMeasureWord[i];
    words[0] = 8320;
    words[1] = 31250;
    if (!SendMeasurementRequest(words, m_nSegmentsLow)) return 0.0f;
    bool failed = false;
    const float x = m_link.ReadUInt24(&failed);
    if (failed) return 0.0f;
    return -((x - 8388608.0f) * 10.0f / 8388608.0f) / 4.0f * 3.5f;
}

// ---------------------------------------------------------------------------------------------
// The document's direct path

int SendDocumentCommand(CSerialLink& link, int model, int code, const DocumentCommandWords& words, int& answer)
{
    link.m_nModel = model;
    if (!link.Link()) return 0;
    if (!link.WriteWord(static_cast<uint32_t>(code))) return 0;
    bool ok = true;
    switch (code) {
    case CMD_MUX_SWITCH: ok = link.WriteWord(1) && link.WriteWord(static_cast<uint32_t>(words.muxSwitch) & 0xFF); break;
    case CMD_SELECT_MUX_CHANNEL:
        ok = link.WriteWord(1) && link.WriteWord(static_cast<uint32_t>(words.muxChannelWord));
        break;
    case CMD_SET_OUTPUT_LINES:
        ok = link.WriteWord(2) && link.WriteWord(static_cast<uint32_t>(words.outputCode)) &&
             link.WriteWord(static_cast<uint32_t>(words.outputPulse));
        break;
    case CMD_RUN_END: ok = link.WriteWord(1) && link.WriteWord(0); break;
    default: break;
    }
    if (!ok) return 0;
    if (code == CMD_MUX_SWITCH || code == CMD_SELECT_MUX_CHANNEL) {
        // The answer wait is bounded: a silent instrument gives the answer 0, which the
        // callers report as no multiplexer.
        const int b = link.ReadByte();
        answer = b >= 0 ? b : 0;
    } else if (code == CMD_SET_OUTPUT_LINES) {
        link.ReadByte();
    }
    return 1;
}

} // namespace qrx
