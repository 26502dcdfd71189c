// Probe scan curve dialogs of the scanning-probe series: CPxcSm (first generation) and CPxcSmB
// (generation B, with the constant-current mode and its fields, the motor and the
// high-resolution converter). Every field is checked on OK whatever the radio groups choose. In
// CPxcSm the stop choice and the scan axis are kept by their buttons' clicks and not exchanged.
// The members are public; a caller sets them, runs the dialog and reads them after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct PxcFields {
    float m_fProbeE = 0;
    float m_fQuietTime = 0;
    float m_fSubstrateE = 0;
    int m_bE2On = 0;
    int m_bPulseOn = 0;
    float m_fPulseE = 0;
    float m_fPulseDuration = 0;
    float m_fPulseDelay = 0;
    float m_fTravelDist = 0; // micrometres
    float m_fIncrTime = 0;
    float m_fIncrDist = 0; // micrometres
    int m_bI2On = 0;
    float m_fStopCurrent = 0;     // stop below, A
    float m_fStopCurrentHigh = 0; // stop above, A
    int m_nSensIndex = -1;
    int m_nSensIndex2 = -1;
    int m_nMode = -1;  // 0 amperometry, 1 potentiometry, 2 constant current
    int m_nMotor = -1; // 0 auto, 1 stepper, 2 piezo
    int m_nStopMode = -1;
    int m_nScanAxis = -1; // 0 X, 1 Y, 2 Z
    float m_fCurrentTolerance = 0;
    float m_fMaxIncr = 0;
    float m_fConstantCurrent = 0;
    int m_bHighResAdc = 0;
};

using CPxcDialog = CTableDialog<PxcFields>;

// clang-format off
class CPxcSm : public CPxcDialog { public: CPxcSm(); };   // template 327
class CPxcSmB : public CPxcDialog { public: CPxcSmB(); }; // template 551
// clang-format on

} // namespace qrx
