// The engine's instrument setting operations: each converts a potential, current, rate or level
// into the instrument's integer code, keeps it in the parameter block, sends the command that
// carries it and waits the settling time the instrument needs.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr double kTwoTo32 = 4294967296.0;

// A 32-bit two's complement count of `value` (truncated toward zero; negative values wrap).
uint32_t SignedCount(double value)
{
    // Adding 2^32 gives the two's complement pattern: -65536, which is -1 in 16.16 form, becomes
    // 0xFFFF0000.
    if (value < 0) value += kTwoTo32;
    // Written as a negated comparison so that NaN also ends here, along with values below -2^32.
    // Converting either to an unsigned integer would be undefined.
    if (!(value >= 0)) return 0;
    if (value >= kTwoTo32) value = kTwoTo32 - 1;
    return platform::TruncHeld<uint32_t>(value);
}

// The 16.16 code of a bias-DAC voltage (32768.0 = 0 V).
uint32_t BiasCode1616(float e, float k)
{
    // Zero volts sits at mid-scale and k corrects the converter's gain. With k = 1, 5 V gives
    // 49151.5, which is 0xBFFF8000 in 16.16 form.
    const float v = e * 32767.0f / 10.0f / k + 32768.0f;
    return SignedCount(static_cast<double>(v) * 65536.0 + 0.1);
}

bool IsImpedanceTechnique(int t) { return t == 14 || t == 17 || t == 28; }

// Filter list indexes 4 and 8 are sent as 3 and 7.
int MapFilter(int index) { return index == 4 ? 3 : index == 8 ? 7 : index; }

} // namespace

// ---- conversions ---------------------------------------------------------------------------

int32_t CRunEngine::PotentialToCode(float e)
{
    // The code counts steps of word 102 from mid-scale: 0.5 V is 35268 with a 0.0002 V step and
    // 37768 with 0.0001 V. Codes made before that word changes are therefore stale. The 0.1 stops
    // truncation from dropping a count when the division falls just short.
    const float code = e / m_block.F(102) + 32768.0f + 0.1f;
    return platform::TruncHeld<int32_t>(code);
}

// Keeps the whole counts and drops the fraction, because E2 has a single code word.
int32_t CRunEngine::E2ToCode(float e) { return static_cast<int32_t>(BiasCode1616(e, m_block.F(78)) >> 16); }

void CRunEngine::EBiasToCode(float e)
{
    const uint32_t code = BiasCode1616(e, m_block.F(78));
    // The bias goes out in two words: whole counts in 187 and the fraction in 188. 5 V with word
    // 78 at 1 gives 49151 and 32768, the latter being half a count.
    m_block.I(187) = static_cast<int32_t>(code >> 16);
    m_block.I(188) = static_cast<int32_t>(code & 0xFFFF);
}

int32_t CRunEngine::IBiasToCode(float x)
{
    return platform::TruncHeld<int32_t>(x * 32767.0f / 10.0f / m_block.F(78) + 32768.0f + 0.1f);
}

int32_t CRunEngine::IrCompToCode(float x)
{
    // The compensation word spans 0..10 of the converter's output; a level outside it (a
    // negative manual resistance) would wrap the word.
    x = std::clamp(x, 0.0f, 10.0f);
    // This scale starts at zero, without the mid-scale offset of the other codes: 0 gives 0 and 10
    // gives 65535.
    return platform::TruncHeld<int32_t>(x * 65535.0f / 10.0f + 0.1f);
}

void CRunEngine::EncodeIncrement(float d)
{
    // An increment is a difference, so it has no mid-scale offset and may be negative. 2.5 steps
    // store 2 in word 204 and 32768 in word 203; -1 step stores 65535 and 0.
    const uint32_t c = SignedCount(static_cast<double>(d / m_block.F(102)) * 65536.0);
    m_block.I(204) = static_cast<int32_t>(c >> 16);
    m_block.I(203) = static_cast<int32_t>(c & 0xFFFF);
}

void CRunEngine::EncodeIncrement2(float d)
{
    const uint32_t c = SignedCount(static_cast<double>(d / m_block.F(102)) * 65536.0);
    // The halves go in the opposite word order to EncodeIncrement. ApplyStepCodes uses the same
    // two words for its step potentials, so whichever is written last is what they hold.
    m_block.I(197) = static_cast<int32_t>(c >> 16);
    m_block.I(198) = static_cast<int32_t>(c & 0xFFFF);
}

void CRunEngine::EncodeBiasIncrement(float d)
{
    // Scaled by the bias DAC's step of 10/32768 V times word 78, not by the E1 step. The result
    // shares words 203 and 204 with EncodeIncrement, so one replaces the other.
    const float steps = d / (10.0f / 32768.0f) / m_block.F(78);
    const uint32_t c = SignedCount(static_cast<double>(steps) * 65536.0);
    m_block.I(204) = static_cast<int32_t>(c >> 16);
    m_block.I(203) = static_cast<int32_t>(c & 0xFFFF);
}

int32_t CRunEngine::RotatorCode() const
{
    // A rate of zero gives 32768, the same code RotatorOff sends; with a conversion factor of 1,
    // 10000 reaches the top code 65535.
    return platform::TruncInt(m_fRdeRate * 32767.0f / 10000.0f / DacConversionFactor() + 32768.0f);
}

float CRunEngine::SensitivityFromIndex(int code) const
{
    if (code == 0) return m_nGainMode == 3 ? 2.0f : 1.0f;
    // Zero marks an index outside the table and is not a sensitivity. Inside it, index n stands
    // for ten to the power of minus n.
    if (code < 0 || code > 12) return 0.0f;
    static const float kAmpsPerVolt[13] = {1.0f,  0.1f,  0.01f, 1e-3f,  1e-4f,  1e-5f, 1e-6f,
                                           1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
    return kAmpsPerVolt[code];
}

// ---- potential, current and level setters -------------------------------------------------

void CRunEngine::SetE1(float e)
{
    m_block.I(185) = PotentialToCode(e);
    SendCommand(CMD_SET_E1);
    SleepMs(2);
}

void CRunEngine::SetEBias(float e)
{
    EBiasToCode(e);
    SendCommand(CMD_SET_E_BIAS);
    SleepMs(2);
}

void CRunEngine::SetPotentials(float e1, float bias)
{
    SetE1(e1);
    SetEBias(bias);
}

void CRunEngine::SetE2(float e2)
{
    // The potential is negated here, whereas SetE2Offset sends its value with the sign unchanged.
    // Both share word 186 and the same command, and word 223 tells the instrument which of the two
    // is meant.
    m_block.I(186) = E2ToCode(-e2);
    m_block.I(223) = 0;
    SendCommand(CMD_SET_E2);
    SleepMs(2);
}

void CRunEngine::SetE2Offset(float offset)
{
    m_block.I(186) = E2ToCode(offset);
    m_block.I(223) = 1;
    SendCommand(CMD_SET_E2);
    SleepMs(2);
}

void CRunEngine::SetIBias(float x)
{
    m_block.I(189) = IBiasToCode(x);
    SendCommand(CMD_SET_I_BIAS);
    SleepMs(2);
}

void CRunEngine::SetIrComp(float x)
{
    m_block.I(190) = IrCompToCode(x);
    SendCommand(CMD_SET_IR_COMP);
    SleepMs(2);
}

void CRunEngine::RotatorOn()
{
    m_block.I(191) = RotatorCode();
    g_bRotatorOn = 1;
    SendCommand(CMD_SET_RDE);
    SleepMs(2);
}

void CRunEngine::RotatorOff()
{
    // With the rotator already off, nothing is sent and no settling time is spent. RotatorOn has
    // no such test, so it can be called again to apply a new rate.
    if (!g_bRotatorOn) return;
    m_block.I(191) = 32768;
    g_bRotatorOn = 0;
    SendCommand(CMD_SET_RDE);
    SleepMs(2);
}

// ---- filters, sensitivity and gain ----------------------------------------------------------

void CRunEngine::SetFilters(int potential, int rc, int signal)
{
    // The three impedance techniques use their filter indexes as given; for the others the list
    // positions are translated first. The RC index is not translated in either case.
    if (!IsImpedanceTechnique(m_nTechnique)) {
        potential = MapFilter(potential);
        signal = MapFilter(signal);
    }
    m_block.I(231) = potential;
    m_block.I(232) = rc;
    m_block.I(233) = signal;
    SendCommand(CMD_SET_FILTERS);
    Wait(100);
}

void CRunEngine::SetPotentialAndSignalFilters(int potential, int signal)
{
    m_block.I(231) = MapFilter(potential);
    m_block.I(233) = MapFilter(signal);
    // Two single commands instead of the combined one, so the RC filter and its word 232 stay
    // untouched.
    SendCommand(CMD_SET_POTENTIAL_FILTER);
    SleepMs(5);
    SendCommand(CMD_SET_SIGNAL_FILTER);
    Wait(100);
}

void CRunEngine::SetPotentialFilter(int potential)
{
    m_block.I(231) = MapFilter(potential);
    SendCommand(CMD_SET_POTENTIAL_FILTER);
    Wait(100);
}

void CRunEngine::SetRcFilter(int rc)
{
    m_block.I(232) = rc;
    SendCommand(CMD_SET_RC_FILTER);
    Wait(100);
}

void CRunEngine::SetSignalFilter(int signal)
{
    m_block.I(233) = MapFilter(signal);
    SendCommand(CMD_SET_SIGNAL_FILTER);
    Wait(100);
}

void CRunEngine::SetFilters2(int rc2, int signal2)
{
    m_block.I(234) = rc2;
    m_block.I(235) = signal2;
    SendCommand(CMD_SET_FILTERS2);
    Wait(100);
}

void CRunEngine::SetSensitivityIndex(int code)
{
    m_block.I(209) = code;
    SendCommand(CMD_SET_SENSITIVITY);
    SleepMs(18);
}

void CRunEngine::SetSensitivityIndex2(int code)
{
    m_block.I(210) = code;
    SendCommand(CMD_SET_SENSITIVITY2);
    SleepMs(10);
}

namespace {

// Sends three stage words through block words first..first+2 and puts the run's stages back.
void SendStagesKeepingBlock(CRunEngine& e, int first, uint16_t code, int a, int b, int c)
{
    // The run's own stages must survive a temporary setting, so the words are borrowed just for
    // the command. They are put back as soon as SendCommand returns, which requires that it has
    // finished reading them by then.
    const int32_t saved[3] = {e.m_block.I(first), e.m_block.I(first + 1), e.m_block.I(first + 2)};
    e.m_block.I(first) = a;
    e.m_block.I(first + 1) = b;
    e.m_block.I(first + 2) = c;
    e.SendCommand(code);
    for (int k = 0; k < 3; ++k) e.m_block.I(first + k) = saved[k];
    e.SleepMs(5);
}

} // namespace

void CRunEngine::SetGainStages(int a, int b, int c)
{
    SendStagesKeepingBlock(*this, 213, CMD_SET_GAIN_STAGES, a, b, c);
}

void CRunEngine::SetEGainStages(int a, int b, int c)
{
    SendStagesKeepingBlock(*this, 216, CMD_SET_E_GAIN_STAGES, a, b, c);
}

void CRunEngine::SetGainStages2(int a, int b, int c)
{
    // Unlike the two setters above, this one leaves the new stages in the block.
    m_block.I(225) = a;
    m_block.I(226) = b;
    m_block.I(227) = c;
    SendCommand(CMD_SET_GAIN_STAGES2);
    SleepMs(5);
}

void CRunEngine::SetRanges(int r1, int r2)
{
    m_nRange1 = r1;
    m_nRange2 = r2;
    const int rs[2] = {r1, r2};
    for (int ch = 0; ch < 2; ++ch) {
        const bool tenVolts = rs[ch] == 1;
        const float fullScale = tenVolts ? 10.0f : 2.5f;
        // The calibration tables hold two entries per channel, 10 V first and 2.5 V second:
        // channel 0 uses 0 and 1, channel 1 uses 2 and 3. A range other than 1 counts as 2.5 V.
        const int k = ch * 2 + (tenVolts ? 0 : 1);
        m_block.F(106 + ch) = fullScale;
        m_block.F(108 + ch) = 0.98f * fullScale;
        // Offset and scale belong to the range, so they must change together with it or readings
        // would be converted with the other range's values.
        m_block.F(74 + ch) = g_fAdcOffset[k];
        m_block.F(76 + ch) = g_fAdcScale[k];
    }
    m_block.I(249) = r1;
    m_block.I(250) = r2;
    SendCommand(CMD_SET_RANGES);
    SleepMs(5);
}

void CRunEngine::SetERange(int code)
{
    m_block.I(270) = code;
    SendCommand(CMD_SET_E_RANGE);
    SleepMs(5);
    // PotentialToCode divides by word 102, so the step has to follow the range. Codes 2 to 5 take
    // calibration entries 0 to 3; with a scale of 1, code 3 makes a step of 0.1 / 32768, about 3
    // microvolts.
    switch (code) {
    case 0: m_block.F(102) = 0.0002f; break;
    case 1: m_block.F(102) = 0.0001f; break;
    case 2: m_block.F(102) = g_fERangeDacScale[0] * 0.65535f / 32768.0f; break;
    case 3: m_block.F(102) = g_fERangeDacScale[1] * 0.1f / 32768.0f; break;
    case 4: m_block.F(102) = g_fERangeDacScale[2] * 0.05f / 32768.0f; break;
    case 5: m_block.F(102) = g_fERangeDacScale[3] * 0.01f / 32768.0f; break;
    default: break; // the step stays as it was
    }
}

void CRunEngine::SelectAdcChannel(int channel)
{
    m_block.I(291) = channel;
    SendCommand(CMD_SELECT_ADC_CHANNEL);
    SleepMs(5);
}

void CRunEngine::SetCellConfig(int a, int b, int c, int d)
{
    // Packs four fields into one word: a in the low four bits, then one bit each for b, c and d.
    // So a must stay within 0..15 and the others be 0 or 1; 3, 1, 0, 1 gives 83.
    m_block.I(222) = a + 16 * b + 32 * c + 64 * d;
    SendCommand(CMD_SET_CELL_CONFIG);
    SleepMs(5);
}

// ---- switches, gas, stirrer, drop, option module ------------------------------------------

namespace {

void SetSwitchWord(CRunEngine& e, int word, uint16_t code, int on)
{
    e.m_block.I(word) = on;
    e.SendCommand(code);
    e.SleepMs(3);
}

} // namespace

void CRunEngine::SetSwitch1(int on) { SetSwitchWord(*this, 265, CMD_SET_SWITCH_1, on); }
// Switch numbers and block words do not run in parallel: switch 4 uses word 266, ahead of switches
// 2 and 3.
void CRunEngine::SetSwitch4(int on) { SetSwitchWord(*this, 266, CMD_SET_SWITCH_4, on); }
void CRunEngine::SetSwitch2(int on) { SetSwitchWord(*this, 267, CMD_SET_SWITCH_2, on); }
void CRunEngine::SetSwitch3(int on) { SetSwitchWord(*this, 268, CMD_SET_SWITCH_3, on); }
void CRunEngine::SetSwitch5(int on) { SetSwitchWord(*this, 269, CMD_SET_SWITCH_5, on); }
void CRunEngine::SetE2ScanSwitch(int on) { SetSwitchWord(*this, 272, CMD_SET_E2_SCAN, on); }
void CRunEngine::SetE2OffsetSwitch(int on) { SetSwitchWord(*this, 273, CMD_SET_E2_OFFSET, on); }

void CRunEngine::PurgeOn()
{
    // The flag remembers the last state sent, so repeated calls cost neither a command nor the 100
    // ms wait. The other purge and stirrer functions work the same way.
    if (m_bPurgeOn) return;
    m_bPurgeOn = 1;
    SendCommand(CMD_PURGE_ON);
    Wait(100);
}

void CRunEngine::PurgeOff()
{
    if (!m_bPurgeOn) return;
    m_bPurgeOn = 0;
    SendCommand(CMD_PURGE_OFF);
    Wait(100);
}

void CRunEngine::StirOn()
{
    if (m_bStirOn) return;
    m_bStirOn = 1;
    SendCommand(CMD_STIR_ON);
    Wait(100);
}

void CRunEngine::StirOff()
{
    if (!m_bStirOn) return;
    m_bStirOn = 0;
    SendCommand(CMD_STIR_OFF);
    Wait(100);
}

void CRunEngine::NewMercuryDrop()
{
    SendCommand(CMD_MERCURY_DROP);
    Wait(100);
}

void CRunEngine::SetOptionModuleOn()
{
    SendCommand(CMD_OPTION_MODULE_ON);
    SleepMs(5);
}

void CRunEngine::SetOptionModuleOff()
{
    SendCommand(CMD_OPTION_MODULE_OFF);
    SleepMs(5);
}

int CRunEngine::QueryHardwareOption()
{
    SendCommand(CMD_QUERY_HARDWARE_OPTION);
    // Word 171 is nonzero while the link works. Without this test a failed command would be
    // followed by a wait for an answer that cannot come.
    if (!m_block.I(171)) return -1;
    const int b = m_link.ReadByteTimed(kOptionAnswerWaitMs);
    if (b == kTimedReadFailed) {
        // Clearing the link word lets later steps see the lost answer, even if the caller ignores
        // the -1.
        m_block.I(171) = 0;
        return -1;
    }
    return b;
}

// ---- cell and measurement sequences ---------------------------------------------------------

void CRunEngine::CellOn()
{
    if (m_bDummyCell) return;
    if (m_bFourElectrode) SetSwitch5(1);
    SleepMs(1);
    const bool secondUse = m_bSecondChannel || m_bSecondElectrode || m_bE2Scan || m_bE2Offset;
    // With the cell kept on, CellOff returns without sending anything, so a switch closed for an
    // earlier second electrode may still be closed. It is opened here when this run makes no
    // second use.
    if (m_bDualAllowed && !secondUse && m_bKeepCellOn) {
        if (m_bSwapElectrodes) SetSwitch1(0);
        else SetSwitch4(0);
    }
    if (m_bDualAllowed && secondUse) {
        SendCommand(CMD_CELL_ON);
        SleepMs(17);
        SetSwitch4(1);
    } else if (m_bSwapElectrodes) {
        // With swapped electrodes the cell is connected through switches 3 and 2 instead of the
        // cell command, and switch 4 follows after a pause.
        SetSwitch3(1);
        SetSwitch2(1);
        SleepMs(10);
        SetSwitch4(1);
    } else {
        SendCommand(CMD_CELL_ON);
        SleepMs(17);
    }
    if (m_nGainMode == 2) {
        SleepMs(2);
        SetOptionModuleOn();
    }
    if (m_bHoldE2) SetSwitch4(1);
    SleepMs(1);
}

void CRunEngine::CellOff()
{
    if (m_bKeepCellOn) return;
    // This probe scan opens two switches and leaves without the general cell-off command.
    if (m_nTechnique == TECH_PSC && m_nProbeScanKind == 1) {
        SetSwitch1(0);
        SetSwitch3(0);
        return;
    }
    // E2 is brought to zero while the cell is still connected, before the command that disconnects
    // it.
    if (m_bHoldE2) SetE2(0.0f);
    SendCommand(CMD_CELL_OFF);
    SleepMs(17);
}

float CRunEngine::MeasureOpenCircuitPotential()
{
    m_link.m_nModel = m_nModel;
    SetCellConfig(3, 0, 0, 0);
    // Failures return 0.0, which is also a valid potential. Word 171 is zero after every failed
    // exit, so a caller must test it before using the result.
    if (!m_block.I(171)) return 0.0f;
    SleepMs(10);
    CheckAdcCalibration(true);
    if (!m_block.I(171)) return 0.0f;
    SetIBias(0.0f);
    SleepMs(10);
    SetFilters(3, 0, 3);
    m_nHwOptionByte = QueryHardwareOption();
    if (m_nHwOptionByte < 0) return 0.0f;

    platform::SetCursor(m_hWaitCursor);
    SetSwitch3(0);
    SetSwitch1(1);
    SetSwitch2(1);
    Wait(100);
    const float conversion = m_block.F(73);
    // The number of conversions that fit into 0.1 s, about 1000 at 0.0001 s each. A conversion
    // time of zero gives n = 0, which avoids the division and is handled as a failure further
    // down.
    const int32_t n = conversion > 0.0f ? platform::TruncHeld<int32_t>(0.1f / conversion) : 0;
    m_block.I(290) = n;
    SendCommand(48);
    m_block.I(291) = m_nHwOptionByte == 3 ? 0 : 9;
    SendCommand(CMD_READ_ADC_SUM);
    bool failed = !m_block.I(171);
    float sum = 0.0f;
    if (!failed) {
        // The sum takes 0.1 s of conversions; each byte may take the link's answer time more.
        const uint32_t perByte = platform::TruncHeld<uint32_t>(n * static_cast<double>(conversion) * 1000.0) + 1000;
        sum = m_link.ReadUInt32Timed(perByte, &failed);
    }
    float e = 0.0f;
    if (!failed && n > 0) {
        // The mean code is centred on 32768: a mean of 36044.8 with a full scale of 10 V is 1 V.
        // With zero offset and a scale of 1 the result is -1 V, because the sign is inverted.
        const float volts = (sum / static_cast<float>(n) - 32768.0f) * m_block.F(106) / 32768.0f;
        e = -((volts - g_fAdcOffset[0]) / g_fAdcScale[0]);
    } else {
        // The instrument did not answer: open the switches without waiting through the link
        // retries of every command (an answered check gives them back).
        m_bLinkChecksFailed = 1;
    }
    // Reached on failure as well, so that the switches, the cursor and the cell connection are not
    // left in their measuring state.
    SetSwitch2(0);
    SetSwitch1(0);
    SendCommand(47);
    SleepMs(1);
    platform::SetCursor(m_hCursor);
    if (failed || n <= 0) {
        m_block.I(171) = 0;
        return 0.0f;
    }
    return e;
}

} // namespace qrx
