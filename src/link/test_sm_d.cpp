/*
 * Runs the hardware test dialog's exchanges with the instrument. A setter converts its value to a
 * word and stores it in a member; SendCommand then checks the link, has PayloadWords gather the
 * members that belong to the code, and writes the frame byte by byte. Readings send a command the
 * same way and assemble the answer low byte first. The stored words outlive a command, and
 * m_bLinkOk and m_nLinkFailures carry the outcome between methods. The E range must be set before
 * E1, because the E1 word is computed for the range in force at that moment.
 */
#include "link/test_sm_d.h"

#include <algorithm>
#include <cmath>

#include "link/calibration_values.h"
#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/timer_words.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

[[maybe_unused]] constexpr double kDacGainFactor = 1.02564;
constexpr float kRange1Limit = 3.2767f;
// Nominal full scales of the fine potential ranges 2..5.
constexpr double kFineRangeFullScale[4] = {0.65535, 0.1, 0.05, 0.01};
// The CC test's extra patience beyond its own duration.
constexpr double kCcAnswerGraceMs = 10000.0;
constexpr uint32_t kConversionMicroseconds = 100;

PositionerDialogs* g_positionerDialogs = nullptr;

// Drops the fraction and holds the word to 0..65535. NaN and infinity give 32768, the middle of
// the scale, which a bipolar DAC word uses for 0 V.
int Clamp16(double word)
{
    if (!std::isfinite(word)) return 32768;
    return platform::TruncHeld<int>(std::clamp(std::trunc(word), 0.0, 65535.0));
}

} // namespace

void SetPositionerDialogs(PositionerDialogs* dialogs) { g_positionerDialogs = dialogs; }
PositionerDialogs* GetPositionerDialogs() { return g_positionerDialogs; }

// Adds 100 microseconds per conversion to the ordinary read deadline: 10000 conversions give 10000
// + 1000 = 11000 ms. A negative count adds nothing, and the 64-bit product cannot overflow.
uint32_t AdcSumDeadlineMs(int conversions)
{
    const uint64_t extra = static_cast<uint64_t>(std::max(conversions, 0)) * kConversionMicroseconds / 1000;
    return static_cast<uint32_t>(std::min<uint64_t>(kBlockingReadDeadlineMs + extra, 0xFFFFFFFFu));
}

CTestSmD::CTestSmD() : platform::Dialog(HardwareTestDialogTemplate())
{
    m_adcBlock.fill(0xFF);
    // The selection counts from 0 and g_nComPort from 1, so COM 3 is stored as 2.
    m_nComPortSel = g_nComPort - 1;
    BindDialog();
}

CTestSmD::~CTestSmD() = default;

// ---------------------------------------------------------------------------------------------
// Command sender

std::vector<int64_t> CTestSmD::PayloadWords(int code) const
{
    // The words come from the members as they stand now, so a setter has to store its value before
    // it sends. A code that has no case here gets an empty list.
    auto v = [](std::initializer_list<int64_t> words) { return std::vector<int64_t>(words); };
    switch (code) {
    case CMD_SET_SENSITIVITY:
    case CMD_GALVANOSTAT_ON: return v({m_nSens1Word});
    case CMD_SET_E1: return v({m_nE1Word});
    case CMD_SET_E_BIAS: return v({m_nEBiasWord});
    case CMD_SET_E2: return v({m_nE2Word, m_nE2Mode});
    case CMD_SET_FILTERS: return v({m_nFilterWord[0], m_nFilterWord[1], m_nFilterWord[2]});
    case CMD_READ_ADC_SUM: return v({m_nAdcChannel, m_nConversions});
    case CMD_SET_GAIN_STAGES: return v({m_nGainWord[0], m_nGainWord[1], m_nGainWord[2]});
    case CMD_SET_RANGES: return v({m_nAdcRangeWord[0], m_nAdcRangeWord[1]});
    case CMD_SELECT_ADC_CHANNEL: return v({m_nAdcChannel});
    case CMD_SET_I_BIAS: return v({m_nIBiasWord});
    case 42: return v({m_nWord42});
    case CMD_SET_IR_COMP: return v({m_nIrCompWord});
    case 58: return v({m_nWord58});
    case CMD_SET_E_RANGE: return v({m_nERangeCode});
    case 77: return v({m_nMemoryAddress});
    case CMD_SET_RDE: return v({m_nRdeWord});
    case CMD_PIEZO_CONTROL: return v({m_nPiezoWord[0], m_nPiezoWord[1], m_nPiezoWord[2], 0, 0});
    case CMD_SET_SWITCH_1:
    case CMD_SET_SWITCH_2:
    case CMD_SET_SWITCH_3:
    case CMD_SET_SWITCH_4:
    case CMD_SET_SWITCH_5: return v({m_nSwitchWord[static_cast<size_t>(code - CMD_SET_SWITCH_1)]});
    case CMD_SET_SINE_WAVE: return std::vector<int64_t>(m_nSineWord.begin(), m_nSineWord.end());
    case 102: return v({m_nWord102});
    case CMD_CC_TEST:
        // The count is sent as two 16-bit halves, low half first: 1,000,000 goes out as 16960 and
        // 15.
        return v({m_nE1Word, m_nCcReload, m_nCcPrescale, m_nCcCount & 0xFFFF, (m_nCcCount >> 16) & 0xFFFF});
    case CMD_WRITE_CALIBRATION:
    case CMD_READ_CALIBRATION: return v({m_nMemoryAddress, m_nMemoryLength});
    case CMD_DAC_ADJUST: return v({m_nMemoryAddress, m_nDacAction, m_nDacValue});
    case CMD_SET_SENSITIVITY2: return v({m_nSens2Word});
    case CMD_SET_GAIN_STAGES2: return v({m_nGain2Word[0], m_nGain2Word[1], m_nGain2Word[2]});
    case CMD_SET_E_GAIN_STAGES: return v({m_nEGainWord[0], m_nEGainWord[1], m_nEGainWord[2]});
    case CMD_SET_FILTERS2: return v({m_nFilter2Word[0], m_nFilter2Word[1]});
    default: return {};
    }
}

// Returns 1 once every byte of the frame is written, else 0 with the failure counted. Each command
// is preceded by its own link check, which also reopens a port that an earlier failed check
// closed.
int CTestSmD::SendCommand(int code)
{
    m_link.m_nModel = m_nModel;
    m_bLinkOk = m_link.Link();
    if (!m_bLinkOk) return ++m_nLinkFailures, 0;
    const std::vector<int64_t> words = PayloadWords(code);
    const InstrCommandFrame frame =
        InstrCommandFrame::Build(CommandSender::HardwareTest, static_cast<uint16_t>(code), words);
    // Stops at the first byte that cannot go out. The comma expression counts the failure, clears
    // m_bLinkOk and returns that same 0.
    for (uint8_t b : frame.Bytes())
        if (!m_link.WriteByte(b)) return ++m_nLinkFailures, m_bLinkOk = 0;
    return 1;
}

bool CTestSmD::SendWord(int word) { return m_link.WriteWord(static_cast<uint32_t>(word)); }

bool CTestSmD::SendByte(uint8_t byte) { return m_link.WriteByte(byte); }

// The result of the send is not passed on, and the pause is made either way; a caller that needs
// to know looks at m_bLinkOk afterwards, as ZeroDacs does.
void CTestSmD::SendAndWait(int code, int ms)
{
    SendCommand(code);
    Sleep(ms);
}

// ---------------------------------------------------------------------------------------------
// Setters

int CTestSmD::DacWord(float volts)
{
    // 0 V sits at 32768. With a conversion factor of 1, 5 V gives 16383.5 + 32768, cut to 49151,
    // and -10 V gives 1.
    const double k = static_cast<double>(DacConversionFactor());
    return Clamp16(static_cast<double>(volts) * 32767.0 / 10.0 / k + 32768.0);
}

void CTestSmD::SetE1(float volts)
{
    m_nE1Word = PotentialToE1Code(volts);
    SendAndWait(CMD_SET_E1, 2);
}

void CTestSmD::SetEBias(float volts)
{
    m_nEBiasWord = DacWord(volts);
    SendAndWait(CMD_SET_E_BIAS, 2);
}

void CTestSmD::SetE2(float volts)
{
    m_nE2Word = DacWord(volts);
    m_nE2Mode = 0;
    SendAndWait(CMD_SET_E2, 2);
}

void CTestSmD::SetIBias(float volts)
{
    m_nIBiasWord = DacWord(volts);
    SendAndWait(CMD_SET_I_BIAS, 2);
}

void CTestSmD::SetRde(float volts)
{
    m_nRdeWord = DacWord(volts);
    SendAndWait(CMD_SET_RDE, 2);
}

void CTestSmD::SetIrComp(float volts)
{
    // Unlike the DacWord outputs this scale starts at 0 V: 5 V gives 32767, 10 V gives 65535, and
    // a negative value is held at 0.
    m_nIrCompWord = Clamp16(static_cast<double>(volts) * 65535.0 / 10.0);
    SendAndWait(CMD_SET_IR_COMP, 2);
}

void CTestSmD::SetERange(int code)
{
    // While busy, neither the stored code nor the instrument changes, so the two stay in step.
    // After a change, the E1 word still holds a value computed for the former range until SetE1 is
    // called again.
    if (m_bBusy) return;
    m_nERangeCode = code;
    SendAndWait(CMD_SET_E_RANGE, 5);
}

void CTestSmD::SetSensitivity(int index)
{
    m_nSens1Word = index;
    SendAndWait(CMD_SET_SENSITIVITY, 18);
}

void CTestSmD::SetSensitivity2(int index)
{
    m_nSens2Word = index;
    SendAndWait(CMD_SET_SENSITIVITY2, 5);
}

void CTestSmD::SetGainStages(int a, int b, int c)
{
    m_nGainWord = {a, b, c};
    SendAndWait(CMD_SET_GAIN_STAGES, 5);
}

void CTestSmD::SetGainStages2(int a, int b, int c)
{
    m_nGain2Word = {a, b, c};
    SendAndWait(CMD_SET_GAIN_STAGES2, 5);
}

void CTestSmD::SetAdcRanges(int adc1, int adc2)
{
    m_nAdcRangeWord = {adc1, adc2};
    m_fAdc1FullScale = adc1 == 1 ? 10.0f : 2.5f;
    m_fAdc2FullScale = adc2 == 1 ? 10.0f : 2.5f;
    SendAndWait(CMD_SET_RANGES, 10);
}

// `index` must be 0..4. It picks the stored word and is also added to the first switch's code, so
// the five codes have to stay consecutive; PayloadWords reverses the same sum.
void CTestSmD::SetSwitch(int index, int on, int ms)
{
    m_nSwitchWord[static_cast<size_t>(index)] = on;
    SendAndWait(CMD_SET_SWITCH_1 + index, ms);
}

void CTestSmD::SetSwitch1(int on) { SetSwitch(0, on, 3); }
void CTestSmD::SetSwitch2(int on) { SetSwitch(1, on, 5); }
void CTestSmD::SetSwitch3(int on) { SetSwitch(2, on, 5); }
void CTestSmD::SetSwitch4(int on) { SetSwitch(3, on, 3); }
void CTestSmD::SetSwitch5(int on) { SetSwitch(4, on, 3); }

void CTestSmD::ZeroDacs()
{
    SetE1(0.0f);
    // The first setter serves as the link test: if it failed, the other four are skipped rather
    // than each going through another failing check.
    if (!m_bLinkOk) return;
    SetEBias(0.0f);
    SetE2(0.0f);
    SetIBias(0.0f);
    SetIrComp(0.0f);
}

void CTestSmD::CellOffAll()
{
    SendAndWait(CMD_GALVANOSTAT_OFF, 6);
    SendAndWait(CMD_CELL_OFF, 6);
}

// ---------------------------------------------------------------------------------------------
// Readings

int64_t CTestSmD::ReadAdcSum(int channel, int conversions)
{
    m_nAdcChannel = channel;
    m_nConversions = conversions;
    if (!SendCommand(CMD_READ_ADC_SUM)) return -1;
    bool failed = false;
    // The instrument answers after its N conversions: the deadline grows with N.
    const uint32_t deadline = AdcSumDeadlineMs(conversions);
    // Held in 64 bits so that a full unsigned 32-bit sum stays positive and -1 can only mean
    // failure.
    int64_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        const int b = m_link.ReadByteTimed(k == 0 ? deadline : kBlockingReadDeadlineMs);
        // A timed read reports failure as 65535, not -1, which is why values above 255 are tested
        // as well.
        failed = failed || b < 0 || b > 255;
        if (failed) break;
        m_nAnswer[static_cast<size_t>(k)] = b;
        sum |= static_cast<int64_t>(b) << (8 * k);
    }
    if (failed) return ++m_nLinkFailures, m_bLinkOk = 0, -1;
    return sum;
}

bool CTestSmD::Measure(int channel, float fullScale, int calibration, float& out)
{
    SetAdcRanges(1, 1);
    const int64_t sum = ReadAdcSum(channel, kAdcConversions);
    if (sum < 0) {
        ShowError(1);
        return false;
    }
    // The sum is averaged, centred on 32768 and scaled: an average of 49152 at full scale 10 gives
    // 5.0. The offset is then subtracted and the rest divided by the scale, both taken from the
    // entry that `calibration` selects.
    const double volts = (static_cast<double>(sum) / kAdcConversions - 32768.0) * fullScale / 32768.0;
    out = static_cast<float>((volts - g_fAdcOffset[calibration]) / g_fAdcScale[calibration]);
    return true;
}

int CTestSmD::MeasureCurrent1() { return Measure(0, m_fAdc1FullScale, 0, m_fCurrent1) ? 1 : 0; }

int CTestSmD::MeasurePotential()
{
    if (!Measure(9, m_fAdc1FullScale, 0, m_fPotential)) return 0;
    // m_nAdcChannel is the payload of the select command too, so it is set to 0 before sending.
    // The potential is already stored, so the outcome of this command does not change the result.
    m_nAdcChannel = 0;
    SendCommand(CMD_SELECT_ADC_CHANNEL);
    return 1;
}

int CTestSmD::MeasureCurrent2() { return Measure(2, m_fAdc2FullScale, 2, m_fCurrent2) ? 1 : 0; }
int CTestSmD::MeasureChannel10() { return Measure(10, m_fAdc2FullScale, 2, m_fChannel10) ? 1 : 0; }
int CTestSmD::MeasureChannel4() { return Measure(4, m_fAdc2FullScale, 2, m_fChannel4) ? 1 : 0; }

namespace {

// Assembles up to four bytes, the size of `answer`, low byte first: 0x34 then 0x12 gives 0x1234. A
// missing byte gives -1, with the bytes received so far left in `answer`. Unlike ReadAdcSum it
// neither counts a failure nor clears m_bLinkOk.
int64_t ReadRaw(CSerialLink& link, int bytes, std::array<int, 4>& answer)
{
    int64_t value = 0;
    for (int k = 0; k < bytes; ++k) {
        const int b = link.ReadByte();
        if (b < 0) return -1;
        answer[static_cast<size_t>(k)] = b;
        value |= static_cast<int64_t>(b) << (8 * k);
    }
    return value;
}

} // namespace

int64_t CTestSmD::ReadRawUInt16() { return ReadRaw(m_link, 2, m_nAnswer); }
int64_t CTestSmD::ReadRawUInt24() { return ReadRaw(m_link, 3, m_nAnswer); }
int64_t CTestSmD::ReadRawUInt32() { return ReadRaw(m_link, 4, m_nAnswer); }

// ---------------------------------------------------------------------------------------------
// Conversions

int CTestSmD::PotentialToE1Code(float volts)
{
    const int range = m_nERangeCode;
    // An offset of exactly 0 is taken to mean that the calibration has not been read yet. Ranges 0
    // and 1 use fixed steps and skip this.
    if (g_fAdcOffset[0] == 0.0f && range >= 2) ReadAdcCalibration();
    double step = 0.0001;
    double v = volts;
    switch (range) {
    case 0: step = 0.0002; break;
    case 1: v = std::clamp(v, -static_cast<double>(kRange1Limit), static_cast<double>(kRange1Limit)); break;
    case 2:
    case 3:
    case 4:
    case 5: {
        // Ranges 2..5 map to entries 0..3 of both tables. The negated comparison below is also
        // true for NaN, so that falls back to the nominal range too.
        float scale = g_fERangeDacScale[range - 2];
        // A zero or absurd factor would make a zero step: the nominal range is used instead.
        if (!(scale >= 0.5f && scale <= 1.5f)) scale = 1.0f;
        const double fs = static_cast<double>(scale) * kFineRangeFullScale[range - 2];
        v = std::clamp(v, -fs, fs);
        step = fs / 32768.0;
        break;
    }
    default: break;
    }
    // The small addend keeps a quotient that lands just under a whole number from being cut to the
    // code below. In range 1, 1 V gives 10000 + 32768 = 42768; in a fine range, positive full
    // scale reaches 65536 and is held at 65535.
    return Clamp16(v / step + 32768.0 + 0.00001);
}

void CTestSmD::SetCcTimerWords(float seconds)
{
    // Ticks of 10 ns, counted in single precision: 0.01 s is then exactly 1,000,000 ticks
    // (in double precision it falls a hair short and the reload word would be one off).
    float n = seconds * 1e8f;
    // NaN, infinite and negative times all become 0 ticks before the split into timer words.
    if (!std::isfinite(n) || n < 0.0f) n = 0.0f;
    n = std::min(n, 1e15f); // far beyond any test time
    const TimerWords w = TimerWordsForTicks(n);
    m_nCcPrescale = w.prescale;
    // The count changes only when the split yields a divider; otherwise the earlier value stays
    // and is sent with the next CC test.
    if (w.dividerSet) m_nCcCount = w.divider;
    m_nCcReload = static_cast<int>(w.reload);
}

void CTestSmD::SetSineWaveWords(float amplitude, float hertz)
{
    double a = amplitude;
    int rangeFlag = 1;
    // Amplitudes under 0.1 are multiplied by ten and flagged with 0, which keeps more of the
    // code's resolution: 0.05 becomes 0.5 and gives code 2047.
    if (a < 0.1) {
        rangeFlag = 0;
        a *= 10.0;
    }
    const int ampCode = Clamp16(a * 4095.0);
    const double f = hertz;
    double clock = 5e7;
    int prescale = 1, lowFreq = 0, divider = 0;
    // A slower clock for lower frequencies keeps the frequency word large, and so its steps fine.
    // The comparisons are strict: exactly 100 Hz takes the 5e6 clock.
    if (f > 100) {
        prescale = 1, clock = 5e7;
    } else if (f > 10) {
        prescale = 10, clock = 5e6;
    } else if (f > 1) {
        prescale = 100, clock = 5e5;
    } else if (f > 0.1) {
        prescale = 250, clock = 5e4, lowFreq = 1, divider = 252;
    } else if (f > 0.01) {
        prescale = 250, clock = 5e3, lowFreq = 1, divider = 216;
    } else {
        prescale = 250, clock = 1e3, lowFreq = 1, divider = 56;
    }
    // One unit of the word is clock / 2^28, so 1000 Hz at 5e7 gives 5368.7, cut to 5368. The 0.001
    // guards a whole result against rounding just below itself.
    double word = f / (clock / 268435456.0) + 0.001;
    if (!std::isfinite(word) || word < 0.0) word = 0.0;
    const int64_t w = platform::TruncHeld<int64_t>(std::min(word, 4294967295.0));
    // The word is split into its low 14 bits and the next 16: 100 kHz gives 536870, sent as 12582
    // and 32. PayloadWords sends this array unchanged, so its order is the order on the line.
    m_nSineWord = {divider, lowFreq,  prescale, static_cast<int>(w & 0x3FFF), static_cast<int>((w >> 14) & 0xFFFF),
                   ampCode, rangeFlag};
}

// ---------------------------------------------------------------------------------------------
// Other operations

int CTestSmD::WaitCcAnswer()
{
    // The limit is the test time in milliseconds plus the grace period, so 2.5 s allows 12500 ms;
    // a negative time counts as 0.
    const double limit = std::max(0.0, static_cast<double>(m_fCcTime)) * 1000.0 + kCcAnswerGraceMs;
    const uint32_t start = platform::GetClock().TickCount();
    int b0 = m_link.ReadByteNoWait();
    while (b0 < 0) {
        // A requested stop and a time-out both return 0, but only the time-out clears m_bLinkOk,
        // which lets a caller tell them apart.
        if (m_bStopRequested) {
            m_link.WriteByte(CTL_ABORT);
            return 0;
        }
        if (platform::TicksSince(start) > limit) {
            m_bLinkOk = 0;
            return 0;
        }
        // Polling in 1 ms pauses and pumping events keeps the dialog responsive, where one
        // blocking read would hold it for the whole test.
        Sleep(1);
        PumpMessages();
        b0 = m_link.ReadByteNoWait();
    }
    // The first byte was the low one. The high byte gets the ordinary read deadline: 0x10 then
    // 0x27 gives 10000.
    const int b1 = m_link.ReadByte();
    if (b1 < 0) {
        m_bLinkOk = 0;
        return 0;
    }
    return b1 * 256 + b0;
}

int CTestSmD::QueryHardwareOption()
{
    if (!SendCommand(CMD_QUERY_HARDWARE_OPTION)) return kHardwareOptionLinkFailed;
    return HardwareOptionResult(m_link.ReadByteTimed(kHardwareOptionAnswerWaitMs));
}

void CTestSmD::SetModelOptions()
{
    m_bSecondChannel = 1;
    m_bGalvanostatTest = 0;
    // The flag is worked out from m_nModel as it is now, so this has to run again after the model
    // changes.
    for (int model : kGalvanostatTestModels)
        if (model == m_nModel) m_bGalvanostatTest = 1;
}

const char* CTestSmD::ErrorText(int code)
{
    switch (code) {
    case 1: return "Link failed.";
    case 2: return "Not a valid model.";
    case 3: return "Turn off and disconnect Current Booster before hardware test.";
    case 4: return "Turn off and disconnect Liquid Interface adapter before hardware test.";
    // The calibration write stopped part way: say what that means instead of an empty box.
    case 8: return "The calibration was not saved completely. Run the ADC calibration again.";
    case 39: return "Closed loop controller does not exist.";
    default: return "";
    }
}

void CTestSmD::ShowError(int code)
{
    platform::Beep();
    platform::MessageBox(ErrorText(code), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CTestSmD::Sleep(int ms)
{
    if (ms > 0) platform::GetClock().Sleep(static_cast<uint32_t>(ms));
}

void CTestSmD::Sleep(float ms)
{
    // Times under 1 ms, NaN and infinity return at once; otherwise the fraction is dropped, so 2.9
    // sleeps 2 ms.
    if (ms >= 1.0f && std::isfinite(ms)) Sleep(platform::TruncHeld<int>(ms));
}

void CTestSmD::PumpMessages() { platform::PumpEvents(); }

void CTestSmD::ShowCursor(const std::optional<platform::CursorShape>& cursor) const
{
    if (cursor) platform::SetCursor(*cursor);
}

} // namespace qrx
