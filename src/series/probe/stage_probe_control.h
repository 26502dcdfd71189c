// The probe control of the scanning-probe instruments of generation B, without any window: the
// three chained motorized stages reached through the instrument (stage instructions under code
// 73, the touch approach under code 79), the motor length option, the read-outs, stepper moves,
// reset and retract, the piezos driven open-loop (model Sm00, or Sm10 with the closed loop off)
// or by the closed-loop controller of model Sm10, the touch and fixed-range calibrations, Scan
// Piezo and the ".pz" files at the calibration addresses 244, 246 and 248.
//
// Every read has a deadline: a stage reply its reply wait, an approach its repeat count times
// kApproachStepMs plus kApproachSlackMs, a sensor or calibration answer kBlockingReadDeadlineMs.
// What a stage left unread is dropped before each instruction. A calibration is tested before
// it is written: readings less than kPiezoMinSpanCounts apart or a full range outside 5..150 um
// write nothing.
//
// The piezo calibration images, the command-90 set and the ".pz" files are the piezo stage
// control's (piezo_stage_control.h), run here on this control's link, sender and error texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/stage_instruction.h"
#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/piezo_stage_control.h"

namespace qrx {

// The motor errors of the generation-B probe control (1..24; "" for any other index and for
// 6 and 14..17).
std::string ProbeSmBErrorText(int index);
inline constexpr int kSmBErrorLink = 1, kSmBErrorPiezoLimit = 3, kSmBErrorNoResponse = 4, kSmBErrorLimitEnter = 5,
                     kSmBErrorNoBoundary = 8, kSmBErrorNoController = 9, kSmBErrorNotCalibratedX = 10,
                     kSmBErrorUncontrolled = 13, kSmBErrorAdc = 21, kSmBErrorAdcX = 22;

// The open-loop DAC word of a piezo position: trunc((p / range x 9 + 0.5) x 65535 / 10).
int OpenLoopPiezoWord(float positionUm, float rangeUm);

// A touch approach: each repetition may take this long, and the whole approach this much more.
inline constexpr uint32_t kApproachStepMs = 20, kApproachSlackMs = 10000;
inline constexpr int kApproachRepeat = 5000;
// A touch calibration's full range must lie in this span (um).
inline constexpr double kTouchRangeLowUm = 5.0, kTouchRangeHighUm = 150.0;

class StageProbeControl {
public:
    StageProbeControl();

    StepperControl st;    // the link, the sender and the error box
    PiezoStageControl pz; // calibrations, command 90, full ranges, piezo travels, closed-loop flag
    int m_nModel = kModelNumberSm00;
    int m_nLength = 0; // 0: 25 mm stages, 1: 50 mm
    float m_fTravelRange = 28000.0f;
    std::array<float, 3> m_fReference{17000.0f, 17000.0f, 17000.0f};
    std::array<float, 3> m_fStepperTravel{0, 0, 0};
    int m_nAxisChoice = 3; // 0 X, 1 Y, 2 Z, 3 All
    int m_bReplyReceived = 1;
    float m_fStagePosition = 0;         // um, of the last position reply
    std::array<int, 6> m_nLastScroll{}; // stepper X, Y, Z, piezo X, Y, Z
    // The dialog's read-outs, and its length radios (0 or 1 checked).
    std::function<void()> onRefresh;
    std::function<void(int)> onLengthChecked;

    int LinkOk() const { return st.m_bLinkOk; }
    uint32_t ReplyWaitMs() const { return m_nLength == 1 ? kLongStageReplyWaitMs : kStageReplyWaitMs; }
    void SetLength(int option);

    int SendCommand(uint16_t code, std::initializer_list<int64_t> words = {})
    {
        st.m_nModel = m_nModel;
        return st.SendCommand(code, words);
    }
    // One stage instruction (device 0..3) and its reply; false when the link failed (error 1)
    // or no whole reply came within the reply wait (error 4, reply received cleared).
    bool StageCommand(int device, uint8_t command, float data);
    bool ReadStagePosition(int axis); // axis 0..2 into its stepper position
    // Command 79: the instruction repeated up to `repeat` times until the probe touches; the
    // answer byte, or -1 when none came within the deadline, -2 when the frame did not go out.
    int Approach(int device, float stepUm, int repeat);

    // Read-outs (axis 0..2).
    double StepperAbsolute(int axis) const;
    double StepperRelative(int axis) const;
    int StepperScroll(int axis) const;
    int PiezoScroll(int axis) const;
    void Refresh();

    void Open();
    void OnMoveStepper(int axis);
    void OnZeroStepper(int axis);
    void OnZeroPiezo(int axis);
    void OnReset();
    void OnRetract();
    void OnLength25();
    void OnLength50();
    // A stepper bar moved to `pos` (0..25000) and a piezo bar to `pos`.
    void OnStepperScroll(int axis, int pos);
    void OnPiezoScroll(int axis, int pos);

    // Piezos (axis 0..2).
    void SetPiezoVoltage(int axis, double volts);
    bool StepPiezo(int axis, float d);
    bool SetPiezo(int axis, float p);
    void OnMovePiezo(int axis);
    void OnScanPiezo();
    void OnCalibrate(int axis);
    void OnFixedCalibrate();
    // After the motor test: piezos to 0 V, positions re-read.
    void AfterMotorTest();

    void ShowMotorError(int index) const { st.ShowMotorError(index); }

private:
    // The sensor reading of an axis (command 90, sub-code 7..9, three bytes); false on a
    // time-out (error 4 shown).
    bool ReadSensor(int axis, float& counts);
    void Ramp(int axis, bool up, bool byController);
    void MovePiezoOpenLoop(int axis, float travel);
    bool ResetAxes();
};

} // namespace qrx
