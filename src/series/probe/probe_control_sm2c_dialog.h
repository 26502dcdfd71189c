// "SECM Probe Control" of the scanning-probe instrument with the piezo stage, model Sm20
// (template 730): the stepper stage as on model Sm00 (stage home and reset, speed, four stored
// positions, read-outs, relative moves, scroll bars, countdown and Stop) and the piezo stage
// (read-outs, relative moves, scroll bars, full ranges, touch calibrations, ".pz" files, Scan
// Piezo and the closed-loop flag), on the stepper control and the piezo stage control
// (piezo_stage_control.h). Busy refusals show motor error 25. The fixed-range calibration's
// buttons ("Dummy Calib  X Y Z") are hidden.
#pragma once

#include <array>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/piezo_stage_control.h"

namespace qrx {

inline constexpr int kProbeSm2CTemplateId = 730;
// Per axis X, Y, Z.
inline constexpr int kIdSm2CStepperAbsolute[3] = {1004, 351, 353}, kIdSm2CStepperRelative[3] = {1005, 352, 354},
                     kIdSm2CStepperZero[3] = {1346, 1347, 1008}, kIdSm2CStepperTravel[3] = {1019, 1020, 1021},
                     kIdSm2CStepperMove[3] = {1025, 1026, 1027}, kIdSm2CStepperScroll[3] = {1000, 1001, 1002};
inline constexpr int kIdSm2CPiezoAbsolute[3] = {1009, 355, 357}, kIdSm2CPiezoRelative[3] = {1010, 356, 358},
                     kIdSm2CPiezoZero[3] = {1011, 1013, 1014}, kIdSm2CPiezoTravel[3] = {1022, 1023, 1024},
                     kIdSm2CPiezoMove[3] = {1028, 1029, 1030}, kIdSm2CPiezoScroll[3] = {1012, 1015, 1031},
                     kIdSm2CRange[3] = {1339, 1340, 1341}, kIdSm2CCalibrate[3] = {1345, 1342, 1343},
                     kIdSm2CFixedCalibrate[3] = {1757, 1758, 1759};
inline constexpr int kIdSm2CSaveToDisk = 381, kIdSm2CLoadFromDisk = 1546, kIdSm2CFixedCalibrateAll = 1755,
                     kIdSm2CScanPiezo = 1458, kIdSm2CClosedLoop = 450;

platform::DialogTemplate ProbeControlSm2CTemplate();
// The stepper and piezo position columns of the piezo-stage probe controls (generations B and
// C), the stepper column under `stepperTitle`.
void AddStagePositionColumns(platform::DialogTemplate& t, const char* stepperTitle);

class CProbeSm2C : public platform::Dialog {
public:
    CProbeSm2C();
    StepperControl m_ctl;
    PiezoStageControl m_piezo;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Refresh();
    void OnHScroll(int id, platform::ScrollCode code, int pos);
    std::array<int, 3> m_nPiezoScroll{0, 0, 0}, m_nLastPiezoScroll{0, 0, 0};
};

} // namespace qrx
