// Current ramp, multi-current steps and sonication dialogs of the other series: the ramp
// between two currents within potential limits, twelve current steps repeated for a number of
// cycles (the battery tester with its "Also apply to" channel group), and the current with
// sonication cycles.
#pragma once

#include <array>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct CpcrFields {
    float m_fHighE = 0;
    float m_fLowE = 0;
    float m_fInitCurrent = 0;
    float m_fFinalCurrent = 0;
    float m_fSampleInterval = 0;
    float m_fCurrentScanRate = 0; // A/s
};

struct CpcsFields {
    int m_nCycles = 0;
    std::array<float, 12> m_fStepCurrent{}; // index 0 step 1
    std::array<float, 12> m_fStepTime{};
    float m_fSampleInterval = 0;
    float m_fHighE = 0;
    float m_fLowE = 0;
    // Battery tester.
    std::array<int, 8> m_bApplyCh{};
    int m_bApplyAll = 0;
    int m_nCurrentChannel = 0; // the channel 0..7 the dialog edits, set by the caller
};

struct SonicFields {
    float m_fCurrent = 0;
    float m_fSampleInterval = 0;
    float m_fOnTime = 0;
    float m_fOffTime = 0;
    float m_fSonicTime = 0;
    float m_fSonicIntensity = 0; // percent
    int m_nCycles = 0;
    int m_nSonicOnWhen = -1; // 0 while the current is off, 1 while it is on
};

class CCpcrPw : public CTableDialog<CpcrFields> { // template 470
public:
    CCpcrPw();
};
class CCpcrWk : public CTableDialog<CpcrFields> { // template 186
public:
    CCpcrWk();
};
class CCpcrSmB : public CTableDialog<CpcrFields> { // template 577
public:
    CCpcrSmB();
};
class CCpcs : public CTableDialog<CpcsFields> { // template 512
public:
    CCpcs();
};
class CCpcsBt : public CTableDialog<CpcsFields> { // template 890
public:
    CCpcsBt();
};
class CCpcsSmB : public CTableDialog<CpcsFields> { // template 573
public:
    CCpcsSmB();
};
// Its template has no Help button.
class CSonicWkB : public CTableDialog<SonicFields> { // template 666
public:
    CSonicWkB();
};

const DialogTable<CpcrFields>& CpcrPwTable();
const DialogTable<CpcrFields>& CpcrWkTable();
const DialogTable<CpcrFields>& CpcrSmBTable();
const DialogTable<CpcsFields>& CpcsTable();
const DialogTable<CpcsFields>& CpcsBtTable();
const DialogTable<CpcsFields>& CpcsSmBTable();
const DialogTable<SonicFields>& SonicWkBTable();

} // namespace qrx
