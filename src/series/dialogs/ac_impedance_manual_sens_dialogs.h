// Manual sensitivity dialogs of the other series' A.C. impedance dialogs: one list per
// frequency band, 10K - 100K Hz (element 0, list 509) down to 0.00001 - 0.0001 Hz (element
// 9, list 518). A band's member is a position in the dialog's list, 0 "Automatic", -1 none.
// CImpsnsWk lists "Automatic" and the 1-2-5 ladder from "1.e-001" to "5.e-010", CImpSnsWkC
// "Automatic" and the decades from "1.e-000" to "1.e-012": the same position means a
// different scale in each. "&Automatic" sets every band to 0 and keeps the dialog open.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

inline constexpr int kManualSensBands = 10;

struct ManualSensFields {
    std::array<int, kManualSensBands> m_nBandSens{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_bAutoSens = 1; // carried for the opening dialog, not shown
};

class CImpsnsWk : public CTableDialog<ManualSensFields> { // template 157
public:
    CImpsnsWk();
};

class CImpSnsWkC : public CTableDialog<ManualSensFields> { // template 665
public:
    CImpSnsWkC();
};

const DialogTable<ManualSensFields>& ImpsnsWkTable();
const DialogTable<ManualSensFields>& ImpSnsWkCTable();

} // namespace qrx
