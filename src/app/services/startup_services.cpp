#include "app/services/startup_services.h"

namespace qrx {

namespace {

class MacroStandIn final : public MacroService {
public:
    void LoadSettings(platform::Profile&) override {}
    void SaveSettings(platform::Profile&) override {}
};

} // namespace

std::unique_ptr<MacroService> MakeMacroStandIn() { return std::make_unique<MacroStandIn>(); }

} // namespace qrx
