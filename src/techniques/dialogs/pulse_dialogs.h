// Parameter dialogs of the pulse voltammetries: differential pulse, normal pulse and square
// wave voltammetry in their one-channel and bipotentiostat forms, and differential normal
// pulse voltammetry. Each dialog is one table of field rows (pulse_dialogs.cpp); the members
// are public, set by the edit driver before the dialog runs and read back after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the pulse dialogs; each dialog exchanges the ones its table names.
struct PulseFields {
    float m_fInitE = 0, m_fFinalE = 0, m_fIncrE = 0, m_fAmplitude = 0;
    float m_fPulseWidth = 0, m_fPulseWidth2 = 0, m_fSampleWidth = 0, m_fPulsePeriod = 0;
    float m_fFrequency = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    int m_bOpenCircuit = 0;
    // The bipotentiostat "Electrode 2" boxes: 522, 510, 521 "On", 538 "Scan".
    float m_fE2 = 0;
    int m_nSens2 = -1;
    int m_bE2On = 0, m_bE2Scan = 0;
    int m_nSensList = 1;
};

// A pulse dialog with the "Electrode 2" boxes: box 538 enables the potential field while clear.
class CPulseBpDialog : public CTableDialog<PulseFields> {
public:
    explicit CPulseBpDialog(const DialogTable<PulseFields>& table);
    bool OnInitDialog() override;
};

// A one-channel pulse dialog: fills its sensitivity list.
class CPulseWkDialog : public CTableDialog<PulseFields> {
public:
    using CTableDialog<PulseFields>::CTableDialog;
    bool OnInitDialog() override;
};

class CDpvWkC : public CPulseWkDialog {
public:
    CDpvWkC();
}; // template 640
class CDpvBpC : public CPulseBpDialog {
public:
    CDpvBpC();
}; // template 659
class CNpvWkC : public CPulseWkDialog {
public:
    CNpvWkC();
}; // template 648
class CNpvBpC : public CPulseBpDialog {
public:
    CNpvBpC();
}; // template 657
class CSwvWkC : public CPulseWkDialog {
public:
    CSwvWkC();
}; // template 652
class CSwvBpC : public CPulseBpDialog {
public:
    CSwvBpC();
}; // template 653
class CDnpvWkC : public CPulseWkDialog {
public:
    CDnpvWkC();
}; // template 638

// The tables, for checks of templates against exchange tables.
const DialogTable<PulseFields>& DpvWkCTable();
const DialogTable<PulseFields>& DpvBpCTable();
const DialogTable<PulseFields>& NpvWkCTable();
const DialogTable<PulseFields>& NpvBpCTable();
const DialogTable<PulseFields>& SwvWkCTable();
const DialogTable<PulseFields>& SwvBpCTable();
const DialogTable<PulseFields>& DnpvWkCTable();

} // namespace qrx
