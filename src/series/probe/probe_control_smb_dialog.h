// "SECM Probe Control" of the scanning-probe instruments of generation B (template 549): the
// chained stepper stages (read-outs, moves, scroll bars, reset, retract, motor length) and the
// piezos (read-outs, moves, scroll bars, full ranges, touch calibrations, ".pz" files, Scan
// Piezo, the closed-loop flag of model Sm10), on the generation-B probe control
// (stage_probe_control.h). "Motor Test" opens the motor and piezo test. The fixed-range
// calibration's button ("Dummy Calib") is hidden.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "series/probe/stage_probe_control.h"

namespace qrx {

inline constexpr int kProbeSmBTemplateId = 549;
inline constexpr int kIdSmBLength25 = 201, kIdSmBLength50 = 202, kIdSmBAxisX = 203, kIdSmBRetract = 1348,
                     kIdSmBReset = 1344, kIdSmBMotorTest = 1450, kIdSmBDummyCalib = 1755;

platform::DialogTemplate ProbeControlSmBTemplate();

class CProbeSmB : public platform::Dialog {
public:
    // `model`: kModelNumberSm00 or kModelNumberSm10.
    explicit CProbeSmB(int model);
    StageProbeControl m_ctl;

    bool OnInitDialog() override;

private:
    void Refresh();
    void OnHScroll(int id, platform::ScrollCode code, int pos);
    void OnMotorTest();
};

} // namespace qrx
