// The approach curve is not computed in this version: the command says so plainly.
#include "document/lb_doc.h"
#include "platform/ui/message_box.h"
#include "sim/cv/approach_curves.h"

namespace qrx {

bool SimulateApproachCurve(CLbDoc& /*doc*/)
{
    platform::MessageBox("The theoretical approach curve is not available in this version.", "CV Simulate",
                         platform::MbButtons::Ok, platform::MbIcon::Information);
    return false;
}

} // namespace qrx
