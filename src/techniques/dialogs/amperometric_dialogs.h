// Parameter dialogs of the amperometric techniques: the amperometric i-t curve (one-channel
// and bipotentiostat), differential, double differential and triple pulse amperometry,
// integrated pulsed amperometric detection and electrochemical noise measurement. Each dialog
// is one table of field rows (amperometric_dialogs.cpp); the members are public, set by the
// edit driver before the dialog runs and read back after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the amperometric dialogs; each dialog exchanges the ones its table names.
struct AmperometricFields {
    float m_fInitE = 0, m_fFinalE = 0, m_fIncrE = 0;
    float m_fSampleInterval = 0, m_fRunTime = 0, m_fQuietTime = 0;
    int m_nScales = -1; // "Scales during Run": position n - 1 for n scales
    int m_nSens = -1;
    int m_bAuxRecording = 0;
    // Pulse amperometry: the cleaning and pulse potentials and times, elements as the record
    // keeps them (531, 522, 535, 532, 523, 536 and 524 .. 529); pulsed detection: its six
    // steps' potentials and times. The i-t curve's electrode-2 potential is element 1 too.
    std::array<float, 6> m_fStepE{}, m_fStepTime{};
    int m_nCycles = 0;
    int m_bOpenCircuit = 0, m_bOpenCircuit2 = 0;
    // "Electrode 2".
    float m_fSubstrateE2 = 0; // 1416
    int m_nSens2 = -1;
    int m_bE2On = 0, m_bI2On = 0, m_bE2Pulse = 0, m_bExtTrigger = 0;
    // Noise measurement: the radio groups "Potential Gain" (1, 10, 100, 1000) and
    // "Measurement Mode" (current, potential, both).
    int m_nGain = -1, m_nNoiseMode = -1;
    int m_nSensList = 1;
};

// The noise measurement's sensitivity list `which` (0..2): the decades down to 1e-9 A/V;
// empty for any other value.
std::vector<std::string> NoiseSensitivityListItems(int which);

// A dialog with the "Scales during Run" list and the sensitivity list(s).
class CAmperometricDialog : public CTableDialog<AmperometricFields> {
public:
    bool OnInitDialog() override;

protected:
    // The open circuit and "Pulse" boxes are toggle rows of the tables: each enables its
    // potential exactly while its member is 0.
    CAmperometricDialog(const DialogTable<AmperometricFields>& table, bool electrode2);

private:
    bool electrode2_;
};

class CItWkC : public CAmperometricDialog { // template 644
public:
    CItWkC();
    bool OnInitDialog() override;
};

class CItBpC : public CAmperometricDialog { // template 645
public:
    CItBpC();
    bool OnInitDialog() override;
};

class CDpaWkC : public CAmperometricDialog {
public:
    CDpaWkC();
}; // template 639
class CDpaSmC : public CAmperometricDialog {
public:
    CDpaSmC();
}; // template 762
class CDdpaWkC : public CAmperometricDialog {
public:
    CDdpaWkC();
}; // template 637
class CTpaWkC : public CAmperometricDialog {
public:
    CTpaWkC();
}; // template 655
class CTpaSm02B : public CAmperometricDialog {
public:
    CTpaSm02B();
}; // template 673
class CIpadWkC : public CAmperometricDialog {
public:
    CIpadWkC();
}; // template 656

class CEcnWkC : public CTableDialog<AmperometricFields> { // template 667
public:
    CEcnWkC();
    bool OnInitDialog() override;
};

const DialogTable<AmperometricFields>& ItWkCTable();
const DialogTable<AmperometricFields>& ItBpCTable();
const DialogTable<AmperometricFields>& DpaWkCTable();
const DialogTable<AmperometricFields>& DpaSmCTable();
const DialogTable<AmperometricFields>& DdpaWkCTable();
const DialogTable<AmperometricFields>& TpaWkCTable();
const DialogTable<AmperometricFields>& TpaSm02BTable();
const DialogTable<AmperometricFields>& IpadWkCTable();
const DialogTable<AmperometricFields>& EcnWkCTable();

} // namespace qrx
