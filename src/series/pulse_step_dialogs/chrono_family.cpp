/*
 * Appends the chronoamperometry, chronocoulometry and bulk electrolysis dialog entries, in that
 * order, to the list the caller passes in.
 */
#include "series/pulse_step_dialogs/chrono_be_dialogs.h"
#include "series/pulse_step_dialogs/chrono_ca_dialogs.h"
#include "series/pulse_step_dialogs/chrono_cc_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"

namespace qrx {

void AddChronoFamily(std::vector<TechniqueDialogEntry>& entries)
{
    AddChronoamperometryDialogs(entries);
    AddChronocoulometryDialogs(entries);
    AddBulkElectrolysisDialogs(entries);
}

} // namespace qrx
