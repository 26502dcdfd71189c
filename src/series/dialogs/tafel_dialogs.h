// Tafel plot dialogs of the other series: CTafelPw (the Pw decades), CTafelWk (no sensitivity)
// and CTafelWkA (the 1-2-5 ladder, or the 0.2 ladder when its caller sets m_bAltSensLadder).
// Each is one table of field rows; the lists load at open from the list catalogue.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct TafelFields {
    int m_bAutoSens = 0;
    int m_nSensIndex = -1;
    int m_nSegments = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fHoldTime = 0;
    float m_fScanRate = 0;
    int m_bAltSensLadder = 0; // CTafelWkA: 1 loads the 0.2 ladder
};

class CTafelPw : public CTableDialog<TafelFields> { // template 467
public:
    CTafelPw();
};

class CTafelWk : public CTableDialog<TafelFields> { // template 252
public:
    CTafelWk();
};

class CTafelWkA : public CTableDialog<TafelFields> { // template 386
public:
    CTafelWkA();
};

const DialogTable<TafelFields>& TafelPwTable();
const DialogTable<TafelFields>& TafelWkTable();
const DialogTable<TafelFields>& TafelWkATable();

} // namespace qrx
