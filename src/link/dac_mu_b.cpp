#include "link/dac_mu_b.h"

#include <algorithm>
#include <cmath>

#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/memory_handshake.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"

namespace qrx {

float g_fDacGain[kDacOutputs] = {1, 1, 1, 1, 1, 1, 1, 1};
float g_fDacOffset[kDacOutputs] = {0, 0, 0, 0, 0, 0, 0, 0};

void ResetDacCalibration()
{
    std::fill(std::begin(g_fDacGain), std::end(g_fDacGain), 1.0f);
    std::fill(std::begin(g_fDacOffset), std::end(g_fDacOffset), 0.0f);
}

namespace {

using namespace dac_ids;

constexpr float kReadingLimit = 11.0f;
constexpr float kZeroInputLimit = 0.1f;
constexpr float kFullScaleLow = 9.9f, kFullScaleHigh = 10.1f;
constexpr float kZeroLimit = 0.02f;
constexpr float kGainLow = 0.99f, kGainHigh = 1.01f;
constexpr float kOffsetLimit = 0.02f;
constexpr int kErasedWord = 65535;
constexpr uint32_t kPrepareMs = 100;

int Minus10Id(int k) { return kMinus10First + k; }
int ZeroId(int k) { return kZeroFirst + k; }
int GainId(int k) { return kGainFirst + k; }
int OffsetId(int k) { return kOffsetFirst + k; }

// A record word: a value in volts x 32768 / 10 (+ 32768 for the 0 V readings), halves up.
uint16_t RecordWord(double volts, double base)
{
    const double w = std::floor(volts * 32768.0 / 10.0 + base + 0.5);
    return platform::TruncHeld<uint16_t>(std::clamp(std::isfinite(w) ? w : base, 0.0, 65535.0));
}

void InfoBox(const std::string& text)
{
    platform::MessageBox(text, "Information", platform::MbButtons::Ok, platform::MbIcon::Information);
}

platform::ControlTemplate Make(int id, platform::ControlKind kind, const std::string& caption, platform::DluRect rect,
                               unsigned style = platform::kStyleNone, bool enabled = true)
{
    platform::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = caption;
    c.rect = rect;
    c.style = style;
    c.enabled = enabled;
    return c;
}

} // namespace

platform::DialogTemplate DacCalibrationTemplate()
{
    using K = platform::ControlKind;
    const unsigned tab = platform::kStyleTabStop;
    platform::DialogTemplate t;
    t.id = kDacCalibrationDialogId;
    t.caption = "DAC Calibration";
    t.width = 330;
    t.height = 236;
    const char* heads[5] = {"+10V", "-10V", "0V", "Gain", "Offset"};
    for (int c = 0; c < 5; ++c) t.controls.push_back(Make(-1, K::Static, heads[c], {46 + c * 48, 7, 44, 8}));
    for (int k = 0; k < kDacOutputs; ++k) {
        const int y = 18 + k * 16;
        t.controls.push_back(Make(-1, K::Static, platform::Format("DAC %d: ", k + 1), {7, y + 2, 36, 8}));
        const int ids[5] = {kPlus10[k], Minus10Id(k), ZeroId(k), GainId(k), OffsetId(k)};
        for (int c = 0; c < 5; ++c)
            t.controls.push_back(Make(ids[c], K::Edit, "", {46 + c * 48, y, 44, 12}, tab, c < 3));
    }
    const int by = 152;
    t.controls.push_back(Make(-1, K::GroupBox, "Static", {7, by, 150, 40}));
    t.controls.push_back(Make(kOutPlus10, K::PushButton, "+10V", {13, by + 12, 32, 14}, tab));
    t.controls.push_back(Make(kOutMinus10, K::PushButton, "-10V", {48, by + 12, 32, 14}, tab));
    t.controls.push_back(Make(kOutZero, K::PushButton, "0V", {83, by + 12, 28, 14}, tab));
    t.controls.push_back(Make(kCalibrate, K::PushButton, "Calibrate", {114, by + 12, 38, 14}, tab));
    t.controls.push_back(Make(-1, K::GroupBox, "Static", {163, by, 110, 40}));
    t.controls.push_back(Make(kOutPlus9, K::PushButton, "+9V", {169, by + 12, 32, 14}, tab));
    t.controls.push_back(Make(kOutMinus9, K::PushButton, "-9V", {204, by + 12, 32, 14}, tab));
    t.controls.push_back(Make(kOutCorrectedZero, K::PushButton, "0V", {239, by + 12, 28, 14}, tab));
    t.controls.push_back(Make(kWrite, K::PushButton, "&Write", {279, by + 4, 44, 14}, tab));
    t.controls.push_back(Make(kRead, K::PushButton, "&Read", {279, by + 22, 44, 14}, tab));
    t.controls.push_back(Make(platform::IDOK, K::PushButton, "OK", {100, 208, 50, 14}, tab | platform::kStyleDefault));
    t.controls.push_back(Make(platform::IDCANCEL, K::PushButton, "Cancel", {180, 208, 50, 14}, tab));
    return t;
}

CDacMuB::CDacMuB() : platform::Dialog(DacCalibrationTemplate())
{
    m_link.m_bShowErrors = 0;
    for (int k = 0; k < kDacOutputs; ++k) {
        const size_t i = static_cast<size_t>(k);
        Bind()
            .Float(kPlus10[k], &m_fPlus10[i], -kReadingLimit, kReadingLimit)
            .Float(Minus10Id(k), &m_fMinus10[i], -kReadingLimit, kReadingLimit)
            .Float(ZeroId(k), &m_fZero[i], -kZeroInputLimit, kZeroInputLimit)
            .Float(GainId(k), &m_fGain[i])
            .Float(OffsetId(k), &m_fOffset[i]);
    }
    OnCommand(kOutPlus10, [this] { OnPlus10V(); });
    OnCommand(kOutMinus10, [this] { OnMinus10V(); });
    OnCommand(kOutZero, [this] { OnZeroV(); });
    OnCommand(kCalibrate, [this] { OnCalibrate(); });
    OnCommand(kOutPlus9, [this] { OnPlus9V(); });
    OnCommand(kOutMinus9, [this] { OnMinus9V(); });
    OnCommand(kOutCorrectedZero, [this] { OnCorrectedZeroV(); });
    OnCommand(kWrite, [this] { OnWrite(); });
    OnCommand(kRead, [this] { OnRead(); });
}

int CDacMuB::DacWord(float volts)
{
    const double w = std::trunc(static_cast<double>(volts) / 10.0 * 32767.0 + 32768.0 + 0.1);
    return platform::TruncHeld<int>(std::clamp(std::isfinite(w) ? w : 32768.0, 0.0, 65535.0));
}

int CDacMuB::SendCommand(int code)
{
    m_link.m_nModel = m_nModel;
    m_nLinkResult = m_link.Link();
    if (!m_nLinkResult) return 0;
    std::vector<int64_t> words;
    if (code == CMD_SET_E2 || code == 11) words.assign(m_nDacWord.begin(), m_nDacWord.end());
    if (code == CMD_WRITE_CALIBRATION || code == CMD_READ_CALIBRATION) words = {m_nCalAddress, m_nCalLength};
    const InstrCommandFrame frame =
        InstrCommandFrame::Build(CommandSender::DacMultiChannel, static_cast<uint16_t>(code), words);
    for (uint8_t b : frame.Bytes())
        if (!m_link.WriteByte(b)) return m_nLinkResult = 0;
    return 1;
}

bool CDacMuB::SendWord(int word) { return m_link.WriteWord(static_cast<uint32_t>(word)); }
bool CDacMuB::SendByte(uint8_t byte) { return m_link.WriteByte(byte); }

const char* CDacMuB::ErrorText(int code)
{
    switch (code) {
    case 1: return "Link failed.";
    case 2: return "DAC gain out of range.";
    case 3: return "DAC offset out of range.";
    case 4: return "DAC +10V out of range.";
    case 5: return "DAC -10V out of range.";
    case 6: return "DAC 0V out of range.";
    case 7: return "DAC calibration data is not stored. Please calibrate and save.";
    // The record was written only in part: say so instead of an empty box.
    case 8: return "The calibration was not saved completely. Write the DAC calibration again.";
    default: return "";
    }
}

void CDacMuB::ShowError(int code)
{
    platform::Beep();
    platform::MessageBox(ErrorText(code), "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CDacMuB::SetAllOutputs(float volts)
{
    m_nDacWord.fill(DacWord(volts));
    SendCommand(CMD_SET_E2);
}

void CDacMuB::OnPlus10V()
{
    SetAllOutputs(10.0f);
    if (!m_nLinkResult) ShowError(1);
}

void CDacMuB::OnMinus10V()
{
    SetAllOutputs(-10.0f);
    if (!m_nLinkResult) ShowError(1);
}

void CDacMuB::OnZeroV()
{
    SetAllOutputs(0.0f);
    if (!m_nLinkResult) ShowError(1);
}

bool CDacMuB::Calibrate(bool exchange)
{
    if (exchange && !UpdateData(true)) return false;
    for (float v : m_fPlus10)
        if (std::fabs(v) < kFullScaleLow || std::fabs(v) > kFullScaleHigh) return ShowError(4), false;
    for (float v : m_fMinus10)
        if (std::fabs(v) < kFullScaleLow || std::fabs(v) > kFullScaleHigh) return ShowError(5), false;
    for (float v : m_fZero)
        if (std::fabs(v) > kZeroLimit) return ShowError(6), false;
    for (size_t k = 0; k < kDacOutputs; ++k) {
        m_fGain[k] = 20.0f / (std::fabs(m_fPlus10[k]) + std::fabs(m_fMinus10[k]));
        m_fOffset[k] = m_fZero[k];
    }
    UpdateData(false);
    for (float g : m_fGain)
        if (g < kGainLow || g > kGainHigh) return ShowError(2), false;
    for (float o : m_fOffset)
        if (o < -kOffsetLimit || o > kOffsetLimit) return ShowError(3), false;
    std::copy(m_fGain.begin(), m_fGain.end(), g_fDacGain);
    std::copy(m_fOffset.begin(), m_fOffset.end(), g_fDacOffset);
    return true;
}

void CDacMuB::OnCalibrate() { Calibrate(true); }

void CDacMuB::SendCorrected(float volts)
{
    if (std::all_of(std::begin(g_fDacGain), std::end(g_fDacGain), [](float g) { return g == 1.0f; }))
        return ShowError(7);
    for (size_t k = 0; k < kDacOutputs; ++k) m_nDacWord[k] = DacWord(g_fDacGain[k] * volts - g_fDacOffset[k]);
    SendCommand(CMD_SET_E2);
}

void CDacMuB::OnPlus9V() { SendCorrected(9.0f); }
void CDacMuB::OnMinus9V() { SendCorrected(-9.0f); }
void CDacMuB::OnCorrectedZeroV() { SendCorrected(0.0f); }

std::array<uint8_t, kDacRecordBytes> CDacMuB::RecordBytes() const
{
    std::array<uint8_t, kDacRecordBytes> bytes{};
    for (size_t k = 0; k < kDacOutputs; ++k) {
        const uint16_t words[3] = {RecordWord(std::fabs(static_cast<double>(m_fPlus10[k])), 0.0),
                                   RecordWord(std::fabs(static_cast<double>(m_fMinus10[k])), 0.0),
                                   RecordWord(static_cast<double>(m_fZero[k]), 32768.0)};
        for (size_t c = 0; c < 3; ++c) {
            const size_t at = (c * kDacOutputs + k) * 2;
            bytes[at] = static_cast<uint8_t>(words[c] & 0xFF);
            bytes[at + 1] = static_cast<uint8_t>(words[c] >> 8);
        }
    }
    return bytes;
}

void CDacMuB::OnWrite()
{
    if (!Calibrate(true)) return;
    m_link.m_nModel = m_nModel;
    if (!m_link.Link()) return ShowError(1);
    platform::GetClock().Sleep(kPrepareMs);
    m_nCalAddress = kDacRecordAddress;
    m_nCalLength = kDacRecordBytes;
    if (!SendCommand(CMD_WRITE_CALIBRATION)) return ShowError(1);
    const int step = RunMemoryHandshake(m_link);
    if (step != kMemoryWriteOk) return InfoBox(platform::Format("Error %d.", step));
    const std::array<uint8_t, kDacRecordBytes> bytes = RecordBytes();
    if (SendMemoryData(m_link, bytes) != kMemoryWriteOk) {
        InfoBox("Error 6.");
        return ShowError(8);
    }
    InfoBox("DAC gain and offset coefficients saved successfully.");
}

void CDacMuB::OnRead()
{
    m_link.m_nModel = m_nModel;
    if (!m_link.Link()) return ShowError(1);
    platform::GetClock().Sleep(kPrepareMs);
    m_nCalAddress = kDacRecordAddress;
    m_nCalLength = kDacRecordBytes;
    if (!SendCommand(CMD_READ_CALIBRATION)) return ShowError(1);
    // Every byte within the link's bound; a silent instrument changes nothing.
    std::array<int, kDacRecordBytes / 2> words{};
    for (size_t w = 0; w < words.size(); ++w) {
        bool failed = false;
        const float value = m_link.ReadUInt16(&failed);
        if (failed) return ShowError(1);
        words[w] = platform::TruncHeld<int>(value);
        if (w == 0 && words[0] == kErasedWord) return ShowError(7);
    }
    for (size_t k = 0; k < kDacOutputs; ++k) {
        m_fPlus10[k] = static_cast<float>(words[k] * 10.0 / 32768.0);
        m_fMinus10[k] = static_cast<float>(words[k + kDacOutputs] * 10.0 / 32768.0);
        m_fZero[k] = static_cast<float>((words[k + 2 * kDacOutputs] - 32768) * 10.0 / 32768.0);
    }
    UpdateData(false);
    // The same checks as "Calibrate": a record the checks refuse is shown but leaves the tables
    // as they were.
    Calibrate(false);
}

} // namespace qrx
