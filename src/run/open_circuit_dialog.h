// The read-out of Control > Open Circuit Potential: the measured rest potential in V, shown
// read-only with an OK button.
#pragma once

#include "platform/ui/dialog.h"

namespace qrx {

namespace open_circuit_ids {
inline constexpr int kTemplateId = 229;
inline constexpr int kPotential = 359;
} // namespace open_circuit_ids

platform::DialogTemplate OpenCircuitTemplate();

class COpenCirE : public platform::Dialog {
public:
    COpenCirE();

    // Shows the potential as "%.5f", a zero without a minus sign.
    bool OnInitDialog() override;

    float m_fPotential = 0.0f; // V
};

} // namespace qrx
