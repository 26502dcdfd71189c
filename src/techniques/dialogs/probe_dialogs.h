// Parameter dialogs of the scanning-probe techniques: probe imaging (two forms by instrument
// model), surface patterned conditioning, surface interrogation, the probe approach curve and
// the probe scan curve (two forms each) and the Z probe constant current control. Each dialog
// is one table of field rows (probe_dialogs.cpp); the members are public, set by the edit
// driver before the dialog runs and read back after OK. Their sensitivity lists are fixed:
// the twelve decades from 0.1 A/V.
//
// Radio ids mean different groups in different dialogs (203 is the mode group of one imaging
// dialog and the motor group of the other); a group is what its own template makes it.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the probe dialogs; each dialog exchanges the ones its table names.
struct ProbeFields {
    float m_fProbeE = 0, m_fProbeE2 = 0, m_fSubstrateE = 0, m_fSubstrateE2 = 0;
    float m_fQuietTime = 0;
    int m_nSens = -1, m_nSens2 = -1; // probe (321), substrate (510)
    int m_bE2On = 0, m_bI2On = 0;
    // "Probe E Pulse before Sampling".
    float m_fPulseE = 0, m_fPulse2E = 0, m_fPulseDuration = 0, m_fPulse2Duration = 0, m_fDelayTime = 0;
    int m_bProbePulse = 0;
    // Impedance mode.
    float m_fFrequency = 0, m_fAmplitude = 0, m_fImpedance = 0;
    int m_bBiasDc = 0, m_bAutoSens = 0;
    // Constant current mode.
    float m_fCurrent = 0, m_fTolerance = 0, m_fMaxZIncr = 0;
    // Probe travel.
    float m_fXDistance = 0, m_fYDistance = 0, m_fTravelDistance = 0, m_fIncrDist = 0, m_fIncrTime = 0;
    float m_fXTilt = 0, m_fYTilt = 0;
    int m_bReturnToOrigin = 0;
    // Approach and scan curves: where the probe stops.
    float m_fEndCurrentRatio = 0, m_fStopCurrent = 0, m_fStopCurrent2 = 0, m_fWithdrawDist = 0;
    // Radio groups.
    int m_nMode = -1; // imaging or scan curve mode
    int m_nMotor = -1;
    int m_nLongAxis = -1;
    int m_nStopMode = -1;
    int m_nApproachSpeed = -1;
    int m_nScanDirection = -1; // scan curve X, Y, Z; constant current: insulator, conductor
    // Patterned conditioning: the hold times of the two probe potentials.
    float m_fHoldTime1 = 0, m_fHoldTime2 = 0;
    // Surface interrogation: substrate, then probe.
    float m_fInitE = 0, m_fFinalE = 0, m_fScanRate = 0, m_fSampleInterval = 0, m_fPulseWidth = 0;
    float m_fStepSampleInterval = 0;
    int m_nSegments = 0, m_nSubstrateMode = -1;
    float m_fProbeInitE = 0, m_fProbeFinalE = 0, m_fProbeQuietTime = 0, m_fProbeScanRate = 0;
    float m_fProbeSampleInterval = 0, m_fProbePulseWidth = 0, m_fProbeStepSampleInterval = 0;
    int m_nProbeSegments = 0, m_nProbeMode = -1;
    int m_nAction = -1;    // between two runs: delay, manual, OCP
    float m_fOcpValue = 0; // the value beside "OCP"
    // Z probe constant current: run time (sample interval above).
    float m_fRunTime = 0;
};

// A probe dialog: fills its probe and substrate sensitivity lists.
class CProbeDialog : public CTableDialog<ProbeFields> {
public:
    using CTableDialog<ProbeFields>::CTableDialog;
    bool OnInitDialog() override;
};

class CSecmSmC : public CProbeDialog {
public:
    CSecmSmC();
}; // template 731
class CSecmSm2C : public CProbeDialog {
public:
    CSecmSm2C();
}; // template 732
class CPacSmC : public CProbeDialog {
public:
    CPacSmC();
}; // template 735
class CPacSm2C : public CProbeDialog {
public:
    CPacSm2C();
}; // template 736
class CPxcSmC : public CProbeDialog {
public:
    CPxcSmC();
}; // template 733
class CPxcSm2C : public CProbeDialog {
public:
    CPxcSm2C();
}; // template 734
class CSisecm : public CProbeDialog {
public:
    CSisecm();
}; // template 761
class CZcccSmC : public CProbeDialog {
public:
    CZcccSmC();
}; // template 796

// Patterned conditioning (template 740): "Create New Pattern" closes the dialog as OK does.
class CSpcSmC : public CProbeDialog {
public:
    CSpcSmC();
    int m_bCreateNewPattern = 0; // 1 when "Create New Pattern" closed the dialog
};

const DialogTable<ProbeFields>& SecmSmCTable();
const DialogTable<ProbeFields>& SecmSm2CTable();
const DialogTable<ProbeFields>& SpcSmCTable();
const DialogTable<ProbeFields>& SisecmTable();
const DialogTable<ProbeFields>& PacSmCTable();
const DialogTable<ProbeFields>& PacSm2CTable();
const DialogTable<ProbeFields>& PxcSmCTable();
const DialogTable<ProbeFields>& PxcSm2CTable();
const DialogTable<ProbeFields>& ZcccSmCTable();

} // namespace qrx
