// What the application shell calls in the technique chooser (its options and dialog) and in
// the macro dialog (its start-up option), through interfaces: the shell holds them without
// including their libraries, and a test can put its own in their place.
#pragma once

#include <memory>

#include "platform/profile/profile.h"

namespace qrx {

class CLbDoc;

// The technique chooser (profile section "CMWk60").
class TechniqueChooserService {
public:
    virtual ~TechniqueChooserService() = default;
    virtual void LoadSettings(platform::Profile& profile) = 0;
    virtual void SaveSettings(platform::Profile& profile) = 0;
    virtual bool ShowOnStartup() const = 0;
    virtual bool ShowOnNewDocument() const = 0;
    // Opens the chooser for the document (Setup > Technique); runs to completion.
    virtual void DoTechniqueCommand(CLbDoc& doc) = 0;
};

// The macro dialog's start-up option (profile section "CMacro", "RunOnOK").
class MacroService {
public:
    virtual ~MacroService() = default;
    virtual void LoadSettings(platform::Profile& profile) = 0;
    virtual void SaveSettings(platform::Profile& profile) = 0;
};

// The macro dialog's Run on OK option (g_bMacroRunOnOK), read at start-up and written at exit.
std::unique_ptr<MacroService> MakeMacroSettingsService();

} // namespace qrx
