// Sim > CV Fitting. For the probe approach and scan curves it fits the approach curve theory
// to the present data; for a cyclic voltammogram it asks the plot view's next paint for the
// fit of the document's mechanism (sim/cv/cv_fit_commands.h) and pumps events until a paint
// has taken the request up.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "sim/cv/approach_curves.h"
#include "sim/cv/cv_fit_commands.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// How many event passes the request waits for a paint to take it up; a window that does not
// paint in that time (hidden, minimised) lets the request lapse.
constexpr int kRequestPumps = 20;

} // namespace

void CLbDoc::OnCvFitting()
{
    if (m_bRunning) return;
    const int32_t technique = m_presentParams.m_nTechnique;
    if (technique == TECH_PAC || technique == TECH_PSC) {
        FitApproachCurveData(*this);
        return;
    }
    if (technique != TECH_CV && technique != TECH_LSV) return;
    // A fit under way keeps its flags: the new request would take away its stop.
    if (g_nCvFitDepth > 0) return;
    if (m_presentParams.m_nPointCount < 1) {
        ShowError(37);
        return;
    }
    // The fit shown so far goes with the new request.
    m_bCvFitCurve = 0;
    if (technique == TECH_LSV) {
        platform::MessageBox(kCvFitLsvText, kCvFitCaption, platform::MbButtons::Ok, platform::MbIcon::Information);
        return;
    }
    m_cvFit.m_bStopRequest = 0;
    m_cvFit.m_bRequest = 1;
    UpdateAllViews();
    for (int k = 0; k < kRequestPumps && m_cvFit.m_bRequest; ++k) PumpMessages();
    if (m_cvFit.m_bRequest) {
        // No paint took it up: back to idle.
        m_cvFit.m_bRequest = 0;
        m_cvFit.m_bStopRequest = 1;
    }
}

void RegisterDocumentCvFitCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_CV_FITTING, [d] { d->OnCvFitting(); });
}

} // namespace qrx
