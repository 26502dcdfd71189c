// The Data Proc menu's commands on the document's command target.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "platform/ui/command.h"
#include "processing/commands/proc_commands.h"

namespace qrx {

// Ties the Data Proc menu to the document: each command id gets a small lambda on the target that
// calls the matching CLbDoc member. No command runs during registration; a handler runs when the
// target dispatches its id. The lambdas hold copies of a plain pointer, so they do not keep the
// document alive, and it has to outlive any dispatch through this target.
void RegisterDocumentDataProcCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_SMOOTH, [d] { d->OnSmooth(); });
    target.OnCommand(ID_DERIVATIVES, [d] { d->OnDerivatives(); });
    target.OnCommand(ID_INTEGRATION, [d] { d->OnIntegration(); });
    target.OnCommand(ID_SEMIINTEG_SEMIDERIV, [d] { d->OnSemiintegSemideriv(); });
    target.OnCommand(ID_INTERPOLATION, [d] { d->OnInterpolation(); });
    target.OnCommand(ID_BASELINE_FITTING, [d] { d->OnBaselineFitting(); });
    target.OnCommand(ID_LINEAR_BASELINE_CORRECTION, [d] { d->OnLinearBaselineCorrection(); });
    target.OnCommand(ID_DATA_POINT_REMOVING, [d] { d->OnDataPointRemoving(); });
    target.OnCommand(ID_DATA_POINT_MODIFYING, [d] { d->OnDataPointModifying(); });
    target.OnCommand(ID_BACKGROUND_SUBTRACTION, [d] { d->OnBackgroundSubtraction(); });
    target.OnCommand(ID_SIGNAL_AVERAGING, [d] { d->OnSignalAveraging(); });
    target.OnCommand(ID_MATH_OPERATION, [d] { d->OnMathOperation(); });
    target.OnCommand(ID_FOURIER_SPECTRUM, [d] { d->OnFourierSpectrum(); });
}

} // namespace qrx
