// The calibration memory and the converter check of the hardware test object.
//
// Memory layout: the 72-byte ADC calibration block at address 0 (18 entries of four bytes,
// each the raw answer of one sum of 50000 conversions, except entries 8 and 9, one raw 16-bit
// conversion and two zero bytes), the DAC adjustment bytes at 128 and the DAC reference
// factor at 136 (unsigned 32-bit, 2^31 is 1.0). A byte never written reads 255.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/calibration_values.h"
#include "link/instr_command_code.h"
#include "link/memory_handshake.h"
#include "link/test_sm_d.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

constexpr double kN = kAdcConversions;
constexpr double kEntryFullScale[4] = {10.0, 2.5, 10.0, 2.5};
constexpr double kScaleVolts[4] = {9.0, 2.4, 9.0, 2.4};
constexpr double kFineRangeSpan[4] = {1.3, 1.984, 9.92, 1.984};
constexpr uint32_t kDacFactorByteWaitMs = 100;
constexpr const char* kNoCalibrationQuestion = "No ADC calibration data is stored. \nDo you want to calibrate now?";

double Entry(std::span<const uint8_t, kAdcBlockBytes> block, int k)
{
    const size_t at = static_cast<size_t>(k) * 4;
    return static_cast<double>(static_cast<uint32_t>(block[at]) | (static_cast<uint32_t>(block[at + 1]) << 8) |
                               (static_cast<uint32_t>(block[at + 2]) << 16) |
                               (static_cast<uint32_t>(block[at + 3]) << 24));
}

void PutEntry(std::array<uint8_t, kAdcBlockBytes>& block, int k, uint32_t value)
{
    for (int b = 0; b < 4; ++b) block[static_cast<size_t>(k * 4 + b)] = static_cast<uint8_t>(value >> (8 * b));
}

// a / b, or not-a-number when b is zero (the acceptance bands then reject it).
double Div(double a, double b) { return b == 0.0 ? std::nan("") : a / b; }

bool Within(double x, double lo, double hi) { return x >= lo && x <= hi; }

// The values of a block as measured, before any acceptance band.
struct RawCalibration {
    double offset[4];
    double scale[4];
    double ccCap;
    double eRange[4];
};

double CcVolts(double code, double adc1FullScale, const RawCalibration& r)
{
    return Div((code - 32768.0) * adc1FullScale / 32768.0 - r.offset[0], r.scale[0]);
}

double FineRangeVolts(double sum, double adc1FullScale, const RawCalibration& r)
{
    return Div((sum / kN - 32768.0) * adc1FullScale / 32768.0, r.scale[0]);
}

RawCalibration ConvertRaw(std::span<const uint8_t, kAdcBlockBytes> block, double adc1FullScale)
{
    RawCalibration r{};
    for (int k = 0; k < 4; ++k) r.offset[k] = (Entry(block, k) / kN - 32768.0) * kEntryFullScale[k] / 32768.0;
    for (int k = 0; k < 4; ++k)
        r.scale[k] = std::fabs(
            Div((Entry(block, k + 4) / kN - 32768.0) * kEntryFullScale[k] / 32768.0 - r.offset[k], kScaleVolts[k]));
    r.ccCap = (CcVolts(Entry(block, 8), adc1FullScale, r) - CcVolts(Entry(block, 9), adc1FullScale, r)) / 5.0;
    for (int j = 0; j < 4; ++j)
        r.eRange[j] = std::fabs(FineRangeVolts(Entry(block, 11 + 2 * j), adc1FullScale, r) -
                                FineRangeVolts(Entry(block, 10 + 2 * j), adc1FullScale, r)) /
                      kFineRangeSpan[j];
    return r;
}

// A fine-range factor is a step size: zero (an erased pair) or a wild value would make the
// potential words of that range meaningless, so only 0.5..1.5 is taken.
float AcceptFineRange(double x) { return Within(x, 0.5, 1.5) ? static_cast<float>(x) : 1.0f; }

void CommitCalibration(const AdcCalibration& c)
{
    for (int k = 0; k < 4; ++k) {
        g_fAdcOffset[k] = c.offset[static_cast<size_t>(k)];
        g_fAdcScale[k] = c.scale[static_cast<size_t>(k)];
        g_fERangeDacScale[k] = c.eRangeDacScale[static_cast<size_t>(k)];
    }
    g_fCcCapFactor = c.ccCapFactor;
}

void CheckFailedBox(const std::string& text, const char* caption)
{
    platform::MessageBox(text, caption, platform::MbButtons::Ok, platform::MbIcon::None);
}

} // namespace

AdcCalibration ConvertAdcBlock(std::span<const uint8_t, kAdcBlockBytes> block, float adc1FullScale)
{
    const RawCalibration r = ConvertRaw(block, adc1FullScale);
    AdcCalibration c;
    for (size_t k = 0; k < 4; ++k) {
        c.offset[k] =
            std::fabs(r.offset[k]) > 0.12 || !std::isfinite(r.offset[k]) ? 0.0f : static_cast<float>(r.offset[k]);
        c.scale[k] = Within(r.scale[k], 0.95, 1.05) ? static_cast<float>(r.scale[k]) : 1.0f;
        c.eRangeDacScale[k] = AcceptFineRange(r.eRange[k]);
    }
    c.ccCapFactor = Within(r.ccCap, 0.85, 1.15) ? static_cast<float>(r.ccCap) : 1.0f;
    return c;
}

bool CTestSmD::ReadCalibrationMemory(int address, int length, std::vector<uint8_t>& out)
{
    out.clear();
    m_nMemoryAddress = address;
    m_nMemoryLength = length;
    if (!SendCommand(CMD_READ_CALIBRATION)) return false;
    for (int k = 0; k < length; ++k) {
        const int b = m_link.ReadByte();
        if (b < 0) {
            m_bLinkOk = 0;
            return false;
        }
        out.push_back(static_cast<uint8_t>(b));
    }
    return true;
}

void CTestSmD::ReadDacScaleFactor()
{
    if (g_fDacScale != 1.0f) return;
    Sleep(50);
    m_nMemoryAddress = kDacFactorAddress;
    m_nMemoryLength = 4;
    if (!SendCommand(CMD_READ_CALIBRATION)) return;
    int b[4];
    for (int& x : b) x = m_link.ReadByteTimed(kDacFactorByteWaitMs);      // 65535 when none came
    if (b[0] == 255 && b[1] == 255 && b[2] == 255 && b[3] == 255) return; // nothing stored
    const double x = (b[3] * 16777216.0 + b[2] * 65536.0 + b[1] * 256.0 + b[0]) / 32768.0 / 65536.0;
    g_fDacScale = Within(x, 0.98, 1.02) ? static_cast<float>(x) : 1.0f;
    m_fRef = g_fDacScale * 5.0f;
}

void CTestSmD::ReadAdcCalibration()
{
    Sleep(20);
    g_fDacScale = 1.0f;
    ReadDacScaleFactor();
    std::vector<uint8_t> head;
    if (!ReadCalibrationMemory(kAdcBlockAddress, 4, head)) return;
    if (head[0] == 255 && head[1] == 255 && head[2] == 255 && head[3] == 255) {
        const platform::MbResult answer = platform::MessageBox(
            kNoCalibrationQuestion, "Error", platform::MbButtons::OkCancel, platform::MbIcon::Question);
        if (answer == platform::MbResult::Ok) CalibrateAdc();
        return;
    }
    std::vector<uint8_t> block;
    if (!ReadCalibrationMemory(kAdcBlockAddress, kAdcBlockBytes, block)) return;
    CommitCalibration(
        ConvertAdcBlock(std::span<const uint8_t, kAdcBlockBytes>(block.data(), kAdcBlockBytes), m_fAdc1FullScale));
}

void CTestSmD::TestConverters()
{
    m_bConvertersPassed = 1;
    m_adcBlock.fill(0xFF);
    bool linkFailed = false;
    // A silent instrument or a failed link check ends the check with one box; nothing of
    // the measurement reaches the globals or the instrument.
    auto fail = [&] {
        if (!linkFailed) ShowError(1);
        linkFailed = true;
        m_bConvertersPassed = 0;
        ShowCursor(m_hNormalCursor);
    };

    SetERange(1);
    if (!m_bLinkOk) {
        ShowError(1);
        m_bConvertersPassed = 0;
        return;
    }
    m_nFilterWord = {0, 0, 2};
    SendCommand(CMD_SET_FILTERS);
    m_nFilter2Word = {0, 2};
    SendCommand(CMD_SET_FILTERS2);
    Sleep(3);
    SetSensitivity(1);
    Sleep(2);
    ShowCursor(m_hWaitCursor);
    ZeroDacs();
    SetGainStages(0, 0, 0);
    SetSwitch3(0);
    SetSwitch2(0);
    SetSwitch1(0);
    Sleep(50);
    if (!m_bLinkOk) return fail();

    struct Reading {
        int adc1, adc2;
        float eBias; // NAN: left as it is
        int channel;
        int entry;
    };
    const Reading readings[] = {
        {1, 1, NAN, 9, 0},   {0, 1, NAN, 9, 1},  {1, 1, 9.0f, 9, 4},  {0, 1, 2.4f, 9, 5},
        {1, 1, 0.0f, 10, 2}, {1, 0, NAN, 10, 3}, {1, 1, 9.0f, 10, 6}, {1, 0, 2.4f, 10, 7},
    };
    for (const Reading& r : readings) {
        SetAdcRanges(r.adc1, r.adc2);
        if (!std::isnan(r.eBias)) {
            SetEBias(r.eBias);
            Sleep(500);
        }
        const int64_t sum = ReadAdcSum(r.channel, kAdcConversions);
        if (sum < 0) return fail();
        PutEntry(m_adcBlock, r.entry, static_cast<uint32_t>(sum));
    }
    RawCalibration raw = ConvertRaw(m_adcBlock, m_fAdc1FullScale);

    SetAdcRanges(1, 1);
    SetEBias(0.0f);
    SetSensitivity(1);
    m_nFilterWord = {2, 0, 2};
    SendCommand(CMD_SET_FILTERS);
    SetE1(0.0f);
    SetEBias(0.0f);
    SetGainStages(0, 0, 0);
    if (!m_bLinkOk) return fail();

    // The capacitor test, twice; the second repetition gives the factor.
    int counted = 0;
    double ccFactor = 0.0;
    for (int rep = 0; rep < 2; ++rep) {
        m_nE1Word = PotentialToE1Code(1.0f);
        SetCcTimerWords(0.005f);
        if (!SendCommand(CMD_CC_TEST)) return fail();
        const int64_t first = ReadRawUInt16();
        const int64_t second = first < 0 ? -1 : ReadRawUInt16();
        if (second < 0) {
            m_bLinkOk = 0;
            return fail();
        }
        PutEntry(m_adcBlock, 8, static_cast<uint32_t>(first));
        PutEntry(m_adcBlock, 9, static_cast<uint32_t>(second));
        ccFactor = std::fabs(CcVolts(static_cast<double>(second), m_fAdc1FullScale, raw) -
                             CcVolts(static_cast<double>(first), m_fAdc1FullScale, raw)) /
                   5.0;
        if (ccFactor > 0.85 && ccFactor < 1.15) ++counted;
        SetE1(0.0f);
    }

    // The fine potential ranges: a step of E1 words 65268 and 268, read on channel 9.
    static const int kGains[4][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 1}};
    for (int j = 0; j < 4; ++j) {
        SetERange(2 + j);
        m_nE1Word = 65268;
        SendAndWait(CMD_SET_E1, 2);
        SetGainStages(kGains[j][0], kGains[j][1], kGains[j][2]);
        const int64_t high = ReadAdcSum(9, kAdcConversions);
        if (high < 0) return fail();
        PutEntry(m_adcBlock, 10 + 2 * j, static_cast<uint32_t>(high));
        m_nE1Word = 268;
        SendAndWait(CMD_SET_E1, 2);
        const int64_t low = ReadAdcSum(9, kAdcConversions);
        if (low < 0) return fail();
        PutEntry(m_adcBlock, 11 + 2 * j, static_cast<uint32_t>(low));
    }
    raw = ConvertRaw(m_adcBlock, m_fAdc1FullScale);

    SetGainStages(0, 0, 0);
    // 0 V is word 32768 in every range; set directly so that no calibration read starts
    // here while the fine range is still selected.
    m_nE1Word = 32768;
    SendAndWait(CMD_SET_E1, 2);
    m_nAdcChannel = 0;
    SendCommand(CMD_SELECT_ADC_CHANNEL);
    if (!m_bLinkOk) return fail();

    // The checks, in order; each failing value is reported and replaced.
    AdcCalibration c;
    static const char* const kOffsetText[4] = {"ADC offset1 = %.4fV ", "ADC offset 2 = %.4fV ", "ADC offset 3 = %.4fV ",
                                               "ADC offset 4 = %.4fV "};
    static const char* const kOffsetCaption[4] = {"ADC offset 1 test error.", "ADC offset 2 test error.",
                                                  "ADC offset 3 test error.", "ADC offset 4 test error."};
    for (size_t k = 0; k < 4; ++k) {
        c.offset[k] = static_cast<float>(raw.offset[k]);
        if (!(std::fabs(raw.offset[k]) <= m_fOffsetLimit)) {
            CheckFailedBox(platform::Format(kOffsetText[k], raw.offset[k]), kOffsetCaption[k]);
            c.offset[k] = 0.0f;
            m_bConvertersPassed = 0;
        }
    }
    static const char* const kScaleCaption[4] = {"ADC1 10V scale test error.", "ADC1 2.5V scale test error.",
                                                 "ADC2 10V scale test error.", "ADC2 2.5V scale test error."};
    for (size_t k = 0; k < 4; ++k) {
        c.scale[k] = static_cast<float>(raw.scale[k]);
        if (!Within(raw.scale[k], m_fScaleLowerLimit, m_fScaleUpperLimit)) {
            CheckFailedBox(platform::Format("ADC scale %d = %.4f", static_cast<int>(k) + 1, raw.scale[k]),
                           kScaleCaption[k]);
            c.scale[k] = 1.0f;
            m_bConvertersPassed = 0;
        }
    }
    c.ccCapFactor = static_cast<float>(ccFactor);
    if (counted < 2) {
        CheckFailedBox(platform::Format(" cccap=%.4f ", ccFactor), "CC Cap test error.");
        c.ccCapFactor = 1.0f;
        m_bConvertersPassed = 0;
    }
    static const char* const kDacText[3] = {"DAC 0.65535 scale = %.4f ", "DAC 0.065535 scale = %.4f ",
                                            "DAC 0.0065535 scale = %.4f "};
    static const char* const kDacCaption[3] = {"DAC 0.65535V scale error.", "DAC 0.065535V scale error.",
                                               "DAC 0.0065535V scale error."};
    for (size_t j = 0; j < 4; ++j) {
        c.eRangeDacScale[j] = static_cast<float>(raw.eRange[j]);
        if (j < 3 && !Within(raw.eRange[j], 0.5, 1.5)) {
            CheckFailedBox(platform::Format(kDacText[j], raw.eRange[j]), kDacCaption[j]);
            c.eRangeDacScale[j] = 1.0f;
        }
    }
    // The range-5 factor has no check of its own, but a zero step is never taken.
    c.eRangeDacScale[3] = AcceptFineRange(raw.eRange[3]);

    // Only a passing check changes the calibration in force.
    if (m_bConvertersPassed) CommitCalibration(c);

    g_fDacScale = 1.0f;
    ReadDacScaleFactor();
    ShowCursor(m_hNormalCursor);
}

int CTestSmD::WriteCalibrationMemory(int address, std::span<const uint8_t> bytes)
{
    m_nMemoryAddress = address;
    m_nMemoryLength = static_cast<int>(bytes.size());
    // Without a link nothing was announced: the first handshake step cannot happen.
    if (!SendCommand(CMD_WRITE_CALIBRATION)) return 1;
    int step = RunMemoryHandshake(m_link);
    if (step == kMemoryWriteOk) step = SendMemoryData(m_link, bytes);
    if (step != kMemoryWriteOk) return step;
    // The instrument said it is done; what counts is what the memory now holds.
    std::vector<uint8_t> back;
    if (!ReadCalibrationMemory(address, static_cast<int>(bytes.size()), back)) return 7;
    return std::equal(back.begin(), back.end(), bytes.begin(), bytes.end()) ? kMemoryWriteOk : 7;
}

void CTestSmD::CalibrateAdc()
{
    m_link.m_nModel = m_nModel;
    m_bLinkOk = m_link.Link();
    if (!m_bLinkOk) {
        ShowError(1);
        return;
    }
    m_nSineWord = {0, 0, 1, 5368, 0, 0, 0};
    SendCommand(CMD_SET_SINE_WAVE);
    Sleep(100);
    TestConverters();
    if (!m_bConvertersPassed) return;
    const int step = WriteCalibrationMemory(kAdcBlockAddress, m_adcBlock);
    if (step == kMemoryWriteOk) {
        platform::MessageBox("ADC offset check and save successful", "Information");
        return;
    }
    if (step >= 1 && step <= 6)
        platform::MessageBox(platform::Format("Error %d.", step), "Information", platform::MbButtons::Ok,
                             platform::MbIcon::None);
    ShowError(8);
}

} // namespace qrx
