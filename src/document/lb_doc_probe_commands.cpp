// The document's commands of the scanning-probe menu items: Control > SECM Probe and View >
// SECM Probe Status.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "platform/ui/command.h"

namespace qrx {

void CLbDoc::OnSecmProbe()
{
    // This configuration has no probe control window to open.
}

void CLbDoc::OnSecmProbeStatus() { m_bProbeStatusShown = m_bProbeStatusShown ? 0 : 1; }

void RegisterDocumentProbeCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_SECM_PROBE_STATUS, [d] { d->OnSecmProbeStatus(); });
}

} // namespace qrx
