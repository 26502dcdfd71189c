#include "app/services/startup_services.h"

namespace qrx {

namespace {

class ChooserStandIn final : public TechniqueChooserService {
public:
    void LoadSettings(platform::Profile&) override {}
    void SaveSettings(platform::Profile&) override {}
    bool ShowOnStartup() const override { return false; }
    bool ShowOnNewDocument() const override { return false; }
    void DoTechniqueCommand(CLbDoc&) override {}
    bool Available() const override { return false; }
};

class MacroStandIn final : public MacroService {
public:
    void LoadSettings(platform::Profile&) override {}
    void SaveSettings(platform::Profile&) override {}
};

} // namespace

std::unique_ptr<TechniqueChooserService> MakeTechniqueChooserStandIn()
{
    return std::make_unique<ChooserStandIn>();
}

std::unique_ptr<MacroService> MakeMacroStandIn() { return std::make_unique<MacroStandIn>(); }

} // namespace qrx
