// Sim > CV Fitting. For the probe approach and scan curves it fits the approach curve theory
// to the present data; the fit of a CV mechanism is not available yet, and the command's
// update rule keeps it greyed for every other technique.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "platform/ui/command.h"
#include "sim/cv/approach_curves.h"
#include "techniques/technique_id.h"

namespace qrx {

void CLbDoc::OnCvFitting()
{
    if (m_bRunning) return;
    const int32_t technique = m_presentParams.m_nTechnique;
    if (technique == TECH_PAC || technique == TECH_PSC) FitApproachCurveData(*this);
}

void RegisterDocumentCvFitCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_CV_FITTING, [d] { d->OnCvFitting(); });
}

} // namespace qrx
