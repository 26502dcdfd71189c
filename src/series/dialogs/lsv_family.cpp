#include "series/dialogs/series_dialog_families.h"

namespace qrx {

void AddLsvFamily(std::vector<TechniqueDialogEntry>& entries) { (void)entries; }

} // namespace qrx
