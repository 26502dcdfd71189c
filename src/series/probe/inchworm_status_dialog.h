// "Probe Status" of the first scanning-probe generation (template 297): the absolute and
// relative position of each inchworm axis and the two cell currents, refreshed every 200 ms
// from the process-wide motor state (inchworm_motor.h), with a Zero button per axis. It sends
// nothing to the instrument. Modal through DoModal, or modeless through CreateModeless.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

inline constexpr int kIdXyzAbsolute[3] = {1004, 351, 353}, kIdXyzRelative[3] = {1005, 352, 354},
                     kIdXyzZero[3] = {1001, 1002, 1003};
inline constexpr int kIdXyzProbeCurrent = 449, kIdXyzSubstrateCurrent = 450;

platform::DialogTemplate InchwormStatusTemplate();

class CXyz : public platform::Dialog {
public:
    CXyz();

    // Absolute and relative positions (um) as last shown.
    float m_fAbsolute[3] = {0.0f, 0.0f, 0.0f};
    float m_fRelative[3] = {0.0f, 0.0f, 0.0f};

    // Creates the window modelessly; the host's result.
    bool CreateModeless() { return Create(); }

    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void Refresh();
    void OnZero(int axis);
};

} // namespace qrx
