// Every cell and run-setting dialog, its variants and the prompts with a checked exchange:
// ranged fields accept their bounds and refuse what lies beyond, with the usual messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cell/cell_dialogs.h"
#include "cell/countdown_prompts.h"
#include "cell/run_setting_dialogs.h"
#include "cell/step_dialog.h"
#include "platform/scripted/exchange_probe.h"

namespace qrx {
namespace {

struct DialogCase {
    std::string name;
    std::function<std::unique_ptr<platform::Dialog>()> make;
};

// A cell dialog with the values Control > Cell would hand in.
template <typename D>
std::unique_ptr<platform::Dialog> MakeCell()
{
    auto d = std::make_unique<D>();
    d->m_nDropCount = 50;
    d->m_fDropInterval = 1.0f;
    d->m_fCrystalFrequency = 5000000.0f;
    return d;
}

template <typename D>
std::unique_ptr<platform::Dialog> Make()
{
    return std::make_unique<D>();
}

std::unique_ptr<platform::Dialog> MakeStep()
{
    auto d = std::make_unique<CStep>();
    d->m_fTime1 = d->m_fTime2 = 0.1f;
    d->m_nSegments = 2;
    return d;
}

TEST(CellDialogs, RangedFieldsAcceptTheirBoundsAndRefuseBeyond)
{
    const DialogCase cases[] = {
        {"CCell", MakeCell<CCell>},
        {"CCellHh", MakeCell<CCellHh>},
        {"CCellQz", MakeCell<CCellQz>},
        {"CCellBp", MakeCell<CCellBp>},
        {"CCellDt", MakeCell<CCellDt>},
        {"CCellSm", MakeCell<CCellSm>},
        {"CCellSmB", MakeCell<CCellSmB>},
        {"CStep", MakeStep},
        {"CPreCond", Make<CPreCond>},
        {"CPreconHh", Make<CPreconHh>},
        {"CRde", Make<CRde>},
        {"CStrip", Make<CStrip>},
        {"CStripHh", Make<CStripHh>},
        {"COther", Make<COther>},
        {"CCleanPrm", Make<CCleanPrm>},
        {"CPurgePrm", Make<CPurgePrm>},
    };
    platform::ScriptedHost host;
    host.Install();
    for (const DialogCase& c : cases)
        for (const auto& m : platform::ProbeExchangeTable(c.make, host))
            ADD_FAILURE() << c.name << " control " << m.controlId << " typed " << m.typed << ": expected " << m.expected
                          << ", got " << m.got;
}

} // namespace
} // namespace qrx
