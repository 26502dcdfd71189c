// The open-circuit read-out (see open_circuit_dialog.h).
#include "run/open_circuit_dialog.h"

#include <cstdio>
#include <string>

#include "platform/text/number_trim.h"

namespace qrx {

using namespace open_circuit_ids;
using platform::ControlKind;
using platform::MakeControl;

platform::DialogTemplate OpenCircuitTemplate()
{
    platform::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Open Circuit Potential Measurement";
    t.width = 196;
    t.height = 48;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, "Open Circuit Potential (V)", {10, 12, 96, 10}));
    c.push_back(MakeControl(kPotential, ControlKind::Edit, "", {108, 10, 78, 12},
                            platform::kStyleReadOnly | platform::kStyleTabStop));
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {73, 28, 50, 14},
                            platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
    return t;
}

COpenCirE::COpenCirE() : platform::Dialog(OpenCircuitTemplate()) {}

bool COpenCirE::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    char text[48];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(m_fPotential));
    // A rest potential of zero reached through a negation prints as "-0.00000"; the box
    // shows a zero without a sign.
    std::string shown = text;
    SetItemText(kPotential, platform::DropNegativeZeroSign(shown));
    return focus;
}

} // namespace qrx
