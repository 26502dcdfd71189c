#include "app/services/startup_services.h"

#include "macro/macro_dialog.h"

namespace qrx {

namespace {

class MacroSettings final : public MacroService {
public:
    void LoadSettings(platform::Profile& profile) override { CMacro::LoadSettings(profile); }
    void SaveSettings(platform::Profile& profile) override { CMacro::SaveSettings(profile); }
};

} // namespace

std::unique_ptr<MacroService> MakeMacroSettingsService() { return std::make_unique<MacroSettings>(); }

} // namespace qrx
