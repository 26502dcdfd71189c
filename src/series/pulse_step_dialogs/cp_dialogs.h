// Chronopotentiometry dialogs of the other series: eleven tables over one set of members. They
// differ in their ranges, in the checks they add (auxiliary signal, QCM, hold times), in their
// exchange order and, for the battery tester, in the charge and discharge labels and the
// "Also apply to" channel group.
#pragma once

#include <array>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct CpFields {
    int m_nSegments = 0;
    float m_fHighE = 0;
    float m_fLowE = 0;
    float m_fCathodicCurrent = 0;
    float m_fAnodicCurrent = 0;
    float m_fSampleInterval = 0;
    float m_fCathodicTime = 0;
    float m_fAnodicTime = 0;
    int m_nInitPolarity = -1;   // 0 "Cathodic", 1 "Anodic" (battery tester: "Discharge", "Charge")
    int m_nSwitchPriority = -1; // 0 potential, 1 time
    int m_bAuxSignal = 0;
    int m_bQcmOn = 0;
    float m_fHighEHoldTime = 0;
    float m_fLowEHoldTime = 0;
    // Battery tester.
    float m_fChargingCurrent = 0;
    float m_fDischargingCurrent = 0;
    float m_fDischargeTime = 0;
    float m_fChargeTime = 0;
    std::array<int, 8> m_bApplyCh{};
    int m_bApplyAll = 0;
    int m_nCurrentChannel = 0; // the channel 0..7 the dialog edits, set by the caller
};

class CCpPw : public CTableDialog<CpFields> { // template 469
public:
    CCpPw();
};
class CCpPwA : public CTableDialog<CpFields> { // template 600
public:
    CCpPwA();
};
class CCpQz : public CTableDialog<CpFields> { // template 377
public:
    CCpQz();
};
class CCpQzA : public CTableDialog<CpFields> { // template 586
public:
    CCpQzA();
};
class CCpQzB : public CTableDialog<CpFields> { // template 777
public:
    CCpQzB();
};
class CCpWk : public CTableDialog<CpFields> { // template 150
public:
    CCpWk();
};
class CCpWka : public CTableDialog<CpFields> { // template 447
public:
    CCpWka();
};
class CCpWkB : public CTableDialog<CpFields> { // template 530
public:
    CCpWkB();
};
class CCpWkC : public CTableDialog<CpFields> { // template 760
public:
    CCpWkC();
};
class CCpSmB : public CTableDialog<CpFields> { // template 572
public:
    CCpSmB();
};
class CCpBt : public CTableDialog<CpFields> { // template 802
public:
    CCpBt();
};

const DialogTable<CpFields>& CpPwTable();
const DialogTable<CpFields>& CpPwATable();
const DialogTable<CpFields>& CpQzTable();
const DialogTable<CpFields>& CpQzATable();
const DialogTable<CpFields>& CpQzBTable();
const DialogTable<CpFields>& CpWkTable();
const DialogTable<CpFields>& CpWkaTable();
const DialogTable<CpFields>& CpWkBTable();
const DialogTable<CpFields>& CpWkCTable();
const DialogTable<CpFields>& CpSmBTable();
const DialogTable<CpFields>& CpBtTable();

} // namespace qrx
