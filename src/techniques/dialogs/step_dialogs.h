// Parameter dialogs of the potential-step techniques: chronoamperometry (one-channel and
// bipotentiostat), chronocoulometry, bulk electrolysis with coulometry, multi-potential steps
// and sweep-step functions. Each dialog is one table of field rows (step_dialogs.cpp); the
// members are public, set by the edit driver before the dialog runs and read back after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the step dialogs; each dialog exchanges the ones its table names.
struct StepFields {
    float m_fInitE = 0, m_fFinalE = 0, m_fHighE = 0, m_fLowE = 0;
    int m_nPolarity = -1; // 0 Negative, 1 Positive
    int m_nSteps = 0;     // chronoamperometry, chronocoulometry
    float m_fPulseWidth = 0, m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSens = -1;
    int m_bAuxRecording = 0, m_bAutoSens = 0;
    // The bipotentiostat "Electrode 2" boxes: 522, 510, 521 "On", 538 "Step".
    float m_fE2 = 0;
    int m_nSens2 = -1;
    int m_bE2On = 0, m_bE2Scan = 0;
    // Bulk electrolysis.
    float m_fEndCurrentRatio = 0, m_fRunTime = 0, m_fPreElectrolysisE = 0, m_fPreElectrolysisTime = 0;
    // Multi-potential steps: twelve steps; sweep-step functions: its six steps are 0..5.
    std::array<float, 12> m_fStepE{}, m_fStepTime{};
    int m_nCycles = 0;
    // Sweep-step functions: six sweeps, the sweep and step sample intervals.
    std::array<float, 6> m_fSweepInitE{}, m_fSweepFinalE{}, m_fSweepRate{};
    float m_fStepSampleInterval = 0;
    int m_nSensList = 1;
    int m_bSensList02 = 0; // sweep-step functions: the list from "2.e-001"
};

// The chronocoulometry sensitivity list `which` (0..3): the decades, and for 0 and 1 the four
// charge items "1.e-6 C/V" .. "1.e-9 C/V" after them; empty for any other value.
std::vector<std::string> ChargeSensitivityListItems(int which);

class CCaWkC : public CTableDialog<StepFields> { // template 632
public:
    CCaWkC();
    bool OnInitDialog() override;

protected:
    explicit CCaWkC(const DialogTable<StepFields>& table);
};

class CCaBpC : public CCaWkC { // template 634
public:
    CCaBpC();
    bool OnInitDialog() override;
};

class CCcWkC : public CTableDialog<StepFields> { // template 633
public:
    CCcWkC();
    bool OnInitDialog() override;
};

class CBeWkC : public CTableDialog<StepFields> { // template 725
public:
    CBeWkC();
    bool OnInitDialog() override;
};

class CStepWkC : public CTableDialog<StepFields> { // template 651
public:
    CStepWkC();
    bool OnInitDialog() override;
};

class CSsf : public CTableDialog<StepFields> { // template 343
public:
    CSsf();
    bool OnInitDialog() override;
};

const DialogTable<StepFields>& CaWkCTable();
const DialogTable<StepFields>& CaBpCTable();
const DialogTable<StepFields>& CcWkCTable();
const DialogTable<StepFields>& BeWkCTable();
const DialogTable<StepFields>& StepWkCTable();
const DialogTable<StepFields>& SsfTable();

// The control ids of the twelve steps (potential or current, and time), shared by the
// multi-potential and multi-current step dialogs; the sweep-step dialog's six steps use the
// first six.
inline constexpr int kStepLevelIds[12] = {1076, 1077, 1080, 1084, 1088, 1092, 1094, 1097, 1099, 1101, 1103, 1105};
inline constexpr int kStepTimeIds[12] = {1072, 1075, 1081, 1085, 1089, 1093, 1096, 1098, 1100, 1102, 1104, 1106};

} // namespace qrx
