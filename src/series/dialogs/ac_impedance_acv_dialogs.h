// A.C. and second-harmonic A.C. voltammetry dialogs of the other series, single electrode:
// seven A.C. voltammetry classes and four second-harmonic ones over one set of members. They
// differ in their ranges, in which of Auto Sensitivity Scale, Bias DC Current, QCM On and the
// Electrode 2 group they have, and in the sensitivity list they load, which some choose by a
// selector the caller sets before the dialog runs:
// - m_bAltSensLadder (CAcvWkB, CShacvWkB): 0 the 1-2-5 ladder, any other value the 0.2 ladder;
// - m_nSensLadder (CAcvBp, CShacvBp): 1 the decade ladder, 2 the 1-2-5 ladder, else nothing;
// - m_nSensLadder (CAcvDt2d): 0 the 1e-3 decades, 1 the decade ladder, 2 the 0.2 decades in
//   the first sensitivity list and the 1e-3 decades in the second; any other value, neither.
// Every sensitivity and bias member is a position in its list, -1 none.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct AcvFields {
    int m_bAutoSens = 0;
    float m_fAmplitude = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fFrequency = 0;
    float m_fIncrE = 0;
    float m_fQuietTime = 0;
    int m_nSensIndex = -1;
    float m_fSamplePeriod = 0;
    int m_nBiasIndex = -1; // "Off", "Below 1 Hz", "Below 100 Hz", "On"
    int m_bQcmOn = 0;      // CAcvQza, CAcvQzB
    int m_bE2On = 0;       // CAcvDt2d: the Electrode 2 group
    int m_bE2Scan = 0;     // the second electrode follows the scan: its potential is disabled
    float m_fE2 = 0;
    int m_nSensIndex2 = -1;
    int m_bAltSensLadder = 0; // selector, not exchanged
    int m_nSensLadder = 1;    // selector, not exchanged
};

class CAcvHhA : public CTableDialog<AcvFields> { // template 622
public:
    CAcvHhA();
};
class CAcvQza : public CTableDialog<AcvFields> { // template 834
public:
    CAcvQza();
};
class CAcvQzB : public CTableDialog<AcvFields> { // template 835
public:
    CAcvQzB();
};
class CAcvWk : public CTableDialog<AcvFields> { // template 134
public:
    CAcvWk();
};
class CAcvWkB : public CTableDialog<AcvFields> { // template 543
public:
    CAcvWkB();
};
class CAcvBp : public CTableDialog<AcvFields> { // template 180
public:
    CAcvBp();
};
class CAcvDt2d : public CTableDialog<AcvFields> { // template 887
public:
    CAcvDt2d();
};
class CShacvHhA : public CTableDialog<AcvFields> { // template 623
public:
    CShacvHhA();
};
class CShacvWk : public CTableDialog<AcvFields> { // template 237
public:
    CShacvWk();
};
class CShacvWkB : public CTableDialog<AcvFields> { // template 529
public:
    CShacvWkB();
};
class CShacvBp : public CTableDialog<AcvFields> { // template 213
public:
    CShacvBp();
};

const DialogTable<AcvFields>& AcvHhATable();
const DialogTable<AcvFields>& AcvQzaTable();
const DialogTable<AcvFields>& AcvQzBTable();
const DialogTable<AcvFields>& AcvWkTable();
const DialogTable<AcvFields>& AcvWkBTable();
const DialogTable<AcvFields>& AcvBpTable();
const DialogTable<AcvFields>& AcvDt2dTable();
const DialogTable<AcvFields>& ShacvHhATable();
const DialogTable<AcvFields>& ShacvWkTable();
const DialogTable<AcvFields>& ShacvWkBTable();
const DialogTable<AcvFields>& ShacvBpTable();

} // namespace qrx
