// The piezo half of the "SECM Probe Control" of model Sm20 (CProbeSm2C), without any window:
// the closed-loop controller's frames (code 90), piezo drive voltages and targets, the piezo
// calibrations in the instrument's calibration memory (read, and the write behind the memory
// handshake), the opening sequence, the touch and fixed-range calibrations, Scan Piezo and the
// ".pz" files. The stepper half is the stepper control (run/secm/dialogs/stepper_control.h),
// set up here for this model: its frames, its motor error texts and busy index 25.
//
// Code 90 carries five words that are one set: each operation sets the words it needs and
// sends the whole set, so the words it leaves repeat those of the previous frame.
//
// A full range of 0 (not known yet) lets no piezo command out. A calibration whose readings lie
// less than kPiezoMinSpanCounts apart is never written, and a stored one counts as not
// calibrated. Boxes go through platform::MessageBox; the dialog binds its fields to the members.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "run/secm/dialogs/piezo_control_frame.h"
#include "run/secm/dialogs/stepper_control.h"
#include "series/probe/piezo_calibration_file.h"

namespace qrx {

// Motor errors of the probe control of model Sm20 (index 1..25; others have no text).
std::string ProbeSm2CErrorText(int index);
inline constexpr int kPiezoErrorLimit = 3, kPiezoErrorNoController = 9, kPiezoErrorNotCalibratedX = 10,
                     kPiezoErrorUncontrolled = 13, kPiezoErrorNoResponse = 15, kPiezoErrorFileExists = 18,
                     kPiezoErrorExtension = 19, kPiezoErrorNotPiezoFile = 20, kPiezoErrorAdc = 21, kPiezoErrorAdcX = 22,
                     kPiezoErrorBusy = 25;
// The stepper stage's maximum speed (um/s) of this model by stepper type.
float ProbeSm2CMaxSpeed(int stepperType);
// The drive word of a piezo voltage: V x 65535 / 10 truncated.
int PiezoDriveWord(double volts);

inline constexpr uint16_t kWriteCalibrationCode = 111, kReadCalibrationCode = 112;
inline constexpr uint16_t kMoveToBoundaryCode = 79;
// How long an approach may take before it counts as unanswered.
inline constexpr uint32_t kApproachWaitMs = 60000;
inline constexpr float kFixedCalibrationRangeUm = 86.0f;
// Full ranges the edits allow; an image's range outside them is taken as this default.
inline constexpr double kPiezoRangeLowUm = 50.0, kPiezoRangeHighUm = 200.0;
inline constexpr float kPiezoDefaultRangeUm = 85.0f;

// Scan Piezo of a stage control: with the link to `model` up and the box answered OK, every axis
// ramps 0 -> 9.5 -> 0 V in 1000 steps of 20 ms through `setVoltage` (axis 0..2, volts) under the
// wait cursor, then `refresh`, a beep and "Scan Done.". A failed link shows motor error 1.
void ScanPiezoVoltages(StepperControl& st, int model, const std::function<void(int, double)>& setVoltage,
                       const std::function<void()>& refresh);

class PiezoStageControl {
public:
    explicit PiezoStageControl(StepperControl& stepper);

    StepperControl& st;
    int m_bClosedLoop = 0;
    std::array<float, 3> m_fRange{0, 0, 0}; // X, Y, Z full ranges (um)
    std::array<float, 3> m_fTravel{0, 0, 0};
    int m_bControllerPresent = 0;
    std::array<int, 3> m_bCalibrated{0, 0, 0};
    std::array<std::array<int, 2>, 3> m_nStep{{{64, 6}, {64, 6}, {64, 6}}}; // settle ms, second byte
    std::array<PiezoCalibrationImage, 3> m_image;
    std::array<int64_t, 3> m_nGain{0, 0, 0};
    std::array<float, 3> m_fP1{0, 0, 0}, m_fP2{0, 0, 0};
    PiezoControlFrame m_frame; // the command-90 set
    PiezoCalibrationAddresses m_addresses = kPiezoAddressesGenerationC;
    std::string m_folder; // initial folder of the save dialog
    // The dialog shows the full ranges after a load.
    std::function<void()> onRangesChanged;

    // Frames and answers.
    int Send90(int subCode, int second, std::initializer_list<int64_t> values = {});
    void SetPiezoVoltage(int axis, double volts); // axis 0..2
    // Relative and absolute piezo targets (axis 0..2); false when refused or the link failed.
    bool StepPiezo(int axis, float dx);
    bool SetPiezo(int axis, float x);
    void FinishPiezoMove();
    void CheckClosedLoopController();
    // Reads an axis's image; false when the link failed (m_bLinkOk clear).
    bool ReadPiezoCalibration(int axis);
    // Programs `image` at the axis's address: 0, or the failing step 1..6 with its box shown
    // ("Link failed." when the frame could not go out, else "Error n.").
    int WritePiezoCalibration(int axis, const PiezoCalibrationImage& image);
    // The opening sequence: stage positions, controller, calibrations, gains, verification.
    void Open();

    // Buttons.
    void OnMovePiezo(int axis);
    void OnZeroPiezo(int axis);
    void OnCalibrate(int axis);
    void OnFixedCalibrate(int axis);
    void OnFixedCalibrateAll();
    void OnScanPiezo();
    void OnSaveToDisk();
    void OnLoadFromDisk();

    bool AllCalibrated() const { return m_bCalibrated[0] && m_bCalibrated[1] && m_bCalibrated[2]; }
    // The target count of a piezo position: P1 + (P2 - P1) / range x p (single precision).
    uint32_t TargetCount(int axis, float p) const;

private:
    void Refresh();
    void Err(int index) const { st.ShowMotorError(index); }
    void TakeCalibration(int axis, const PiezoCalibrationImage& image);
    // Reads `n` answer bytes little-endian; false on a time-out.
    bool ReadAnswer(int n, uint32_t& value);
    // One move to the boundary: 0 contact, 1, 2 as answered, -1 unanswered within the wait,
    // -2 not sent (the link failed).
    int Approach(int axis, float speed, float distance);
    void RampPiezo(int axis, double from, double to, int steps);
    void SetBias(double volts);
    void SetSensitivity(int code);
};

} // namespace qrx
