// Parameter dialogs of the techniques that modulate the potential or the electrode rotation:
// A.C. voltammetry, second harmonic A.C. voltammetry, Fourier-transform A.C. voltammetry, A.C.
// amperometry and hydrodynamic modulation voltammetry. Each dialog is one table of field rows
// (ac_dialogs.cpp); the members are public, set by the edit driver before the dialog runs and
// read back after OK. None has a handler of its own.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the A.C. dialogs; each dialog exchanges the ones its table names.
struct AcFields {
    float m_fInitE = 0, m_fFinalE = 0, m_fIncrE = 0, m_fAmplitude = 0, m_fFrequency = 0;
    float m_fSamplePeriod = 0, m_fQuietTime = 0;
    float m_fSampleInterval = 0, m_fRunTime = 0;    // A.C. amperometry
    float m_fRotationRate = 0;                      // hydrodynamic modulation, rpm
    int m_nModulationFrequency = 0;                 // hydrodynamic modulation, whole Hz
    int m_nCycles = 0;                              // hydrodynamic modulation
    int m_nSegments = 0;                            // Fourier-transform sweep segments
    int m_nTotalPoints = -1, m_nPointsPerSine = -1; // Fourier-transform lists 1629, 1630
    int m_nBias = -1;                               // "Bias DC Current"
    int m_nSens = -1;
    int m_bAutoSens = 0;
    int m_nSensList = 1;
};

// The items of the A.C. voltammetry "Bias DC Current" list.
std::vector<std::string> AcBiasItems();
// The Fourier-transform lists: total data points (1629) and data points per sine (1630).
const std::vector<int>& FtTotalPointsValues();
const std::vector<int>& FtPointsPerSineValues();

class CAcvWkC : public CTableDialog<AcFields> { // template 631
public:
    CAcvWkC();
    bool OnInitDialog() override;

protected:
    explicit CAcvWkC(const DialogTable<AcFields>& table);
};

class CShacvWkC : public CAcvWkC { // template 650
public:
    CShacvWkC();
};

class CFtAcv : public CTableDialog<AcFields> { // template 784
public:
    CFtAcv();
    bool OnInitDialog() override;
};

class CActb : public CTableDialog<AcFields> { // template 888
public:
    CActb();
    bool OnInitDialog() override;
};

class CHmvWkC : public CTableDialog<AcFields> { // template 641
public:
    CHmvWkC();
    bool OnInitDialog() override;
};

const DialogTable<AcFields>& AcvWkCTable();
const DialogTable<AcFields>& ShacvWkCTable();
const DialogTable<AcFields>& FtAcvTable();
const DialogTable<AcFields>& ActbTable();
const DialogTable<AcFields>& HmvWkCTable();

} // namespace qrx
