// Amperometric i-t dialogs of the multi-electrode and multi-channel series:
// - CItMu and CItMuA: electrode 1 and electrodes 2 to 8, each with its potential, sensitivity
//   and "On" box, and the "Channel 2-8 All " row (All On, All sensitivity, "^" copying the
//   All potential into the seven). The All row sets only its seven members and their controls,
//   so what the user typed elsewhere stays; "^" checks the All potential alone and copies
//   nothing when it is out of range. At open the All "On" box is checked when all seven are.
// - CItFy: electrodes 2 to 4 with potential and sensitivity, 5 to 8 with AC coupling and gain
//   switches; no All row and no handlers.
// - CItBt: one battery-tester channel's parameters and the "Also apply to" channel boxes; the
//   current channel (0..7) stays chosen and busy channels stay indeterminate.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// Index 0 of every electrode array is electrode 2.
struct ItMuFields {
    std::array<int, 7> m_bElecOn{};
    int m_nScales = -1;
    int m_nSensitivity = -1;
    std::array<int, 7> m_nElecSens{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> m_fElecE{};
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fSampleInterval = 0;
    float m_fRunTime = 0;
    int m_bE1On = 0;
    int m_nScanMode = -1;       // generation A: 0 simultaneous, 1 sequential
    int m_bIndependentCell = 0; // generation A
    int m_bAllOn = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
};

// Electrodes 2 to 4 have a potential and a sensitivity (index 0 electrode 2); electrodes 5 to
// 8 an AC coupling and a gain switch (index 0 electrode 5).
struct ItFyFields {
    std::array<int, 7> m_bElecOn{};
    int m_nScales = -1;
    int m_nSensitivity = -1;
    std::array<int, 3> m_nElecSens{-1, -1, -1};
    std::array<float, 3> m_fElecE{};
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fSampleInterval = 0;
    float m_fRunTime = 0;
    int m_bE1On = 0;
    int m_nScanMode = -1;
    int m_bIndependentCell = 0;
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};

struct ItBtFields {
    float m_fInitE = 0; // charge-discharge potential, V
    float m_fRunTime = 0;
    float m_fSampleInterval = 0;
    int m_nSensitivity = -1;
    std::array<int, 8> m_bApplyCh{}; // index 0 channel 1; 2 back from a busy channel
    int m_bApplyAll = 0;
    int m_nCurrentChannel = 0; // the channel (0..7) being edited; not exchanged
};

class CItMu : public CTableDialog<ItMuFields> { // template 427
public:
    CItMu();
};
class CItMuA : public CTableDialog<ItMuFields> { // template 688
public:
    CItMuA();
};
class CItFy : public CTableDialog<ItFyFields> { // template 839
public:
    CItFy();
};
class CItBt : public CTableDialog<ItBtFields> { // template 803
public:
    CItBt();
};

const DialogTable<ItMuFields>& CItMuTable();
const DialogTable<ItMuFields>& CItMuATable();
const DialogTable<ItFyFields>& CItFyTable();
const DialogTable<ItBtFields>& CItBtTable();

} // namespace qrx
