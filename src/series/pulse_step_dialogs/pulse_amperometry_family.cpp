#include "series/pulse_step_dialogs/pulse_step_families.h"

namespace qrx {

void AddPulseAmperometryFamily(std::vector<TechniqueDialogEntry>& entries) { (void)entries; }

} // namespace qrx
