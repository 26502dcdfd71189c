#include "link/instrument_search.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/profile/profile.h"
#include "platform/serial/com_port.h"
#include "platform/ui/message_box.h"

namespace qrx {

int g_bInstrumentDetected = 0;

namespace {

constexpr uint32_t kAfterSearchSleepMs = 500;

AutoScanOption*& OptionSlot()
{
    static AutoScanOption* option = nullptr;
    return option;
}

} // namespace

ProfileAutoScanOption::ProfileAutoScanOption(std::string iniPath) : path_(std::move(iniPath)) {}

bool ProfileAutoScanOption::IsAutoScanEnabled()
{
    platform::Profile profile(path_);
    return profile.GetProfileInt(kAutoScanSection, kAutoScanDisabledEntry, 0) == 0;
}

void ProfileAutoScanOption::SetAutoScanEnabled(bool enabled)
{
    platform::Profile profile(path_);
    profile.CreateIfMissing();
    profile.WriteProfileInt(kAutoScanSection, kAutoScanDisabledEntry, enabled ? 0 : 1);
}

void SetAutoScanOption(AutoScanOption* option) { OptionSlot() = option; }
AutoScanOption* GetAutoScanOption() { return OptionSlot(); }

void ScanComPorts(int model, std::vector<int>& ports, ScanProgress* progress)
{
    CSerialLink link;
    link.m_nModel = model;
    link.m_bShowErrors = 0;
    if (progress) progress->ShowModeless();
    for (int n = platform::kFirstComPort; n <= platform::kLastComPort; ++n) {
        g_nComPort = n;
        if (link.OpenPort() && link.Link()) ports.push_back(n);
        if (progress) progress->SetProgress(n, platform::kLastComPort);
        platform::PumpEvents();
    }
    if (progress) progress->Destroy();
}

void DetectInstrument(InstrumentSearchHost& host, ScanProgress* progress)
{
    const int remembered = g_nComPort;
    std::vector<int> ports;
    ScanComPorts(host.Model(), ports, progress);

    if (ports.empty()) {
        g_nComPort = remembered;
    } else {
        int chosen = ports.front();
        if (std::find(ports.begin(), ports.end(), remembered) != ports.end()) chosen = remembered;
        g_nComPort = chosen;
        host.SaveConfiguration();
        g_bInstrumentDetected = 1;
        if (ports.size() > 1 && chosen != remembered) {
            char text[160];
            std::snprintf(text, sizeof text, kInstrumentDetectedFormat, chosen);
            platform::MessageBox(text, "", platform::MbButtons::Ok);
        }
    }

    // The scan's last probe left the handle on COM12 and the link flag telling about COM12:
    // drop both so the opener opens the chosen (or remembered) port.
    if (g_hComPort) g_hComPort->Close();
    g_bLinkOk = 0;
    host.SetLinkResult(host.OpenComPort());
}

void AutoDetectInstrument(InstrumentSearchHost& host, int force, int showErrors, ScanProgress* progress)
{
    if ((g_bInstrumentDetected && !force) || g_bLinkOk) return;
    AutoScanOption* option = GetAutoScanOption();
    if (!option || !option->IsAutoScanEnabled()) return;
    const int savedShowErrors = host.ShowErrors();
    host.SetShowErrors(showErrors);
    option->DisableAutoScan();
    DetectInstrument(host, progress);
    option->SetAutoScanEnabled(true);
    platform::GetClock().Sleep(kAfterSearchSleepMs);
    host.SetShowErrors(savedShowErrors);
}

} // namespace qrx
