// Square wave voltammetry dialogs of the other series: one square-wave block (potentials,
// increment, amplitude, frequency, quiet time, sensitivity) with, by series, one second
// electrode, the electrodes 2 to 8 of the multi-channel series with their "Channel 2-8 All "
// row, or the electrodes of series Fy with AC coupling and gain switches on electrodes 5 to 8.
#pragma once

#include <array>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct SwvFields {
    float m_fAmplitude = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fFrequency = 0;
    float m_fIncrE = 0;
    float m_fQuietTime = 0;
    int m_nSensitivity = -1;
    int m_nSensList = 0; // which list the sensitivity combo loads (analyzer and bipotentiostat)
    // One second electrode.
    int m_bE2On = 0;
    int m_bE2Scan = 0;
    float m_fE2 = 0;
    int m_nE2Sens = -1;
    // Electrodes 2 to 8 (index 0 electrode 2); the sensitivity slots hold electrodes
    // 2, 3, 4, 5, 7, 6, 8 in this order.
    std::array<int, 7> m_bElecOn{};
    std::array<int, 7> m_bElecScan{};
    std::array<int, 7> m_nElecSens{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> m_fElecE{};
    int m_bE1On = 0;
    int m_nScanMode = -1; // 0 simultaneous, 1 sequential
    int m_bIndependentCell = 0;
    int m_bAllOn = 0;
    int m_bAllScan = 0;
    int m_nAllSens = -1;
    float m_fAllE = 0;
};

// Series Fy: On for electrodes 2 to 8, scan, sensitivity and potential for 2 to 4, AC
// coupling and gain 10 for 5 to 8 (index 0 electrode 5).
struct SwvFyFields {
    float m_fAmplitude = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fFrequency = 0;
    float m_fIncrE = 0;
    float m_fQuietTime = 0;
    int m_nSensitivity = -1;
    std::array<int, 7> m_bElecOn{};
    std::array<int, 3> m_bElecScan{};
    std::array<int, 3> m_nElecSens{-1, -1, -1};
    std::array<float, 3> m_fElecE{};
    int m_bE1On = 0;
    int m_nScanMode = -1;
    int m_bIndependentCell = 0;
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};

class CSwvMu : public CTableDialog<SwvFields> { // template 441
public:
    CSwvMu();
};
class CSwvMuA : public CTableDialog<SwvFields> { // template 687
public:
    CSwvMuA();
};
class CSwvPw : public CTableDialog<SwvFields> { // template 466
public:
    CSwvPw();
};
class CSwvHh : public CTableDialog<SwvFields> { // template 491
public:
    CSwvHh();
};
class CSwvHh02 : public CTableDialog<SwvFields> { // template 492
public:
    CSwvHh02();
};
class CSwvHh02A : public CTableDialog<SwvFields> { // template 619
public:
    CSwvHh02A();
};
class CSwvHhA : public CTableDialog<SwvFields> { // template 618
public:
    CSwvHhA();
};
class CSwvWk : public CTableDialog<SwvFields> { // template 250
public:
    CSwvWk();
};
class CSwvBp : public CTableDialog<SwvFields> { // template 214
public:
    CSwvBp();
};
class CSwvBpB : public CTableDialog<SwvFields> { // template 535
public:
    CSwvBpB();
};
class CSwvDt00 : public CTableDialog<SwvFields> { // template 215
public:
    CSwvDt00();
};
class CSwvDt02 : public CTableDialog<SwvFields> { // template 216
public:
    CSwvDt02();
};
class CSwvSm00 : public CTableDialog<SwvFields> { // template 322
public:
    CSwvSm00();
};
class CSwvSm00B : public CTableDialog<SwvFields> { // template 564
public:
    CSwvSm00B();
};
class CSwvSm02 : public CTableDialog<SwvFields> { // template 323
public:
    CSwvSm02();
};
class CSwvSm02B : public CTableDialog<SwvFields> { // template 565
public:
    CSwvSm02B();
};
class CSwvFy : public CTableDialog<SwvFyFields> { // template 852
public:
    CSwvFy();
};

const DialogTable<SwvFields>& SwvMuTable();
const DialogTable<SwvFields>& SwvMuATable();
const DialogTable<SwvFields>& SwvPwTable();
const DialogTable<SwvFields>& SwvHhTable();
const DialogTable<SwvFields>& SwvHh02Table();
const DialogTable<SwvFields>& SwvHh02ATable();
const DialogTable<SwvFields>& SwvHhATable();
const DialogTable<SwvFields>& SwvWkTable();
const DialogTable<SwvFields>& SwvBpTable();
const DialogTable<SwvFields>& SwvBpBTable();
const DialogTable<SwvFields>& SwvDt00Table();
const DialogTable<SwvFields>& SwvDt02Table();
const DialogTable<SwvFields>& SwvSm00Table();
const DialogTable<SwvFields>& SwvSm00BTable();
const DialogTable<SwvFields>& SwvSm02Table();
const DialogTable<SwvFields>& SwvSm02BTable();
const DialogTable<SwvFyFields>& SwvFyTable();

} // namespace qrx
