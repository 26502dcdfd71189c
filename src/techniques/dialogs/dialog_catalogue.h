// Every technique parameter dialog class, so that checks and pictures of them can walk all
// of them without knowing the families.
#pragma once

#include <memory>
#include <vector>

#include "techniques/dialogs/technique_dialog.h"

namespace qrx {

struct TechniqueDialogEntry {
    int templateId;
    const char* className;
    std::unique_ptr<CTechniqueDialog> (*make)();
};

// Every technique dialog class, and the manual sensitivity sub-dialog of the A.C. impedance
// dialog, in template-id order.
const std::vector<TechniqueDialogEntry>& TechniqueDialogCatalogue();

} // namespace qrx
