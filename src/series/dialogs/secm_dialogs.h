// SECM imaging dialogs of the scanning-probe series: CSecmSm (first generation, with the
// repositioning of the probe before the run) and CSecmSmB (generation B, with the
// constant-current mode, the motor and the high-resolution converter).
//
// CSecmSm's template carries controls nobody sees: the "Constant Current" mode button, the
// current tolerance and the sampling scheme group. They are not exchanged: their members go
// back to the caller as they came, so a tolerance outside its range cannot hold OK on a field
// the user cannot reach, and a mode only the hidden button offers is kept. Its radio groups are
// kept by their buttons' clicks. The members are public; a caller sets them, runs the dialog and
// reads them after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct SecmFields {
    float m_fIncrDist = 0; // micrometres
    float m_fIncrTime = 0;
    float m_fProbeE = 0;
    float m_fSubstrateE = 0;
    float m_fXDist = 0; // micrometres
    float m_fYDist = 0;
    int m_bE2On = 0;
    float m_fStopRatio = 0; // percent
    float m_fMaxIncr = 0;   // micrometres
    float m_fQuietTime = 0;
    float m_fWithdrawDist = 0;
    int m_bReturnToOrigin = 0;
    float m_fStopCurrent = 0; // A
    int m_nSensIndex = -1;
    int m_nSensIndex2 = -1;
    float m_fCurrentTolerance = 0; // percent
    int m_bApproachFirst = 0;
    int m_bI2On = 0;
    int m_nEndMode = -1;        // 0 ratio, 1 level
    int m_nLongAxis = -1;       // 0 X, 1 Y
    int m_nMode = -1;           // 0 amperometry, 1 potentiometry, 2 constant current
    int m_nSamplingScheme = -1; // 0 single direction, 1 both
    int m_nMotor = -1;          // 0 auto, 1 stepper, 2 piezo
    float m_fConstantCurrent = 0;
    int m_bHighResAdc = 0;
};

using CSecmDialog = CTableDialog<SecmFields>;

class CSecmSm : public CSecmDialog {
public:
    CSecmSm();
}; // template 298
class CSecmSmB : public CSecmDialog {
public:
    CSecmSmB();
}; // template 552

} // namespace qrx
