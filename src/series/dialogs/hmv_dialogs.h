// Hydrodynamic modulation voltammetry dialogs of the other series: three tables of field rows
// over one set of members. They differ in their exchange order and their sensitivity list:
// CHmvWk lists the 1-2-5 ladder, or the 0.2 ladder when its caller sets m_bAltSensLadder;
// CHmvBp lists what its caller's m_nSensLadder names (1 the decades, 2 the 1-2-5 ladder, any
// other value nothing); CHmvSmB the decades from 1.e-003. The members are public; a caller sets
// them, runs the dialog and reads them after OK (the list selectors are not read back).
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct HmvFields {
    float m_fModAmplitude = 0; // rpm
    int m_nCycles = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fQuietTime = 0;
    float m_fRotationRate = 0; // rpm
    int m_nModFrequency = 0;   // Hz
    int m_nSensIndex = -1;
    int m_bAltSensLadder = 0; // CHmvWk: the 0.2 ladder
    int m_nSensLadder = 1;    // CHmvBp: 1 decades, 2 the 1-2-5 ladder
};

using CHmvDialog = CTableDialog<HmvFields>;

// clang-format off
class CHmvWk : public CHmvDialog { public: CHmvWk(); };   // template 155
class CHmvBp : public CHmvDialog { public: CHmvBp(); };   // template 199
class CHmvSmB : public CHmvDialog { public: CHmvSmB(); }; // template 700
// clang-format on

} // namespace qrx
