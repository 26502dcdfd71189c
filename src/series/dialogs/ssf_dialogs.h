// Sweep-step functions dialogs of the other series: a waveform of twelve sequences, sweeps
// (odd sequences: initial and final potential, scan rate) alternating with steps (even
// sequences: potential and time), after an initial potential and a quiet time.
// - CSsfMu, CSsfMuA: electrodes 2 to 8, each with its potential, sensitivity, "On" and "SSF"
//   (following the waveform, so its own potential is unused and disabled), and the
//   "Channel 2-8 All" row that sets every electrode at once;
// - CSsfFy: electrodes 2 to 4 in full, electrodes 5 to 8 with "On", AC coupling and gain;
// - CSsfBpA: electrode 2 with its potential, sensitivity and "On".
// The members are public; a caller sets them, runs the dialog and reads them after OK (the
// All row's members excepted).
#pragma once

#include <array>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct SsfFields {
    SsfFields() { m_nElectrodeSensIndex.fill(-1); }

    // Element k: sweep sequence 2k + 1, step sequence 2k + 2.
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{};
    std::array<float, 6> m_fScanRate{};
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fStepSampleInterval = 0;  // s
    float m_fSweepSampleInterval = 0; // V
    int m_nSensIndex = -1;
    // Electrodes 2 to 8, element k for electrode k + 2.
    std::array<int, 7> m_bElectrodeOn{};
    std::array<int, 7> m_bElectrodeScan{};
    std::array<int, 7> m_nElectrodeSensIndex{};
    std::array<float, 7> m_fElectrodeE{};
    int m_bE1On = 0;
    int m_nScanMode = -1; // 0 Simultaneous, 1 Sequential
    int m_bIndependentCell = 0;
    // "Channel 2-8 All".
    int m_bAllOn = 0;
    int m_bAllScan = 0;
    int m_nAllSensIndex = 3; // "1.e-006"
    float m_fAllE = 0;
    // CSsfFy: electrodes 5 to 8.
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
    // CSsfBpA: electrode 2.
    int m_bE2On = 0;
    float m_fE2 = 0;
    int m_nSensIndex2 = -1;
};

using CSsfDialog = CTableDialog<SsfFields>;

// clang-format off
class CSsfMu : public CSsfDialog { public: CSsfMu(); };   // template 444
class CSsfMuA : public CSsfDialog { public: CSsfMuA(); }; // template 691
class CSsfFy : public CSsfDialog { public: CSsfFy(); };   // template 850
class CSsfBpA : public CSsfDialog { public: CSsfBpA(); }; // template 508
// clang-format on

} // namespace qrx
