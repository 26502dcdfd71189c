// The open-circuit read-out: the potential in five decimals, and a zero never with a sign.
#include <gtest/gtest.h>

#include <string>

#include "platform/scripted/scripted_host.h"
#include "run/open_circuit_dialog.h"

namespace qrx {
namespace {

std::string Shown(float potential)
{
    platform::ScriptedHost host;
    host.Install();
    std::string shown;
    host.QueueDialog(platform::DialogScript(open_circuit_ids::kTemplateId)
                         .Do([&](platform::Dialog& d) { shown = d.Item(open_circuit_ids::kPotential).GetText(); })
                         .Ok());
    COpenCirE dialog;
    dialog.m_fPotential = potential;
    EXPECT_EQ(dialog.DoModal(), platform::IDOK);
    return shown;
}

TEST(OpenCircuitReadout, ZeroHasNoSignAndOtherValuesKeepTheirs)
{
    const struct {
        float potential;
        const char* text;
    } cases[] = {
        {0.0f, "0.00000"},       {-0.0f, "0.00000"}, // a negated zero
        {-0.000004f, "0.00000"},                     // rounds to zero at five decimals
        {-0.00001f, "-0.00001"}, {-0.25f, "-0.25000"}, {0.21f, "0.21000"}, {1.5f, "1.50000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.potential), c.text) << c.potential;
}

} // namespace
} // namespace qrx
