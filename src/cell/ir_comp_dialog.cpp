// The iR Compensation dialog, its test and the document's command (see ir_comp_dialog.h).
#include "cell/ir_comp_dialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cell/filter_calc.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/command_frame.h"
#include "link/instr_command.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using namespace ir_ids;
using K = platform::ControlKind;

namespace {

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup | platform::kStyleTabStop;
// Search codes run from 0 to 7; setRange in RunTest splits each into a sensitivity code and a gain
// bit, so this limit is not the highest sensitivity code sent.
constexpr int kHighestCode = 7;
constexpr int kReload1us = 65536 - 100;
constexpr int kReload5us = 65536 - 500;
constexpr int kReload50us = 65536 - 5000;
constexpr int kReload500us = 65536 - 50000;
constexpr int kFineReadings = 1000; // trunc(0.001 s / 1 us + 0.001)

// The distance of the reload value from 65536 counts hundredths of a microsecond: 65536 - 500
// gives 5 us, 65536 - 50000 gives 500 us.
double TimeBaseUs(int reload) { return (65536.0 - reload) / 100.0; }

bool IsPwModel(int model)
{
    // An unknown model number or a name shorter than two characters counts as not Pw.
    const InstrumentModel* m = FindModelByNumber(model);
    return m && m->name.size() >= 2 && m->name.substr(0, 2) == "Pw";
}

// The first point from `from` that a smaller one follows (the peak of the decay); the last
// point when none does.
int PeakFrom(const std::vector<double>& y, int from, int last)
{
    // Equal neighbours do not end the search, only a strict fall does. Since y[j + 1] is read up
    // to `last`, `last` must be a valid index of y.
    for (int j = from; j < last; ++j)
        if (y[static_cast<size_t>(j + 1)] < y[static_cast<size_t>(j)]) return j;
    return last;
}

// The first point from peak + 4 below half the peak, at least peak + `least`; without one the
// last point examined.
int HalfDecayEnd(const std::vector<double>& y, int peak, int least)
{
    const int n = static_cast<int>(y.size());
    const double half = y[static_cast<size_t>(peak)] / 2.0;
    // Stays at the last index when the decay never falls below half, as with a time constant much
    // longer than the capture.
    int end = n - 1;
    for (int j = peak + 4; j < n; ++j) {
        if (y[static_cast<size_t>(j)] < half) {
            end = j;
            break;
        }
    }
    // A very fast decay would leave too few points for a line, so the end is pushed out to peak +
    // least and then held inside the vector: peak 10, crossing at 14 and least 5 give 15.
    return std::min(std::max(end, peak + least), n - 1);
}

} // namespace

// Least-squares line through ln(y) against t, using the common length of the two spans. For t = 0,
// 1 and y = 1, 1/e the sums give slope -1 and intercept 0. The intercept is a natural logarithm,
// so callers apply exp to get back the value at t = 0.
LogDecayFit FitLogDecay(std::span<const double> t, std::span<const double> y)
{
    LogDecayFit fit;
    const size_t n = std::min(t.size(), y.size());
    // The logarithm needs a positive argument; zero or negative values are replaced by 1e-9, which
    // pulls the line strongly downwards where they occur.
    auto lny = [&y](size_t i) { return std::log(y[i] > 0.0 ? y[i] : 1e-9); };
    if (n == 0) return fit;
    double st = 0, sy = 0, stt = 0, sty = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double ly = lny(i);
        st += t[i];
        sy += ly;
        stt += t[i] * t[i];
        sty += t[i] * ly;
        syy += ly * ly;
    }
    const double dn = static_cast<double>(n);
    const double vt = stt - st * st / dn;
    // One point, or several at the same time, define no slope; dividing by vt would fail, so the
    // first value alone sets the intercept and the slope keeps its default.
    if (n < 2 || !(vt > 0.0)) {
        fit.intercept = lny(0);
        return fit;
    }
    fit.slope = (sty - st * sy / dn) / vt;
    fit.intercept = (sy - fit.slope * st) / dn;
    const double vy = syy - sy * sy / dn;
    // When all logarithms are equal vy is 0 and the quotient is undefined; a flat line fits them
    // exactly, hence 1.
    fit.correlation = vy > 0.0 ? (sty - st * sy / dn) / std::sqrt(vt * vy) : 1.0;
    return fit;
}

platform::DialogTemplate IrCompTemplate()
{
    platform::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "iR Compensation";
    t.width = 300;
    t.height = 190;
    auto add = [&t](int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0) {
        t.controls.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
    };
    // A label and its edit form a pair; the label sits 2 units lower to line up with the text in
    // the edit, and takes id -1 because nothing addresses it later.
    auto field = [&](const char* label, int id, int x, int y, unsigned style) {
        add(-1, K::Static, label, x, y + 2, 76, 10);
        add(id, K::Edit, "", x + 78, y, 54, 12, style);
    };
    add(-1, K::GroupBox, "iR Comp Test Results", 8, 6, 142, 76);
    field("Resistance (ohm)", kResistance, 14, 18, kGroup | platform::kStyleReadOnly);
    field("RC Constant (usec)", kRcConstant, 14, 34, kTab | platform::kStyleReadOnly);
    field("Comp Level (%)", kCompLevelReached, 14, 50, kTab | platform::kStyleReadOnly);
    field("Uncomp R (ohm)", kUncompR, 14, 66, kTab | platform::kStyleReadOnly);
    add(-1, K::GroupBox, "iR Comp Test", 156, 6, 136, 96);
    field("Test &E (V)", kTestE, 160, 18, kGroup);
    field("&Step Amplitude (V)", kStepAmplitude, 160, 34, kTab);
    field("Comp &Level (%)", kCompLevel, 160, 50, kTab);
    field("O&vershoot (%)", kOvershoot, 160, 66, kTab);
    add(kTest, K::PushButton, "&Test", 238, 84, 50, 14, kGroup);
    // The tri-state style is required by ShowNextRunBox, which sets state 2 while no automatic
    // test stands behind the flag.
    add(kNextRun, K::CheckBox, "&iR Compensation for Next Run", 8, 88, 142, 10, kGroup | platform::kStyleTriState);
    add(-1, K::GroupBox, "iR Comp Enable", 8, 104, 142, 26);
    add(kOnce, K::RadioButton, "&Once", 14, 115, 60, 10, kGroup);
    add(kAlways, K::RadioButton, "Al&ways", 80, 115, 60, 10);
    add(-1, K::GroupBox, "iR Comp Mode", 156, 104, 136, 26);
    add(kAutomatic, K::RadioButton, "&Automatic", 162, 115, 60, 10, kGroup);
    add(kManual, K::RadioButton, "&Manual", 228, 115, 60, 10);
    add(-1, K::GroupBox, "Manual Compensation", 8, 134, 284, 26);
    field("&Resistance (ohm)", kManualR, 14, 144, kGroup);
    add(platform::IDOK, K::PushButton, "OK", 60, 168, 56, 14, platform::kStyleDefault | kGroup);
    add(platform::IDCANCEL, K::PushButton, "Cancel", 122, 168, 56, 14, kTab);
    add(platform::ID_HELP, K::PushButton, "&Help", 184, 168, 56, 14, kTab);
    return t;
}

CIrComp::CIrComp() : platform::Dialog(IrCompTemplate())
{
    // The ranges here are what UpdateData enforces before a test. The Once/Always pair maps its
    // button index straight onto the flag, but Automatic is the first button while its flag is 1,
    // so that pair needs the two inverting functions.
    Bind()
        .Float(kTestE, &m_fTestE, -10.0f, 10.0f)
        .Float(kStepAmplitude, &m_fStepAmplitude, 0.01f, 0.25f)
        .Float(kCompLevel, &m_fCompLevel, 0.0f, 200.0f)
        .Float(kOvershoot, &m_fOvershoot, 0.0f, 100.0f)
        .Float(kManualR, &m_fManualR, 0.0f, kIrManualRMax)
        .Radio(kOnce, &m_bIrAlways)
        .Radio(
            kAutomatic, [this] { return m_bIrAutomatic ? 0 : 1; }, [this](int i) { m_bIrAutomatic = i == 0 ? 1 : 0; });
    OnCommand(kTest, [this] { OnTest(); });
    // In automatic mode without a test there is no measured resistance to apply, so the click
    // leaves the flag alone. The box is redrawn either way, because its state must follow the flag
    // and not the click.
    OnCommand(kNextRun, [this] {
        if (!m_bIrAutomatic || m_bIrTested) m_nIrNextRun = m_nIrNextRun ? 0 : 1;
        ShowNextRunBox();
    });
    // Returning to automatic mode without a test withdraws a next-run flag that was set in manual
    // mode, where no test is needed.
    OnCommand(kAutomatic, [this] {
        m_bIrAutomatic = 1;
        if (!m_bIrTested) m_nIrNextRun = 0;
        ShowNextRunBox();
    });
    OnCommand(kManual, [this] {
        m_bIrAutomatic = 0;
        ShowNextRunBox();
    });
    OnCommand(kOnce, [this] { m_bIrAlways = 0; });
    OnCommand(kAlways, [this] { m_bIrAlways = 1; });
}

// 10000 codes per volt around 32768, so 0.025 V gives 33018 and -0.025 V gives 32518. The added
// 0.1 keeps a product that lands just under a whole number from being truncated to the code below.
int CIrComp::PotentialToCode(float volts)
{
    return platform::TruncHeld<int>(std::trunc(static_cast<double>(volts) * 10000.0 + 32768.0 + 0.1));
}

// Builds the bias as a 32-bit code and returns its upper 16 bits. 0 V gives 32768; with
// g_fDacScale at 1, 1 V gives 35962. The scale is a divisor, so it must not be zero.
int CIrComp::HighBiasWord(float volts)
{
    const double k = static_cast<double>(g_fDacScale) * 1.02564;
    const double code = (static_cast<double>(volts) * 32767.0 / 10.0 / k + 32768.0) * 65536.0 + 0.1;
    return static_cast<int>(platform::TruncHeld<uint32_t>(std::trunc(code)) >> 16);
}

// Maps 0 to 10 onto 0 to 65535 and holds anything outside at the ends; 5 gives 32767 and the
// ramp's ceiling of 9.999 gives 65528.
int CIrComp::CompToCode(float x)
{
    x = std::clamp(x, 0.0f, 10.0f);
    return platform::TruncHeld<int>(std::trunc(static_cast<double>(x) * 65535.0 / 10.0 + 0.1));
}

// Amperes per volt of reading, one decade per code: code 3 is 0.001, or 0.0001 in gain mode 3. A
// code outside 0 to 8 gives 0, which callers must test before taking the reciprocal.
float CIrComp::StageToSensitivity(int code) const
{
    if (code < 0 || code > 8) return 0.0f;
    float s = static_cast<float>(std::pow(10.0, -code));
    if (m_nGainMode == 3) s /= 10.0f;
    return s;
}

// An untested automatic mode shows the third state whatever m_nIrNextRun holds; otherwise the box
// mirrors the flag.
void CIrComp::ShowNextRunBox() { CheckItem(kNextRun, (m_bIrAutomatic && !m_bIrTested) ? 2 : (m_nIrNextRun ? 1 : 0)); }

void CIrComp::ShowResults(bool levelWithSpaces)
{
    SetItemText(kResistance, platform::Format("%.1f", static_cast<double>(m_fIrRu)));
    SetItemText(kRcConstant,
                m_fIrRc > 10000.0f ? std::string(">10000") : platform::Format("%.1f", static_cast<double>(m_fIrRc)));
    SetItemText(kCompLevelReached,
                platform::Format(levelWithSpaces ? "%.1f   " : "%.1f", static_cast<double>(m_fIrLevelReached)));
    SetItemText(kUncompR, platform::Format("%.1f", static_cast<double>(m_fIrUncompR)));
}

bool CIrComp::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    // The opener sets m_nModel after construction, so the link can take it only here, not in the
    // constructor.
    m_link.m_nModel = m_nModel;
    ShowNextRunBox();
    if (m_bIrTested) ShowResults(false);
    return focus;
}

// Only a return value of exactly 1 counts as success; every other result is reported as a failure.
bool CIrComp::SendCommand(int code, std::initializer_list<int64_t> words)
{
    return qrx::SendCommand(m_link, CommandSender::IrDialog, static_cast<uint16_t>(code),
                            std::span<const int64_t>(words.begin(), words.size())) == 1;
}

bool CIrComp::Send(int code, std::initializer_list<int64_t> words, uint32_t waitMs)
{
    // A failed command returns at once without the wait, so chained calls in RunTest stop at the
    // first failure.
    if (!SendCommand(code, words)) return false;
    if (waitMs) platform::SleepPumping(waitMs);
    return true;
}

int CIrComp::RelationFor(int code, bool modelException) const
{
    if (modelException && IsPwModel(m_nModel)) return 1;
    // Falls by one per sensitivity code: code 0 gives 5, code 3 gives 2, and codes from 5 up give
    // 0.
    return std::clamp(5 - code, 0, 6);
}

bool CIrComp::ReadValues(int count, int bytes, uint32_t perByteMs, double* out)
{
    for (int i = 0; i < count; ++i) {
        bool failed = false;
        const float v = m_link.ReadUInt(bytes, perByteMs, &failed);
        // The first failed read ends the loop, leaving the rest of `out` untouched, so callers
        // must not use the buffer after false.
        if (failed) return false;
        out[i] = static_cast<double>(v);
    }
    return true;
}

// Runs one step between m_nLowStep and m_nHighStep, which must be set beforehand, and fills `out`
// with `before` readings ahead of the step followed by `after` readings behind it. `out` must have
// room for both; the fine search asks for 1100.
bool CIrComp::Capture(int reload, int clock, int conversions, int before, int after, double* out)
{
    if (!SendCommand(CMD_STEP_RESPONSE, {m_nLowStep, m_nHighStep, reload, clock, conversions, before, after}))
        return false;
    // A reading takes one time base; a byte may wait that long and the slack.
    const uint32_t perByte = kIrReadSlackMs + platform::TruncHeld<uint32_t>(TimeBaseUs(reload) / 1000.0) + 1;
    if (!ReadValues(before + after, 3, perByte, out)) return false;
    // Each reading arrives as the sum of its conversions; the division gives the mean, so captures
    // with 2 and with 256 conversions share one scale.
    for (int i = 0; i < before + after; ++i) out[i] /= conversions;
    return true;
}

// Results of the sends are ignored on purpose of order: a command that fails must not keep the
// later ones, above all the cell-off, from being tried.
void CIrComp::Fail()
{
    // Whatever the link still carries: no compensation, the range back, the cell off.
    SendCommand(CMD_SET_IR_COMP, {0});
    SendCommand(CMD_SET_IR_RANGE, {0});
    SendCommand(CMD_CELL_OFF);
    platform::Beep();
    platform::MessageBox(kIrLinkFailed, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CIrComp::OnTest()
{
    // An entry out of range stops here, before the instrument is touched.
    if (!UpdateData(true)) return;
    m_link.m_nModel = m_nModel;
    // Without a link no command has been sent, so only the message is shown and Fail is not
    // needed.
    if (!m_link.Link()) {
        platform::Beep();
        platform::MessageBox(kIrLinkFailed, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return;
    }
    bool ok = false;
    {
        // The inner block ends the wait cursor before Fail opens its message box.
        platform::WaitCursor wait;
        ok = RunTest();
    }
    if (!ok) Fail();
}

// Finds a current range, fits Ru and RC to the decay after a small step, then raises the
// compensation level until the target, the output limit or a rejected step. False means a command
// or read failed, and OnTest then calls Fail.
bool CIrComp::RunTest()
{
    // 2. The step around the test potential.
    m_nLowStep = PotentialToCode(-m_fStepAmplitude / 2.0f);
    m_nHighStep = PotentialToCode(m_fStepAmplitude / 2.0f);
    // 3. Prepare.
    m_bStabCapOn = 0;
    // The chain stops at the first failure, so the cell is switched on only after potential,
    // filters, gain and zero compensation have been accepted.
    if (!Send(CMD_SET_E1, {m_nLowStep}, 50) || !Send(CMD_SET_E_BIAS, {HighBiasWord(m_fTestE)}, 50) ||
        !Send(CMD_SET_IR_COMP, {0}, 50) || !Send(CMD_SET_IR_RANGE, {0}, 50) || !Send(CMD_SET_FILTERS, {0, 0, 1}, 50) ||
        !Send(CMD_STAB_CAP_OFF, {}, 50) || !Send(CMD_SET_GAIN_STAGES, {0, 0, 0}, 50) || !Send(CMD_CELL_ON, {}, 50) ||
        !Send(CMD_MERCURY_DROP, {}, 1000))
        return false;

    // 4. Coarse range search at 1 us a reading.
    m_nReload = kReload1us;
    int k = 3;
    m_nSensCode = 3;
    m_bOverRange = 0;
    auto setRange = [this](int code, bool modelException, uint32_t filterWait, uint32_t sensWait) {
        if (!Send(CMD_SET_FILTERS, {0, RelationFor(m_nSensCode, modelException), 1}, filterWait)) return false;
        // Codes 6 and 7 reuse the sensitivity of the code below and add the gain bit: 5 is
        // sensitivity 5 without gain, 6 is sensitivity 5 with it, 7 is sensitivity 6 with it.
        m_nGainC = code < 6 ? 0 : 1;
        m_nSensCode = code < 6 ? code : code - 1;
        if (!Send(CMD_SET_SENSITIVITY, {m_nSensCode}, sensWait)) return false;
        return Send(CMD_SET_GAIN_STAGES, {0, 0, m_nGainC}, 50);
    };
    auto amplitude = [](const double* v, int n) {
        const auto [lo, hi] = std::minmax_element(v, v + n);
        return std::max(std::fabs(ReadingVolts(*lo)), std::fabs(ReadingVolts(*hi)));
    };
    // Each pass moves one decade. A signal above 2 V lowers k and sets m_bOverRange, and the next
    // signal within limits is then accepted even if small, which stops the search swinging between
    // two codes. For example, 0.05 V at code 3, 3 V at code 4, then 0.05 V again at code 3 ends
    // the search at 3.
    for (;;) {
        if (!setRange(k, true, 0, 0)) return false;
        if (!Capture(m_nReload, 10, 2, 100, 10, m_values.data())) return false;
        const double a = amplitude(m_values.data(), 110);
        if (a > 2.0) {
            if (k == 0) break;
            --k;
            m_bOverRange = 1;
            continue;
        }
        if (a > 0.15 || m_bOverRange || k == kHighestCode) break;
        ++k;
    }

    // 5. Fine range search with 256 conversions a reading and 1 ms after the step.
    m_bOverRange = 0;
    double h = 0.0;
    const int n = kFineReadings;
    for (;;) {
        if (!setRange(k, false, 10, 10)) return false;
        // Taken from k, not from m_nSensCode: for codes 6 and 7 the two differ by the decade that
        // the gain bit adds.
        h = StageToSensitivity(k);
        if (!Capture(m_nReload, 10, 256, 100, n, m_values.data())) return false;
        const double a = amplitude(m_values.data(), 100 + n);
        if (a > 9.0) {
            if (k == 0) break;
            --k;
            m_bOverRange = 1;
            continue;
        }
        if (a > 0.15 || m_bOverRange || k == kHighestCode) break;
        ++k;
    }

    // 6. Ru and RC from the decay.
    double mean = 0.0;
    for (int i = 0; i < 100; ++i) mean += m_values[static_cast<size_t>(i)];
    // The mean of the 100 readings before the step is the baseline current, subtracted from every
    // later reading.
    const double i0 = ReadingVolts(mean / 100.0) * h;
    std::vector<double> y(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        y[static_cast<size_t>(j)] = std::fabs(i0 - ReadingVolts(m_values[static_cast<size_t>(100 + j)]) * h);
    // The more sensitive ranges skip the first points when looking for the peak. Code 7 gives 1e-7
    // and starts at 10; in gain mode 3 it gives 1e-8 and starts at 50.
    const int start = h < 1e-7 ? 50 : (h < 1e-6 ? 10 : 0);
    const int p = PeakFrom(y, start, n - 1);
    const int e = HalfDecayEnd(y, p, 5);
    const double base = TimeBaseUs(m_nReload) * 1e-6;
    auto fitOver = [base](const std::vector<double>& ys, int first, int last) {
        std::vector<double> tt, yy;
        for (int j = first; j < last; ++j) {
            // The first reading after the step lies one time base after it, hence j + 1. Times
            // count from the step even when the fit starts later, so the intercept belongs to the
            // step itself.
            tt.push_back((j + 1) * base);
            yy.push_back(ys[static_cast<size_t>(j)]);
        }
        return FitLogDecay(tt, yy);
    };
    const LogDecayFit fit = fitOver(y, p, std::max(e, p + 2));
    // At the instant of the step the capacitance carries no voltage yet, so the extrapolated
    // current is amplitude over Ru: 0.05 V and 0.0005 A give 100 ohm.
    const double ru = m_fStepAmplitude / std::exp(fit.intercept);
    // A result that is not finite becomes 0, which makes the full-compensation value c below 0 as
    // well.
    m_fIrRu = std::isfinite(ru) ? static_cast<float>(ru) : 0.0f;
    auto rcOf = [](const LogDecayFit& f) {
        // The slope is -1/RC per second; -1000 gives 1000 us. A flat line has no time constant and
        // is reported as the 1e9 ceiling.
        const double rc = f.slope != 0.0 ? std::fabs(1.0 / f.slope) * 1e6 : 1e9;
        return static_cast<float>(std::min(rc, 1e9));
    };
    m_fIrRc = rcOf(fit);
    SetItemText(kResistance, platform::Format("%.1f", static_cast<double>(m_fIrRu)));
    platform::PumpEvents();

    // 7. A slow decay is captured again on a longer time base.
    if (m_fIrRc > 2000.0f) {
        // The first capture spans only 1000 us, too little of a slow decay. An RC of 30000 us
        // selects the 50 us base, whose 400 readings span 20 ms. Only RC is replaced afterwards;
        // Ru keeps its value from the first fit.
        int clock = 20;
        m_nReload = kReload5us;
        if (m_fIrRc > 200000.0f) {
            m_nReload = kReload500us;
            clock = 200;
        } else if (m_fIrRc > 20000.0f) {
            m_nReload = kReload50us;
            clock = 50;
        }
        if (!Capture(m_nReload, clock, 2, 100, 400, m_values.data())) return false;
        double mean2 = 0.0;
        for (int i = 0; i < 100; ++i) mean2 += m_values[static_cast<size_t>(i)];
        const double j0 = ReadingVolts(mean2 / 100.0) * h;
        std::vector<double> y2(400);
        // The decay's size, whichever way the converter's reading moves.
        for (size_t j = 0; j < y2.size(); ++j) y2[j] = std::fabs(j0 - ReadingVolts(m_values[100 + j]) * h);
        // The peak is looked for among the first 20 points only, so noise late in a long capture
        // cannot be taken for it.
        const int p2 = PeakFrom(y2, 0, 19);
        const int e2 = HalfDecayEnd(y2, p2, 10);
        const double base2 = TimeBaseUs(m_nReload) * 1e-6;
        std::vector<double> tt, yy;
        for (int j = p2; j < std::max(e2, p2 + 2); ++j) {
            tt.push_back((j + 1) * base2);
            yy.push_back(y2[static_cast<size_t>(j)]);
        }
        m_fIrRc = rcOf(FitLogDecay(tt, yy));
    }
    // 8.
    SetItemText(kRcConstant,
                m_fIrRc > 10000.0f ? std::string(">10000") : platform::Format("%.1f", static_cast<double>(m_fIrRc)));
    platform::PumpEvents();

    // 9. Compensation at the experiment's converter stage.
    const double hs = StageToSensitivity(m_nIrStage);
    m_fIrRsense = hs > 0.0 ? static_cast<float>(1.0 / hs) : 0.0f;
    const double rs = m_fIrRsense;
    const double level = m_fCompLevel;
    double c = 0.0;
    if (rs > 0.0) {
        // c is the output, on a 0 to 10 scale, that would compensate all of Ru. With rs 1000 and a
        // level of 100 %, Ru 50 stays in range 0 with c = 5, while Ru 200 exceeds rs / 10 and
        // takes range 1 with c = 2.
        if (rs / 10.0 < m_fIrRu * level / 100.0) {
            m_nIrRange = 1;
            c = m_fIrRu / rs * 10.0;
        } else {
            m_nIrRange = 0;
            c = m_fIrRu / rs * 100.0;
        }
    }
    m_nSensCode = m_nIrStage;
    if (!Send(CMD_SET_FILTERS, {0, RelationFor(m_nIrStage, true), 1}, 0) ||
        !Send(CMD_SET_SENSITIVITY, {m_nIrStage}, 50) || !Send(CMD_SET_GAIN_STAGES, {0, 0, m_nGainC}, 50) ||
        !Send(CMD_SET_IR_RANGE, {m_nIrRange}, 50))
        return false;

    // 10.-13. The level ramp.
    auto compensated = [&](double current) {
        double r = current / 10.0 * rs;
        if (m_nIrRange == 0) r /= 10.0;
        return r;
    };
    // -1 cannot equal a level, since g is never negative; it means the capacitor has not been
    // tried.
    double g = 0.0, current = 0.0, remembered = -1.0;
    const double hCheck = hs;
    for (;;) {
        // Steps shrink as the level nears full compensation: 5 up to 80, 2 up to 90, then 1. The
        // clamp makes the ramp end exactly on the requested level, for example 90, 91, 92, 92.5.
        g += g < 80.0 ? 5.0 : (g < 90.0 ? 2.0 : 1.0);
        g = std::min(g, level);
        current = c * g / 100.0;
        bool last = false;
        if (current > 10.0) {
            platform::MessageBox(kIrMaxCompLimited, "Information", platform::MbButtons::Ok,
                                 platform::MbIcon::Information);
            current = 9.999;
            // The level is worked back from the held output so that both still agree: c = 20
            // reaches 11 at 55 %, is held at 9.999 and becomes 49.995 %.
            g = 9.999 / c * 100.0;
            last = true;
        }
        if (!Send(CMD_SET_IR_COMP, {CompToCode(static_cast<float>(current))}, 50)) return false;
        if (m_fIrRc < 1000.0f) m_nReload = kReload5us;
        else if (m_fIrRc > 1000.0f && m_fIrRc <= 10000.0f) m_nReload = kReload50us;
        else if (m_fIrRc > 10000.0f) m_nReload = kReload500us;
        bool accepted = false;
        for (;;) {
            if (!SendCommand(CMD_STEP_CHECK, {m_nLowStep, m_nHighStep, m_nReload, 25, 1, 1, 500})) return false;
            // The first byte may come only after all 501 readings: at 500 us each that is 250 ms,
            // plus 1 and the slack.
            const uint32_t perByte =
                kIrReadSlackMs + platform::TruncHeld<uint32_t>(TimeBaseUs(m_nReload) * 501 / 1000.0) + 1;
            double r[3] = {};
            if (!ReadValues(3, 2, perByte, r)) return false;
            const double d12 = (r[1] - r[0]) / 32768.0 * 10.0 * hCheck;
            const double d13 = (r[2] - r[0]) / 32768.0 * 10.0 * hCheck;
            // A second reading above the first passes outright; one below it passes only if the
            // dip is small against the total change. With a 10 % limit, -0.2 against 4 is 5 % and
            // passes. The zero test on d13 keeps the division defined and rejects a step without
            // any change.
            accepted = d12 > 0.0 || (d13 != 0.0 && std::fabs(d12) / std::fabs(d13) < m_fOvershoot / 100.0);
            // The capacitor flag bounds this loop to two checks per level, and to one once the
            // capacitor is in.
            if (accepted || m_bStabCapOn) break;
            // Once before a level is given up, the stabilizing capacitor is switched in.
            if (!Send(CMD_STAB_CAP_ON, {}, 50)) return false;
            m_bStabCapOn = 1;
            remembered = g;
        }
        if (accepted) {
            m_fIrLevelReached = static_cast<float>(g);
            m_fIrCompR = static_cast<float>(compensated(current));
            m_fIrUncompR = std::max(0.0f, m_fIrRu - m_fIrCompR);
            SetItemText(kCompLevelReached, platform::Format("%.1f   ", g));
            SetItemText(kUncompR, platform::Format("%.1f", static_cast<double>(m_fIrUncompR)));
            platform::PumpEvents();
            if (last || !(g < level && current < 9.99)) break;
            continue;
        }
        // The level that brought the capacitor in failed again with it, so it did not help and is
        // taken out. If a higher level fails later, it stays in.
        if (g == remembered) {
            if (!Send(CMD_STAB_CAP_OFF, {}, 0)) return false;
            m_bStabCapOn = 0;
        }
        // The rejected level is lowered before it is reported, 45 to 40 or 82 to 80, and never
        // below 0.
        if (g < 80.0) g -= 5.0;
        else if (g <= 89.0) g -= 2.0;
        else g -= 1.0;
        g = std::max(g, 0.0);
        current = c * g / 100.0;
        break;
    }

    // 14. The result; compensation off and the cell off until a run applies it.
    m_fIrLevelReached = static_cast<float>(g);
    m_fIrCompR = static_cast<float>(compensated(current));
    m_fIrUncompR = std::max(0.0f, m_fIrRu - m_fIrCompR);
    ShowResults(false);
    // Both flags must be set before ShowNextRunBox, which would otherwise still draw the untested
    // state.
    m_bIrTested = 1;
    m_nIrNextRun = 1;
    ShowNextRunBox();
    platform::Beep();
    if (!Send(CMD_SET_IR_RANGE, {0}, 0) || !Send(CMD_SET_IR_COMP, {0}, 0) || !Send(CMD_CELL_OFF, {}, 0)) return false;
    return true;
}

// ---- the command ----------------------------------------------------------------------------

void CLbDoc::OnIrCompensation()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    ParamSet& p = m_presentParams;
    ClampScanRate();
    // The converter stage of the present setup; a test made at another one no longer holds.
    CFilterCalc filter;
    FillFilterFromPresentSet(filter, p, m_nHwOptionMode);
    filter.ChooseGainStages();
    // Only automatic mode depends on the test. The comparison must come before m_nIrStage is
    // overwritten below, or a changed stage would go unnoticed.
    if (m_bIrAutomatic && m_nIrStage != filter.m_nStage1) {
        m_bIrTested = 0;
        m_nIrNextRun = 0;
    }
    m_nIrStage = filter.m_nStage1;
    // The gain mode from the instrument's hardware option.
    m_nHwOptionMode = 0;
    CSerialLink link;
    link.m_nModel = m_nModel;
    if (link.Link()) {
        CInstrCommand cmd;
        cmd.m_nModel = m_nModel;
        switch (cmd.QueryHardwareOption()) {
        case 3: m_nHwOptionMode = 1; break;
        case 4: m_nHwOptionMode = 2; break;
        case 5: m_nHwOptionMode = 3; break;
        default: break;
        }
    }

    // The dialog works on copies, so results of a test made in it are lost on Cancel; the stage
    // and gain mode updated above remain in the document.
    CIrComp dlg;
    dlg.m_fTestE = m_fTestE;
    dlg.m_fStepAmplitude = m_fStepAmplitude;
    dlg.m_fCompLevel = m_fCompLevel;
    dlg.m_fOvershoot = m_fOvershoot;
    dlg.m_fManualR = m_fManualR;
    dlg.m_bIrTested = m_bIrTested;
    dlg.m_nIrNextRun = m_nIrNextRun;
    dlg.m_bIrAlways = m_bIrAlways;
    dlg.m_bIrAutomatic = m_bIrAutomatic;
    dlg.m_nTechnique = p.m_nTechnique;
    dlg.m_nModel = m_nModel;
    dlg.m_nIrStage = m_nIrStage;
    dlg.m_nIrRange = m_nIrRange;
    dlg.m_nGainMode = m_nHwOptionMode;
    dlg.m_fIrRu = m_fIrRu;
    dlg.m_fIrRc = m_fIrRc;
    dlg.m_fIrLevelReached = m_fIrLevelReached;
    dlg.m_fIrCompR = p.m_fIrCompTestR;
    dlg.m_fIrUncompR = p.m_fIrCompDiffR;
    if (dlg.DoModal() == platform::IDCANCEL) return;

    m_fTestE = dlg.m_fTestE;
    m_fStepAmplitude = dlg.m_fStepAmplitude;
    m_fCompLevel = dlg.m_fCompLevel;
    m_fOvershoot = dlg.m_fOvershoot;
    m_fManualR = dlg.m_fManualR;
    m_bIrTested = dlg.m_bIrTested;
    m_nIrNextRun = dlg.m_nIrNextRun;
    m_bIrAlways = dlg.m_bIrAlways;
    m_bIrAutomatic = dlg.m_bIrAutomatic;
    m_nIrRange = dlg.m_nIrRange;
    m_fIrRu = dlg.m_fIrRu;
    m_fIrRc = dlg.m_fIrRc;
    m_fIrLevelReached = dlg.m_fIrLevelReached;
    p.m_fIrCompTestR = dlg.m_fIrCompR;
    p.m_fIrCompDiffR = dlg.m_fIrUncompR;
    // Manual mode replaces the range copied from the dialog. The stage's resistance rs is the most
    // that can be compensated: with rs 1000, an entry of 1500 is cut to 1000 and uses range 1,
    // while 80 is not above rs / 10 and uses range 0.
    if (!m_bIrAutomatic) {
        const float h = dlg.StageToSensitivity(m_nIrStage);
        const float rs = h > 0.0f ? 1.0f / h : 0.0f;
        if (rs > 0.0f && m_fManualR > rs) {
            platform::MessageBox(kIrManualAdjusted, "Warning!", platform::MbButtons::Ok);
            m_fManualR = rs;
        }
        m_nIrRange = m_fManualR > rs / 10.0f ? 1 : 0;
    }
}

} // namespace qrx
