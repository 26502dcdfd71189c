// Parameter dialogs of the current-controlled techniques (chronopotentiometry, with current
// ramp, multi-current steps, potentiometric stripping), of the open circuit potential - time
// measurement, of the linear variable differential transformer and of the sampling scheme.
// Each dialog is one table of field rows (galvanostatic_dialogs.cpp); the members are public,
// set by the edit driver before the dialog runs and read back after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of these dialogs; each dialog exchanges the ones its table names.
struct GalvanostaticFields {
    float m_fCurrent = 0, m_fCurrent2 = 0; // cathodic / anodic, initial / final, stripping
    float m_fHighE = 0, m_fLowE = 0, m_fHighHoldTime = 0, m_fLowHoldTime = 0;
    float m_fCathodicTime = 0, m_fAnodicTime = 0;
    int m_nPolarity = -1; // 0 Cathodic, 1 Anodic
    float m_fSampleInterval = 0;
    int m_nSegments = 0;
    int m_nSwitchPriority = -1; // 0 potential, 1 time
    int m_nAuxSignal = -1;      // 0 no, 1 external voltage, 2 current control
    float m_fScanRate = 0;      // A/s
    // Multi-current steps.
    std::array<float, 12> m_fStepI{}, m_fStepTime{};
    int m_nCycles = 0;
    // Potentiometric stripping.
    float m_fDepositionE = 0, m_fDepositionTime = 0, m_fFinalE = 0, m_fQuietTime = 0;
    // Open circuit potential, LVDT and sampling scheme.
    float m_fRunTime = 0, m_fAmplitude = 0, m_fFrequency = 0, m_fInitE = 0, m_fPhase = 0;
    int m_nPoints = 0;
    int m_nSens = -1;
    std::array<int, 4> m_nGain{-1, -1, -1, -1};
    int m_nChannel = -1;
    int m_bDummyCell = 0, m_bSimulation = 0;
};

// The sampling scheme's sensitivity list: position k is 10^-k A/V, "1.e-000" .. "1.e-012".
std::vector<std::string> SamplingSensitivityListItems();

class CCpSmC : public CTableDialog<GalvanostaticFields> { // template 713
public:
    CCpSmC();
    bool OnInitDialog() override;
};

class CCpcrSmC : public CTableDialog<GalvanostaticFields> { // template 712
public:
    CCpcrSmC();
};

class CCpcsSmC : public CTableDialog<GalvanostaticFields> { // template 714
public:
    CCpcsSmC();
};

class CPsaWkB : public CTableDialog<GalvanostaticFields> { // template 517
public:
    CPsaWkB();
};

class COcptWkD : public CTableDialog<GalvanostaticFields> { // template 832
public:
    COcptWkD();
};

class CLvdt : public CTableDialog<GalvanostaticFields> { // template 780
public:
    CLvdt();
    bool OnInitDialog() override;
};

class CSmpl : public CTableDialog<GalvanostaticFields> { // template 728
public:
    CSmpl();
    bool OnInitDialog() override;
};

const DialogTable<GalvanostaticFields>& CpSmCTable();
const DialogTable<GalvanostaticFields>& CpcrSmCTable();
const DialogTable<GalvanostaticFields>& CpcsSmCTable();
const DialogTable<GalvanostaticFields>& PsaWkBTable();
const DialogTable<GalvanostaticFields>& OcptWkDTable();
const DialogTable<GalvanostaticFields>& LvdtTable();
const DialogTable<GalvanostaticFields>& SmplTable();

} // namespace qrx
