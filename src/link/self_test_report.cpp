#include "link/self_test_report.h"

#include <cmath>

#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

constexpr const char* kOutOfRange = "Out of range!";
constexpr const char* kStageNames[3] = {"1st", "2nd", "3rd"};
constexpr const char* kMonthNames[12] = {"Jan-", "Feb-", "Mar-", "Apr-", "May-", "Jun-",
                                         "Jul-", "Aug-", "Sep-", "Oct-", "Nov-", "Dec-"};

// Brief layout: a value fails above its limit. Detailed layout: at its limit too.
bool Fails(float magnitude, float limit, bool detailed) { return detailed ? magnitude >= limit : magnitude > limit; }

} // namespace

float PercentError(float ratio) { return (ratio - 1.0f) * 100.0f; }

bool GalvanostatInBand(float difference)
{
    const float half = std::fabs(difference) / 2.0f;
    return !(half < SelfTestLimits::kGalvanostatLow || half > SelfTestLimits::kGalvanostatHigh);
}

bool SelfTestPasses(const SelfTestResults& r)
{
    using L = SelfTestLimits;
    if (std::fabs(r.fEOffset) > L::kOffsetVolts) return false;
    for (int k = 0; k < 6; ++k) {
        if (std::fabs(r.fI1Offset[k]) > L::kOffsetVolts) return false;
        if (r.bSecondChannel && std::fabs(r.fI2Offset[k]) > L::kOffsetVolts) return false;
        if (std::fabs(PercentError(r.fSensRatio[k])) > L::kSensPercent[k]) return false;
    }
    for (float g : r.fGainRatio)
        if (std::fabs(PercentError(g)) > L::kGainPercent) return false;
    if (r.fGalvanostat != 0.0f && !GalvanostatInBand(r.fGalvanostat)) return false;
    return true;
}

std::vector<std::string> SelfTestDigitalLines(const SelfTestResults& r)
{
    std::string date = (r.nRomMonth >= 1 && r.nRomMonth <= 12) ? kMonthNames[r.nRomMonth - 1] : "";
    date += std::to_string(r.nRomYear);
    return {"Digital circuitry test results:", platform::Format("    ROM version: %.2f", r.nRomVersion / 100.0),
            platform::Format("    ROM revision date: %i-%s", r.nRomDay, date.c_str())};
}

SelfTestReport SelfTestAnalogLines(const SelfTestResults& r)
{
    using L = SelfTestLimits;
    using platform::Format;
    SelfTestReport rep;
    auto& out = rep.lines;
    const bool detailed = r.bDetailed != 0;
    // The marker of a detailed line (clears the verdict when it fails).
    auto marker = [&](bool fails) -> const char* {
        if (fails) rep.passed = false;
        return fails ? kOutOfRange : "";
    };
    auto galvanostat = [&] {
        if (!r.bGalvanostatTest) return;
        if (!GalvanostatInBand(r.fGalvanostat)) {
            out.push_back(Format("Galvanostat reading = %.4f    %s", static_cast<double>(r.fGalvanostat), kOutOfRange));
            rep.passed = false;
        } else {
            out.emplace_back("Galvanostat test OK.");
        }
        out.emplace_back();
    };

    out.emplace_back();
    if (!detailed) {
        if (!Fails(std::fabs(r.fEOffset), L::kOffsetVolts, false)) {
            out.emplace_back("Potential offset test OK.");
        } else {
            out.push_back(Format("E offset (V) = %.4f", static_cast<double>(r.fEOffset)));
            rep.passed = false;
        }
        out.emplace_back();
        auto offsets = [&](const std::array<float, 6>& values, const char* name, const char* ok) {
            bool any = false;
            for (int k = 1; k <= 6; ++k) {
                const float v = values[static_cast<size_t>(k - 1)];
                if (!Fails(std::fabs(v), L::kOffsetVolts, false)) continue;
                out.push_back(Format("%s offset (1e-%dA/V) = %.4f", name, k, static_cast<double>(v)));
                any = true;
            }
            if (any) rep.passed = false;
            else out.emplace_back(ok);
            out.emplace_back();
        };
        offsets(r.fI1Offset, "i1", "Channel 1 offset test OK.");
        if (r.bSecondChannel) offsets(r.fI2Offset, "i2", "Channel 2 offset test OK.");
        bool any = false;
        for (int k = 1; k <= 6; ++k) {
            const float e = PercentError(r.fSensRatio[static_cast<size_t>(k - 1)]);
            if (!Fails(std::fabs(e), L::kSensPercent[static_cast<size_t>(k - 1)], false)) continue;
            out.push_back(Format("Sensitivity (1e-%dA/V) error = %.2f%s", k, static_cast<double>(e), "%"));
            any = true;
        }
        if (any) rep.passed = false;
        else out.emplace_back("Sensitivity test OK.");
        out.emplace_back();
        any = false;
        for (int g = 0; g < 3; ++g) {
            const float e = PercentError(r.fGainRatio[static_cast<size_t>(g)]);
            if (!Fails(std::fabs(e), L::kGainPercent, false)) continue;
            out.push_back(Format("%s gain stage error = %.2f%s", kStageNames[g], static_cast<double>(e), "%"));
            any = true;
        }
        if (any) rep.passed = false;
        else out.emplace_back("Gain stages test OK.");
        out.emplace_back();
        galvanostat();
    } else {
        out.push_back(Format("    E1 offset (V) = %.4f    %s", static_cast<double>(r.fEOffset),
                             marker(Fails(std::fabs(r.fEOffset), L::kOffsetVolts, true))));
        out.emplace_back();
        auto offsets = [&](const std::array<float, 6>& values, const char* title, const char* name) {
            out.emplace_back(title);
            for (int k = 1; k <= 6; ++k) {
                const float v = values[static_cast<size_t>(k - 1)];
                out.push_back(Format("    %s offset (1e-%dA/V) = %.4f    %s", name, k, static_cast<double>(v),
                                     marker(Fails(std::fabs(v), L::kOffsetVolts, true))));
            }
            out.emplace_back();
        };
        offsets(r.fI1Offset, "Channel 1 Offset:", "i1");
        if (r.bSecondChannel) offsets(r.fI2Offset, "Channel 2 Offset:", "i2");
        out.emplace_back("Channel 1 Sensitivity Scale:");
        for (int k = 1; k <= 6; ++k) {
            const float e = PercentError(r.fSensRatio[static_cast<size_t>(k - 1)]);
            out.push_back(Format("Sensitivity (1e-%dA/V) error = %.2f%s    %s", k, static_cast<double>(e), "%",
                                 marker(Fails(std::fabs(e), L::kSensPercent[static_cast<size_t>(k - 1)], true))));
        }
        out.emplace_back();
        out.emplace_back("Current 1 Gain:");
        for (int g = 0; g < 3; ++g) {
            const float e = PercentError(r.fGainRatio[static_cast<size_t>(g)]);
            out.push_back(Format("    %s gain stage error = %.2f%s    %s", kStageNames[g], static_cast<double>(e), "%",
                                 marker(Fails(std::fabs(e), L::kGainPercent, true))));
        }
        out.emplace_back();
        galvanostat();
    }
    out.emplace_back(rep.passed ? "Analog circuitry test OK." : "Analog circuitry test error! See details above.");
    return rep;
}

SelfTestReport WriteSelfTestReport(const SelfTestResults& r)
{
    SelfTestReport rep = SelfTestAnalogLines(r);
    std::vector<std::string> lines = SelfTestDigitalLines(r);
    lines.insert(lines.end(), rep.lines.begin(), rep.lines.end());
    rep.lines = std::move(lines);
    return rep;
}

platform::DialogTemplate SelfTestReportTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kSelfTestReportDialogId;
    t.caption = "Hardware Test Results";
    t.width = 280;
    t.height = 236;
    platform::ControlTemplate edit;
    edit.id = kSelfTestReportEditId;
    edit.kind = ControlKind::Edit;
    edit.rect = {7, 7, 266, 200};
    edit.style =
        platform::kStyleMultiline | platform::kStyleReadOnly | platform::kStyleVScroll | platform::kStyleTabStop;
    platform::ControlTemplate ok;
    ok.id = platform::IDOK;
    ok.kind = ControlKind::PushButton;
    ok.caption = "OK";
    ok.rect = {81, 214, 50, 14};
    ok.style = platform::kStyleDefault | platform::kStyleTabStop;
    t.controls.push_back(ok);
    platform::ControlTemplate help = ok;
    help.id = platform::ID_HELP;
    help.caption = "&Help";
    help.rect = {149, 214, 50, 14};
    help.style = platform::kStyleTabStop;
    t.controls.push_back(help);
    // The box comes last in the tab order: the focus starts on OK and the report is not shown
    // all selected.
    t.controls.push_back(edit);
    return t;
}

CSelftest::CSelftest() : platform::Dialog(SelfTestReportTemplate()) {}

void CSelftest::AppendLine()
{
    platform::Control box = Item(kSelfTestReportEditId);
    box.SetText(box.GetText() + m_strLine + "\r\n");
}

void CSelftest::Wait(int ms)
{
    if (ms > 0) platform::GetClock().Sleep(static_cast<uint32_t>(ms));
}

bool CSelftest::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    for (const std::string& line : SelfTestDigitalLines(m_results)) {
        m_strLine = line;
        AppendLine();
    }
    WriteAnalogResults();
    return true;
}

void CSelftest::WriteAnalogResults()
{
    const SelfTestReport rep = SelfTestAnalogLines(m_results);
    for (const std::string& line : rep.lines) {
        m_strLine = line;
        AppendLine();
    }
    m_bPassed = rep.passed ? 1 : 0;
    platform::Beep();
    if (!rep.passed) {
        Wait(200);
        platform::Beep();
    }
}

} // namespace qrx
