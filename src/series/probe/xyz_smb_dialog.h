// "Probe Status" of generation B (template 628): the stepper and piezo positions, absolute and
// relative, and the two cell currents, refreshed every 200 ms from the process-wide positioner
// state, with a Zero button per axis and stage. The Zeros are the probe control's own zeros.
// It sends nothing to the instrument. Modal through DoModal, or modeless through
// CreateModeless (no parent).
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

inline constexpr int kXyzSmBTemplateId = 628;
inline constexpr int kIdXyzSmBProbeCurrent = 449, kIdXyzSmBSubstrateCurrent = 450;

platform::DialogTemplate XyzSmBTemplate();

class CXyzSmB : public platform::Dialog {
public:
    CXyzSmB();

    bool CreateModeless() { return Create(); }
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void Refresh();
};

} // namespace qrx
