// Parameter dialogs of the impedance techniques: A.C. impedance against frequency (with its
// eleven decade bands and the manual sensitivity sub-dialog), impedance against potential and
// impedance against time. Each dialog is one table of field rows (impedance_dialogs.cpp); the
// members are public, set by the edit driver before the dialog runs and read back after OK.
//
// Bands: band 0 is 100 kHz - 1 MHz, band 10 is 0.00001 - 0.0001 Hz. A band's sensitivity is a
// position in BandSensitivityItems(): 0 automatic, k 1..13 a fixed 10^-(k-1) A/V.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

inline constexpr int kImpedanceBands = 11;

// The members of the impedance dialogs; each dialog exchanges the ones its table names.
struct ImpedanceFields {
    float m_fInitE = 0, m_fFinalE = 0, m_fIncrE = 0, m_fAmplitude = 0, m_fQuietTime = 0;
    float m_fHighFreq = 0, m_fLowFreq = 0, m_fFrequency = 0;
    float m_fSampleInterval = 0, m_fRunTime = 0; // impedance - time
    int m_nCycles = 0;                           // cycles below 10 Hz
    int m_nBias = -1;                            // "Bias DC Current"
    int m_nSens = -1;                            // impedance - time / potential: 0 automatic
    int m_nImpMode = -1;                         // above 100 Hz: FT, single frequency, galvanostatic
    // The band grid: averaging of bands 0..5, cycle counts of bands 6..10, points per decade
    // and the sensitivity position of every band (band 0 first).
    std::array<float, 6> m_fBandAvrg{1, 1, 1, 1, 1, 1};
    std::array<int, 5> m_nBandCycles{1, 1, 1, 1, 1};
    std::array<int, kImpedanceBands> m_nPointsPerDecade{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    std::array<int, kImpedanceBands> m_nBandSens{};
    int m_bAutoSensScale = 1; // derived: every band automatic
};

// The members of the manual sensitivity sub-dialog.
struct BandSensFields {
    std::array<int, kImpedanceBands> m_nBandSens{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_bAutoSensScale = 1; // carried for the caller, not shown
};

// "Automatic", then "1.e-000" .. "1.e-012" (fourteen items).
std::vector<std::string> BandSensitivityItems();
// "Automatic", then "1.e-001" .. "1.e-012" (thirteen items).
std::vector<std::string> ImpedanceSensitivityItems();
// "Off", "Below 0.01 Hz", "Below 1 Hz", "Below 100 Hz", "On".
std::vector<std::string> ImpedanceBiasItems();

// The manual sensitivity setting (template 674): one list per band; "&Automatic" sets every
// band to automatic without closing.
class CImpSnsLxA : public CTableDialog<BandSensFields> {
public:
    CImpSnsLxA();
    bool OnInitDialog() override;
};

// A.C. impedance (template 826). "Automatic" (508) shows whether every band is automatic; a
// click makes them so and never clears it. "Manual" (507) edits the bands in CImpSnsLxA.
class CImpSmD : public CTableDialog<ImpedanceFields> {
public:
    CImpSmD();
    bool OnInitDialog() override;

private:
    void DeriveAutoSensScale();
    void OnManual();
    void OnAutomatic();
};

class CImpeWkC : public CTableDialog<ImpedanceFields> { // template 642
public:
    CImpeWkC();
    bool OnInitDialog() override;
};

class CImptWkC : public CTableDialog<ImpedanceFields> { // template 643
public:
    CImptWkC();
    bool OnInitDialog() override;
};

const DialogTable<BandSensFields>& ImpSnsLxATable();
const DialogTable<ImpedanceFields>& ImpSmDTable();
const DialogTable<ImpedanceFields>& ImpeWkCTable();
const DialogTable<ImpedanceFields>& ImptWkCTable();

} // namespace qrx
