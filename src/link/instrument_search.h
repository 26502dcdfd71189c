// The search for the instrument on the COM ports: try COM1..COM12 with the link check,
// settle on an answering port, and the guarded entry point used before runs and tests.
//
// The document supplies what the search needs of it through InstrumentSearchHost; the
// application's automatic-search option is read and written through AutoScanOption (the
// profile keeps it inverted as "AutoscanDisabledOnStartup" in section "CLbApp", and holds it
// as off while a search runs, so a program that ends during a search does not search again at
// the next start).
#pragma once

#include <string>
#include <vector>

#include "link/auto_scan_progress.h"

namespace qrx {

// Set when a search has found at least one answering port; never cleared while the program
// runs.
extern int g_bInstrumentDetected;

inline constexpr const char* kInstrumentDetectedFormat =
    "Instrument detected on COM %d.\n\nTo change COM ports, use the Setup > System command.";

class InstrumentSearchHost {
public:
    virtual ~InstrumentSearchHost() = default;
    virtual int Model() const = 0;
    // Writes the configuration after the port number changed.
    virtual void SaveConfiguration() = 0;
    // The document's port opener (opens g_nComPort unless the link flag is set).
    virtual int OpenComPort() = 0;
    virtual void SetLinkResult(int result) = 0;
    virtual int ShowErrors() const = 0;
    virtual void SetShowErrors(int show) = 0;
};

// The application's automatic-search option.
class AutoScanOption {
public:
    virtual ~AutoScanOption() = default;
    virtual bool IsAutoScanEnabled() = 0;
    // Sets the option and writes the profile at once.
    virtual void SetAutoScanEnabled(bool enabled) = 0;
    void DisableAutoScan() { SetAutoScanEnabled(false); }
};

// The option kept in the program's INI profile.
class ProfileAutoScanOption final : public AutoScanOption {
public:
    // `iniPath`: the program's profile; the application passes platform::IniPath().
    explicit ProfileAutoScanOption(std::string iniPath);
    bool IsAutoScanEnabled() override;
    void SetAutoScanEnabled(bool enabled) override;

private:
    std::string path_;
};

inline constexpr const char* kAutoScanSection = "CLbApp";
inline constexpr const char* kAutoScanDisabledEntry = "AutoscanDisabledOnStartup";

// The application's option object (installed by the application; none: no search).
void SetAutoScanOption(AutoScanOption* option);
AutoScanOption* GetAutoScanOption();

// Tries COM1..COM12 in order with the link check of `model` (port errors silent) and appends
// every port that answers. `progress` (may be null) is shown, advanced after every port, with
// events pumped, and destroyed.
void ScanComPorts(int model, std::vector<int>& ports, ScanProgress* progress);

// The search: scan, choose the port, save, report a changed port, open the chosen port (the
// link state of the scan's last probe is cleared first, so the chosen port is what opens).
// The open result goes to the host's link result.
void DetectInstrument(InstrumentSearchHost& host, ScanProgress* progress);

// The guarded search (force, show errors) of the run start, the hardware test and the System
// dialog.
void AutoDetectInstrument(InstrumentSearchHost& host, int force, int showErrors, ScanProgress* progress);

} // namespace qrx
