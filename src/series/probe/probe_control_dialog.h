// "SECM Probe Control" of the stepper-only scanning-probe instrument (template 703): stage
// home and reset, speed, four stored positions, absolute and relative read-outs, relative
// moves, three scroll bars, the countdown and Stop, on the stepper control
// (run/secm/dialogs/stepper_control.h). Busy refusals show motor error 22.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "run/secm/dialogs/stepper_control.h"

namespace qrx {

inline constexpr int kIdProbeReset = 1344, kIdProbeSpeed = 1464, kIdProbeMaxSpeed = 1470, kIdProbeAxisX = 201,
                     kIdProbeTimeLeft = 278, kIdProbeStop = 1376;
// Per axis X, Y, Z.
inline constexpr int kIdProbeAbsolute[3] = {1004, 351, 353}, kIdProbeRelative[3] = {1005, 352, 354},
                     kIdProbeZero[3] = {1346, 1347, 1008}, kIdProbeTravel[3] = {1019, 1020, 1021},
                     kIdProbeMove[3] = {1025, 1026, 1027}, kIdProbeScroll[3] = {1000, 1001, 1002};
// Per stored position 1..4.
inline constexpr int kIdProbeSet[4] = {1483, 1485, 1486, 1487}, kIdProbeGoto[4] = {1484, 1488, 1489, 1490};
inline constexpr int kIdProbeStoredFirst = 1471; // X, Y, Z of position 1, then of 2, ...

platform::DialogTemplate ProbeControlSmCTemplate();
// The stepper stage's left column of the probe controls of generation C: home and reset, the
// moving speed and the four stored positions, under the two group captions given.
void AddStepperStageColumn(platform::DialogTemplate& t, const char* speedCaption, const char* positionsCaption);

class CProbeSmC : public platform::Dialog {
public:
    CProbeSmC();
    StepperControl m_ctl;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Refresh();
    void OnHScroll(int id, platform::ScrollCode code, int pos);
};

} // namespace qrx
