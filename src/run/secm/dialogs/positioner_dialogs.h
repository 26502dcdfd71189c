// The service dialogs the Hardware Test dialog opens with "Closed Loop", "Motor 8.5V" and
// "Motor 5.6V".
#pragma once

#include "link/test_sm_d.h"

namespace qrx {

class PositionerServiceDialogs final : public PositionerDialogs {
public:
    void ShowClosedLoop(int model) override;
    void ShowStepper85(int model) override;
    void ShowStepper56(int model) override;
};

// Installs the dialogs behind the Hardware Test dialog's positioner buttons.
void InstallPositionerDialogs();

} // namespace qrx
