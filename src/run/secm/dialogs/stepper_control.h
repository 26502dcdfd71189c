// The stepper stage control of the generation-C probe controls, without any window: position
// answers, moves by speed with the countdown, home, the stage reset, stored positions and the
// scroll rules, on the program's one positioner state (secm_positioners.h).
//
// The probe control dialog of model Sm00 (CProbeSmC) runs on it, so does that of model Sm20
// (CProbeSm2C, with its own payload table, motor error texts and busy index), and so does the
// motor macro runner with a window-less control (no refresh, no g_bStageReset). Frames go out
// by the payload table of m_sender (CommandSender::ProbeControlSm00 unless set); every wait on
// the controller has a deadline: a move or home that is not answered in time is stopped by ESC
// and ends with motor error 14, and what the controller still sends is purged before the next
// frame.
//
// Boxes (motor errors, limit messages, questions) go through platform::MessageBox; the
// read-outs and the "Time Left (sec):" text through the hooks the dialog sets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/command_frame.h"
#include "link/serial_link.h"
#include "run/secm/dialogs/stepper_commands.h"

namespace qrx {

// Zero references of the relative stepper read-outs X, Y, Z (um), and 1 after a completed
// stage reset (recomputed when a probe control opens).
extern double g_dProbeZero[3];
extern int g_bStageReset;

// The stage and piezo errors 3..13 that the stepper and stage controls share ("" for 6 and for
// any index outside 3..13).
std::string StageMotorErrorText(int index);
// Motor errors of the stepper-only probe control (22 entries; the others have no text).
std::string StepperControlErrorText(int index);
inline constexpr int kStepperErrorLink = 1, kStepperErrorNoPosition = 2, kStepperErrorLimitEnter = 5,
                     kStepperErrorLimit = 7, kStepperErrorCommunication = 14, kStepperErrorBusy = 22;

class StepperControl {
public:
    StepperControl();

    // Members of the control (the dialog binds its fields to them).
    std::array<double, 3> m_dTravel{0, 0, 0};
    float m_fSpeed = 200.0f;
    int m_bMaxSpeed = 1;
    int m_nAxisChoice = 3; // 0 X, 1 Y, 2 Z, 3 All
    int m_bLinkOk = 0;
    int m_bPositionValid = 1;
    int m_bBusy = 0;
    int m_bStopRequested = 0;
    std::array<int, 4> m_nControlBits{1, 1, 1, 1};
    int m_bScrollContinuation = 0;
    std::array<int, 3> m_nLastScrollDirection{0, 0, 0};
    int m_bRefreshSuppressed = 0;
    int m_nModel = kModelNumberSm00;
    // The probe control of the piezo stage sends its frames by its own payload table, refuses
    // with its own busy index and has its own texts.
    CommandSender m_sender = CommandSender::ProbeControlSm00;
    int m_nBusyError = kStepperErrorBusy;
    std::string (*m_errorText)(int) = &StepperControlErrorText;
    int m_nAxisWord = 0;
    float m_fTravelRange = 50000.0f;
    float m_fMaxSpeed = 3000.0f;
    std::array<float, 3> m_fResetTarget{25000.0f, 25000.0f, 25000.0f};
    double m_dLastPosition = 0;
    std::array<int64_t, 5> m_nMoveWords{};            // distance low, high, speed low, high, control word
    std::array<std::array<double, 4>, 3> m_dStored{}; // [axis][position 0..3]
    std::array<int, 3> m_nScrollPos{0, 0, 0}, m_nLastScrollPos{0, 0, 0};
    uint32_t m_nScrollTick = 0;
    std::array<uint32_t, 3> m_nLastScrollTick{0, 0, 0};
    // A window to refresh: false for the macro runner's objects (the reset then leaves the
    // read-outs and g_bStageReset alone).
    bool m_bHasWindow = false;
    // The dialog's read-outs and its "Time Left (sec):" text.
    std::function<void()> onRefresh;
    std::function<void(const std::string&)> onTimeLeft;

    // Operations. Each leaves m_bLinkOk and m_bPositionValid for the caller to test.
    void ReadStepperPosition(int axis);
    void MoveStepper(int axis, double distanceUm);
    void MoveStepperTo(int axis, double targetUm);
    void HomeStepper(int axis, int notify);
    void ResetStage();
    // The dialog's buttons and the scroll bars.
    void OnReset();
    void OnMoveStepper(int axis);
    void OnSetPosition(int index);
    void OnGotoPosition(int index);
    void OnZeroStepper(int axis);
    void OnStop();
    // A scroll event of the stepper bar of `axis` has set its position (already clipped by the
    // bar); the end-of-scroll notification that follows carries the moves out.
    void OnScrollEnd();
    bool CheckStageBeforeGoto();
    // Read-outs: the absolute and relative positions of each axis, and the bar positions.
    void UpdatePositionDisplay();
    // At a probe control's opening, with the positions read: the stage counts as reset unless
    // an axis lies beyond the travel; then the user is asked to reset it (Cancel leaves it).
    // Ends with the read-outs refreshed.
    void CheckStageAtOpen();
    double Relative(int axis) const;

    void ShowMotorError(int index) const;
    void ShowLimitMessage(int kind) const;
    // The last MoveStepper was refused, or went out and lost the link or the position; a move
    // too short to turn the motor sends nothing and is no failure.
    bool MoveFailed() const { return m_bMoveRefused || (m_bMoveSent && (!m_bLinkOk || !m_bPositionValid)); }
    int m_bMoveRefused = 0, m_bMoveSent = 0;

    // One frame (after purging what the controller still sent); 1 when sent, also in m_bLinkOk.
    int SendCommand(uint16_t code, std::initializer_list<int64_t> words = {});
    // Busy: the busy box and true.
    bool Refuse();
    CSerialLink& Link() { return link_; }

private:
    // The move's result byte (or -1), ESC and error 14 after the deadline; the countdown.
    int WaitResult(double expectedSeconds, uint32_t deadlineMs, bool countdown);
    bool ReadPositionWords(double& um, bool& noPosition);
    int ComposeControlWord() const;
    void SetTimeLeft(const std::string& text) const;
    bool Suppressed() const { return m_bRefreshSuppressed || !m_bHasWindow; }

    CSerialLink link_;
};

// Process-wide stepper type 0, 1, 2 (stepper_commands.h) and the maximum speed of the
// stepper-only control: 3000, 1500, 650 um/s, 3200 for any other type.
float StepperControlMaxSpeed(int motorType);

} // namespace qrx
