// Impedance - time (CImptWk, CImptWkb, CImptBp) and impedance - potential (CImpEWk, CImpeWkB)
// dialogs of the other series. Position 0 of every sensitivity list here is "Automatic":
// CImptBp loads "Automatic" with the decades to "1.e-007" when its caller sets m_nSensLadder
// to 1, with the 1-2-5 ladder to "1.e-012" when 2, and nothing otherwise; the others load
// "Automatic" with the 1-2-5 ladder to "5.e-010". The bias members (CImptWkb, CImpeWkB) add
// "Bias DC Current", a position in "Off", "Below 0.01 Hz", "Below 1 Hz", "Below 100 Hz", "On".
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct ImptFields {
    float m_fAmplitude = 0;
    int m_nCycles = 0; // below 10 Hz
    float m_fInitE = 0;
    float m_fFinalE = 0;
    float m_fFrequency = 0;
    float m_fIncrE = 0;
    float m_fSampleInterval = 0;
    float m_fQuietTime = 0;
    float m_fRunTime = 0;
    int m_nSensIndex = -1;
    int m_nBiasIndex = -1;
    int m_nSensLadder = 1; // CImptBp: selector, not exchanged
};

class CImptWk : public CTableDialog<ImptFields> { // template 133
public:
    CImptWk();
};
class CImptWkb : public CTableDialog<ImptFields> { // template 544
public:
    CImptWkb();
};
class CImptBp : public CTableDialog<ImptFields> { // template 200
public:
    CImptBp();
};
class CImpEWk : public CTableDialog<ImptFields> { // template 352
public:
    CImpEWk();
};
class CImpeWkB : public CTableDialog<ImptFields> { // template 545
public:
    CImpeWkB();
};

const DialogTable<ImptFields>& ImptWkTable();
const DialogTable<ImptFields>& ImptWkbTable();
const DialogTable<ImptFields>& ImptBpTable();
const DialogTable<ImptFields>& ImpEWkTable();
const DialogTable<ImptFields>& ImpeWkBTable();

} // namespace qrx
