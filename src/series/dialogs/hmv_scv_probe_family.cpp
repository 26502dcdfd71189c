#include "series/dialogs/series_dialog_families.h"

namespace qrx {

void AddHmvScvProbeFamily(std::vector<TechniqueDialogEntry>& entries) { (void)entries; }

} // namespace qrx
