// Staircase voltammetry dialogs of the other series: seven tables of field rows over one set of
// members. CScvWk and CScvBp have no sweep segments and a step period up to 50 s; CScvHh02A
// and CScvBpB add Electrode 2, whose Scan box disables its potential while it is checked.
// CScvWkA lists the 1-2-5 ladder, or the 0.2 ladder when its caller sets m_bAltSensLadder;
// CScvBp lists what its caller's m_nSensLadder names (1 the decades, 2 the 1-2-5 ladder, any
// other value nothing). The members are public; a caller sets them, runs the dialog and reads
// them after OK (the list selectors are not read back).
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct ScvFields {
    int m_nSegments = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fStepPeriod = 0;
    float m_fQuietTime = 0;
    float m_fSamplingWidth = 0;
    int m_nSensIndex = -1;
    // Electrode 2: scanning, it has no potential of its own.
    int m_bE2On = 0;
    int m_bE2Scan = 0;
    float m_fE2 = 0;
    int m_nSensIndex2 = -1;
    int m_bAltSensLadder = 0; // CScvWkA: the 0.2 ladder
    int m_nSensLadder = 1;    // CScvBp: 1 decades, 2 the 1-2-5 ladder
};

using CScvDialog = CTableDialog<ScvFields>;

// clang-format off
class CScvPw : public CScvDialog { public: CScvPw(); };       // template 464
class CScvHhA : public CScvDialog { public: CScvHhA(); };     // template 610
class CScvHh02A : public CScvDialog { public: CScvHh02A(); }; // template 611
class CScvWk : public CScvDialog { public: CScvWk(); };       // template 234
class CScvWkA : public CScvDialog { public: CScvWkA(); };     // template 342
class CScvBp : public CScvDialog { public: CScvBp(); };       // template 212
class CScvBpB : public CScvDialog { public: CScvBpB(); };     // template 532
// clang-format on

} // namespace qrx
