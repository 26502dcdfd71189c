// The families of dialogs of the other series for the sweep, A.C. and impedance techniques, each
// adding its classes to the series catalogue.
#pragma once

#include <vector>

#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx {

// Cyclic voltammetry dialogs of the other series. Adds their catalogue entries to `entries`.
void AddCvFamily(std::vector<TechniqueDialogEntry>& entries);
// Linear sweep voltammetry dialogs of the other series. Adds their catalogue entries to `entries`.
void AddLsvFamily(std::vector<TechniqueDialogEntry>& entries);
// A.C. voltammetry, manual sensitivity and impedance dialogs of the other series. Adds their catalogue entries to `entries`.
void AddAcImpedanceFamily(std::vector<TechniqueDialogEntry>& entries);
// Hydrodynamic modulation, staircase, sweep-step and scanning-probe dialogs of the other series.
// Adds their catalogue entries to `entries`.
void AddHmvScvProbeFamily(std::vector<TechniqueDialogEntry>& entries);

} // namespace qrx
