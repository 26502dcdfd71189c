// Surface patterned conditioning dialogs of the scanning-probe series: CScSm (first generation)
// and CSpcSmB (generation B, with the motor). "Create New Pattern" sets m_bNewPattern and then
// acts as OK: a field that fails keeps the dialog open with the flag already set, so a later OK
// still reports a new pattern. The members are public; a caller sets them, runs the dialog and
// reads them after OK (m_bNewPattern included; the caller does not set it).
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct SpcFields {
    int m_bE2On = 0;
    int m_bReturnToOrigin = 0;
    int m_nSensIndex = -1;
    int m_nSensIndex2 = -1;
    float m_fIncrDist = 0; // micrometres
    float m_fSubstrateE = 0;
    float m_fSubstrateE2 = 0;
    float m_fXDist = 0;
    float m_fYDist = 0;
    float m_fProbeE = 0;
    float m_fProbeE2 = 0;
    float m_fHoldTime1 = 0;
    float m_fHoldTime2 = 0;
    int m_nLongAxis = -1; // 0 X, 1 Y
    int m_nMotor = -1;    // 0 auto, 1 stepper, 2 piezo
    int m_bNewPattern = 0;
};

using CSpcDialog = CTableDialog<SpcFields>;

// clang-format off
class CScSm : public CSpcDialog { public: CScSm(); };     // template 542
class CSpcSmB : public CSpcDialog { public: CSpcSmB(); }; // template 553
// clang-format on

} // namespace qrx
