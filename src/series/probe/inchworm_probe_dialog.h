// "SECM Probe Control" of the first scanning-probe generation (template 302): jogs the three
// inchworm motors by a travel at a rate, sets the probe and substrate potentials and
// sensitivities, shows the live position and the two cell currents, calibrates each motor by
// two measured positions and measures the converter offsets when none are known. The motor
// state is process-wide (inchworm_motor.h).
//
// Every frame goes out through SendCommand with this generation's payload table
// (CommandSender::ProbeControlA) after one link check. Every answer has a deadline: a move's
// from its step and rate plus a margin, the other answers kInchwormAnswerMs; the second
// calibration run takes at most the clicks asked for plus a margin. A missing answer ends the
// move or run with "Link failed." (ESC sent, busy cleared). Boxes belong to the main window.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "link/serial_link.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

inline constexpr int kIdInchwormClicks[3] = {1053, 1054, 1055}, kIdInchwormDistance[3] = {1037, 1038, 1039},
                     kIdInchwormCalib[3] = {1018, 1040, 1041}, kIdInchwormAbsolute[3] = {1004, 351, 353},
                     kIdInchwormRelative[3] = {1005, 352, 354}, kIdInchwormZero[3] = {1001, 1002, 1003},
                     kIdInchwormTravel[3] = {1019, 1020, 1021}, kIdInchwormRate[3] = {1022, 1023, 1024},
                     kIdInchwormMove[3] = {1025, 1026, 1027}, kIdInchwormStop[3] = {1028, 1035, 1036},
                     kIdInchwormRatio[2] = {1047, 1048};
inline constexpr int kIdInchwormProbeE = 1006, kIdInchwormProbeSens = 321, kIdInchwormProbeOn = 1012,
                     kIdInchwormSubstrateE = 1007, kIdInchwormSubstrateSens = 510, kIdInchwormSubstrateOn = 521,
                     kIdInchwormRadius = 1046, kIdInchwormProbeCurrent = 449, kIdInchwormSubstrateCurrent = 450;
inline constexpr int kInchwormTimer = 2;
inline constexpr unsigned kInchwormTimerMs = 200;
// Deadline of a single answer byte outside a move's stream, and the margin a move's answer or a
// calibration click gets beyond its expected time (ms).
inline constexpr uint32_t kInchwormAnswerMs = 1000, kInchwormMarginMs = 1000;
// Answers the second calibration run may give beyond the clicks asked for.
inline constexpr int kInchwormExtraAnswers = 16;

platform::DialogTemplate InchwormProbeTemplate();
// The error box texts 1..6 ("" for any other index).
std::string InchwormProbeErrorText(int index);
// The current read-out: "%.3e" while the cell is on, six blanks while it is off.
std::string InchwormCurrentText(int cellOn, float amps);

class CProbe : public platform::Dialog {
public:
    CProbe();

    // Members bound to the dialog (per axis X, Y, Z unless said).
    float m_fTravel[3] = {10.0f, 10.0f, 10.0f};
    float m_fRate[3] = {1.0f, 1.0f, 1.0f};
    float m_fProbeE = 0.0f, m_fSubstrateE = 0.0f;
    float m_fDistance[3];
    int m_bProbeOn = 0, m_bSubstrateOn = 0;
    float m_fRadius = 10.0f;
    float m_fRatio[2] = {1.0f, 1.0f};
    float m_fClicks[3];

    int m_bLinkOk = 0;
    int m_bBusy = 0, m_bStopRequested = 0;
    int m_nModel;
    int m_nStep = 100;
    int64_t m_nAnswersLeft = 1;
    int m_nProbeSens = 3, m_nSubstrateSens = 3;
    int m_nExtraGain = 0;
    int m_nProbeCode = 0, m_nSubstrateCode = 0, m_nProbeExtra = 0, m_nSubstrateExtra = 0;
    int m_nProbeWord = 32768, m_nSubstrateWord = 32768;
    int m_nMotorWord[3] = {0, 0, 0};
    int m_nStatusWord = 0;
    int m_nDirection = 1, m_nRising = 0;
    int64_t m_nClicksToRun = 0;
    int m_nStrokeEnd = 50000, m_nStrokeLength = 47000;
    float m_fScale = 1e-6f, m_fProbeScale = 1e-6f, m_fSubstrateScale = 1e-6f;
    float m_fAbsolute[3] = {0.0f, 0.0f, 0.0f};

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(int timerId) override;

    // The buttons.
    void OnMove(int axis);
    void OnStop();
    void OnZero(int axis);
    void OnCalibrate(int axis);

    // The operations (each returns false when the link failed; the box is shown).
    int SendCommand(uint16_t code, std::initializer_list<int64_t> words = {});
    bool SendPoll();
    bool ApplyCellSettings();
    void CellsOff(bool report = true);
    void RunMove(float rate, float travel, int axis);
    // 1 passed, 0 failed (offsets cleared, box shown), -1 the link failed.
    int TestAdcOffsets();
    void UpdateReadout();
    void ShowError(int index);

private:
    void LinkFailedBox();
    void Inform(const std::string& text);
    // One answer byte within `ms`, pumping events and watching Stop while it waits when
    // `pumping`; -1 on a time-out (the timed-out flag set), -2 when Stop came first.
    int ReadAnswer(uint32_t ms, bool pumping = false);
    bool ReadVolts(double& volts);
    bool ReadConverter(uint16_t setupCommand, uint16_t readCommand, int input, double& volts);
    bool SetSensitivities(int probeCode, int substrateCode);

    CSerialLink link_;
};

} // namespace qrx
