// Integrated pulsed amperometric detection (CIpad) and special step functions (CSstep)
// dialogs: six stages of a cycle, each a potential held for a time, with the number of
// cycles, the quiet time and the sensitivity; CIpad adds the scales during the run, CSstep an
// initial potential and the sampling widths of steps 2, 4 and 6. Neither has handlers.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// Element k of the step arrays belongs to step k + 1.
struct IpadFields {
    int m_nCycles = 0;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{};
    int m_nSensitivity = -1;
    float m_fQuietTime = 0;
    int m_nScales = -1; // 0..2 for "1", "2", "3"
};

struct SstepFields {
    int m_nCycles = 0;
    float m_fInitE = 0;
    std::array<float, 6> m_fStepE{};
    float m_fQuietTime = 0;
    std::array<float, 6> m_fStepTime{};
    int m_nSensitivity = -1;
    std::array<float, 3> m_fStepSampleWidth{}; // steps 2, 4 and 6
};

class CIpad : public CTableDialog<IpadFields> { // template 515
public:
    CIpad();
};
class CSstep : public CTableDialog<SstepFields> { // template 439
public:
    CSstep();
};

const DialogTable<IpadFields>& CIpadTable();
const DialogTable<SstepFields>& CSstepTable();

} // namespace qrx
