// The manual sensitivity of band-wise runs: each band's sensitivity is a list position, 0
// automatic, and a sub-dialog (CImpSnsLxA or a family's own) edits them all. Any dialog whose
// rows name the member "m_nBandSens" (one element per band, at least as many as the caller
// has) serves; its "m_bAutoSens", when it has one, carries the caller's flag.
#pragma once

#include <span>

#include "techniques/dialogs/technique_dialog.h"

namespace qrx {

// 1 when every band is automatic (0), else 0; a band without a choice (-1) is manual.
int AutoSensFlag(std::span<const int> bands);

// Runs `sub` on the bands and the flag. Only IDOK changes anything: the bands come back and
// the flag is derived from them again, whatever the sub-dialog carried. Returns the
// sub-dialog's result (IDCANCEL also when it names no "m_nBandSens" with room for the bands).
int EditBandSensitivities(CTechniqueDialog& sub, std::span<int> bands, int& autoFlag);

} // namespace qrx
