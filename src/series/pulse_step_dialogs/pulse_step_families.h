// The families of dialogs of the other series for the pulse and step techniques, each adding
// its classes to the series catalogue.
#pragma once

#include <vector>

#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx {

// Chronoamperometry, chronocoulometry and bulk electrolysis dialogs of the other series. Adds their catalogue entries to `entries`.
void AddChronoFamily(std::vector<TechniqueDialogEntry>& entries);
// Amperometric i-t and open circuit potential - time dialogs of the other series. Adds their catalogue entries to `entries`.
void AddItOcptFamily(std::vector<TechniqueDialogEntry>& entries);
// Differential pulse, differential normal pulse and normal pulse voltammetry dialogs of the other series. Adds their catalogue entries to `entries`.
void AddPulseVoltammetryFamily(std::vector<TechniqueDialogEntry>& entries);
// Chronopotentiometry, square wave voltammetry, current ramp, current steps and sonication dialogs of the other series. Adds their catalogue entries to `entries`.
void AddCpSwvFamily(std::vector<TechniqueDialogEntry>& entries);
// Pulse amperometry, integrated pulse, special step and multi-potential step dialogs of the
// other series. Adds their catalogue entries to `entries`.
void AddPulseAmperometryFamily(std::vector<TechniqueDialogEntry>& entries);

} // namespace qrx
