// Parameter dialogs of the sweep techniques: cyclic voltammetry, linear sweep voltammetry,
// staircase voltammetry and the Tafel plot, each in its one-channel and two-channel form.
// The members are public; the edit driver sets them, runs the dialog and reads them after OK.
#pragma once

#include "techniques/dialogs/technique_dialog.h"

namespace qrx {

// Cyclic voltammetry, one channel (template 820).
class CCvSm00d : public CTechniqueDialog {
public:
    CCvSm00d();
    bool OnInitDialog() override;

    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0, m_fFinalE = 0;
    int m_nPolarity = -1;           // 0 Negative, 1 Positive
    float m_fScanRate = 0;
    int m_nSegments = 0;
    float m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    int m_bAutoSens = 0, m_bEnableFinalE = 0, m_bAuxRecording = 0;
    int m_nSensList = 1;
};

// Cyclic voltammetry with the "Electrode 2" group (template 821).
class CCvSm02D : public CTechniqueDialog, public Electrode2Radio {
public:
    CCvSm02D();
    bool OnInitDialog() override;

    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0, m_fFinalE = 0;
    int m_nPolarity = -1;
    float m_fScanRate = 0;
    int m_nSegments = 0;
    float m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    float m_fE2 = 0, m_fDiffE = 0;
    int m_nSens2 = -1;
    int m_bAutoSens = 0, m_bEnableFinalE = 0, m_bAuxRecording = 0, m_bSwapElectrodes = 0;
};

// Linear sweep voltammetry, one channel (template 646).
class CLsvWkC : public CTechniqueDialog {
public:
    CLsvWkC();
    bool OnInitDialog() override;

    float m_fInitE = 0, m_fFinalE = 0, m_fScanRate = 0, m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    int m_bOcpAsCenter = 0, m_bAutoSens = 0, m_bAuxRecording = 0;
    int m_nSensList = 1;
};

// Linear sweep voltammetry with the "Electrode 2" group (template 720).
class CLsvSm02C : public CTechniqueDialog, public Electrode2Radio {
public:
    CLsvSm02C();
    bool OnInitDialog() override;

    float m_fInitE = 0, m_fFinalE = 0, m_fScanRate = 0, m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    float m_fE2 = 0, m_fDiffE = 0;
    int m_nSens2 = -1;
    int m_bAutoSens = 0, m_bOcpAsCenter = 0, m_bAuxRecording = 0, m_bSwapElectrodes = 0;
};

// Staircase voltammetry, one channel (template 649).
class CScvWkC : public CTechniqueDialog {
public:
    CScvWkC();
    bool OnInitDialog() override;

    float m_fInitE = 0, m_fFinalE = 0, m_fIncrE = 0;
    int m_nSegments = 0;
    float m_fSampleWidth = 0, m_fStepPeriod = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    int m_nSensList = 1;

protected:
    CScvWkC(int templateId, bool electrode2);
};

// Staircase voltammetry with the bipotentiostat "Electrode 2" boxes (template 658).
class CScvBpC : public CScvWkC {
public:
    CScvBpC();
    bool OnInitDialog() override;

    float m_fE2 = 0;
    int m_nSens2 = -1;
    int m_bE2On = 0, m_bE2Scan = 0;
};

// Tafel plot (template 654).
class CTafelWkC : public CTechniqueDialog {
public:
    CTafelWkC();
    bool OnInitDialog() override;

    float m_fInitE = 0, m_fFinalE = 0;
    int m_nSegments = 0;
    float m_fHoldTime = 0, m_fScanRate = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    int m_bAutoSens = 0;
    int m_nSensList = 1;
};

} // namespace qrx
