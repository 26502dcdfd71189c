// Open circuit potential - time dialogs of the other series: eight tables over one set of
// members. Every class has the run time and the high and low potential limits, all but COcptWk
// the sample interval; COcptQzA and COcptQzb add the QCM box, COcptFy the switches of electrodes
// 5 to 8 and E1 On, COcptBt the "Also apply to" channel boxes, whose current channel (0..7)
// stays chosen and whose busy channels stay indeterminate. Only COcptBt has handlers.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct OcptFields {
    float m_fHighE = 0;
    float m_fLowE = 0;
    float m_fSampleInterval = 0;
    float m_fRunTime = 0;
    int m_bQcmOn = 0;
    // Electrodes 5 to 8 (index 0 electrode 5).
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
    std::array<int, 4> m_bElecOn5to8{};
    int m_bE1On = 0;
    // The battery tester's channels (index 0 channel 1; 2 back from a busy channel).
    std::array<int, 8> m_bApplyCh{};
    int m_bApplyAll = 0;
    int m_nCurrentChannel = 0; // the channel (0..7) being edited; not exchanged
};

class COcptPw : public CTableDialog<OcptFields> { // template 463
public:
    COcptPw();
};
class COcptHh : public CTableDialog<OcptFields> { // template 496
public:
    COcptHh();
};
class COcptFy : public CTableDialog<OcptFields> { // template 849
public:
    COcptFy();
};
class COcptBt : public CTableDialog<OcptFields> { // template 856
public:
    COcptBt();
};
class COcptQzA : public CTableDialog<OcptFields> { // template 759
public:
    COcptQzA();
};
class COcptQzb : public CTableDialog<OcptFields> { // template 833
public:
    COcptQzb();
};
class COcptWk : public CTableDialog<OcptFields> { // template 341
public:
    COcptWk();
};
class COcptWka : public CTableDialog<OcptFields> { // template 446
public:
    COcptWka();
};

const DialogTable<OcptFields>& COcptPwTable();
const DialogTable<OcptFields>& COcptHhTable();
const DialogTable<OcptFields>& COcptFyTable();
const DialogTable<OcptFields>& COcptBtTable();
const DialogTable<OcptFields>& COcptQzATable();
const DialogTable<OcptFields>& COcptQzbTable();
const DialogTable<OcptFields>& COcptWkTable();
const DialogTable<OcptFields>& COcptWkaTable();

} // namespace qrx
