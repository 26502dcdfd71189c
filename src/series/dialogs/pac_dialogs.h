// Probe approach curve dialogs of the scanning-probe series: CPacSm (first generation) and
// CPacSmB (generation B, with the motor, the approach speed, the time per increment and the
// high-resolution converter). Both stop values (ratio and absolute current) are checked on OK
// whichever is chosen. In CPacSm the stop choice is kept by its buttons' clicks and not
// exchanged. The members are public; a caller sets them, runs the dialog and reads them after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct PacFields {
    int m_bE2On = 0;
    float m_fStopRatio = 0; // percent
    float m_fMaxIncr = 0;   // micrometres
    float m_fProbeE = 0;
    float m_fSubstrateE = 0;
    int m_bPulseOn = 0;
    float m_fPulseE = 0;
    float m_fPulseDuration = 0;
    float m_fPulseDelay = 0;
    float m_fQuietTime = 0;
    float m_fWithdrawDist = 0; // micrometres
    int m_bI2On = 0;
    float m_fStopCurrent = 0; // A
    int m_nSensIndex = -1;
    int m_nSensIndex2 = -1;
    int m_nStopMode = -1; // 0 ratio, 1 absolute
    int m_nMotor = -1;    // 0 auto, 1 stepper, 2 piezo
    float m_fIncrTime = 0;
    int m_nApproachSpeed = -1; // 0 normal, 1 fast
    int m_bHighResAdc = 0;
};

using CPacDialog = CTableDialog<PacFields>;

// clang-format off
class CPacSm : public CPacDialog { public: CPacSm(); };   // template 303
class CPacSmB : public CPacDialog { public: CPacSmB(); }; // template 550
// clang-format on

} // namespace qrx
