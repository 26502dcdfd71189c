// The stepper motor service dialogs of the probe stage's coarse positioner: the 8.5 V
// controller ("8.5V Stepper Motor Control") and the 5.6 V one ("5.6V Stepper Motor Control"),
// one class with the constants of each controller in a variant. They set the controller's
// eight DAC outputs, calibrate them and store the calibration in the controller, download the
// drive waveform, home, move and locate one motor, run a cycle test of the three motors and
// choose the stage's motor type for the whole program.
#pragma once

#include <array>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/ui_host.h"
#include "run/secm/dialogs/stepper_commands.h"

namespace qrx {

// What differs between the two controllers.
struct StepperVariant {
    int templateId;
    const char* caption;
    float supply; // drive supply S (V)
    float span;   // drive span C (V)
    std::array<float, 8> dacDefaults;
    float amplitude, amplitudeMax;
    int waveform, waveformMax;
    // Edits of the DAC7/DAC8 group (1540, 1542, 1541): default, lowest, highest.
    std::array<float, 3> m1, m2, m3;
    // Edits of the DAC1..DAC6 group (1550, 1554, 1553) and "Amp 1:", "Amp 2:".
    std::array<float, 3> m4, m5, m6, amp;
    // DAC7/DAC8 level buttons 1543, 1537, 1544, 1547: caption, DAC7 level, DAC8 level.
    struct Level78 {
        const char* caption;
        float dac7, dac8;
    };
    std::array<Level78, 4> levels78;
    float gain7Numerator, gain8Numerator; // "Write Gain": numerator / (m1 - m2)
    float offset7Reference;               // "Write Offset", DAC7: (reference - m3) / 2
    float offset8Reference;               // "Write Offset", DAC8: reference - m3
    // DAC1..DAC6 level buttons 1548, 1549, 1555, 1558: caption and level.
    struct Level16 {
        const char* caption;
        float volts;
    };
    std::array<Level16, 4> levels16;
    float gain16Numerator;   // "Write Gain": numerator / (m4 - m5)
    float offset16Reference; // "Write Offset": reference - m6
    bool checksIncrement;    // "Generate" wants an increment of 0.014 um (error 15)
};
const StepperVariant& Stepper85Variant();
const StepperVariant& Stepper56Variant();

// Control ids.
enum StepperControlId : int {
    kIdStepperDac1 = 1493,  // 1493..1500: DAC1..DAC8
    kIdStepperGain1 = 1501, // 1501..1508
    kIdStepperOffset1 = 1509,
    kIdStepperOffset2 = 351, // 351..357: offsets 2..8
    kIdStepperAmplitude = 154,
    kIdStepperWaveform = 1520,
    kIdStepperIncrement = 1463,
    kIdStepperFrequency = 157,
    kIdStepperSpeed = 1464,
    kIdStepperUseIncrement = 201,
    kIdStepperUseSpeed = 202,
    kIdStepperMotorX = 203,
    kIdStepperMotorY = 204,
    kIdStepperMotorZ = 205,
    kIdStepperTravel = 1019,
    kIdStepperPosition = 1453,
    kIdStepperPickDac7 = 206,
    kIdStepperPickDac8 = 207,
    kIdStepperM1 = 1540,
    kIdStepperM2 = 1542,
    kIdStepperM3 = 1541,
    kIdStepperPickDac1 = 208, // 208..211, 1198, 1215
    kIdStepperM4 = 1550,
    kIdStepperM5 = 1554,
    kIdStepperM6 = 1553,
    kIdStepperAmp1 = 1563,
    kIdStepperAmp2 = 1564,
    kIdStepperType0 = 212,
    kIdStepperType1 = 213,
    kIdStepperType2 = 214,
    kIdStepperCycles = 465,
    kIdStepperCycleSpeed = 1602,
    kIdStepperSet = 459,
    kIdStepperReadCal = 1510,
    kIdStepperWriteCal = 1511,
    kIdStepperGenerate = 1465,
    kIdStepperHome = 1348,
    kIdStepperMove = 1025,
    kIdStepperStop = 1376,
    kIdStepperReadPosition = 380,
    kIdStepperCycle = 1600,
    kIdStepperCycleStop = 1601,
    kIdStepper78High = 1543,
    kIdStepper78Low = 1537,
    kIdStepper78WriteGain = 1545,
    kIdStepper78Both = 1544,
    kIdStepper78WriteOffset = 1546,
    kIdStepper78Drive = 1547,
    kIdStepper16High = 1548,
    kIdStepper16Low = 1549,
    kIdStepper16WriteGain = 1556,
    kIdStepper16Mid = 1555,
    kIdStepper16WriteOffset = 1557,
    kIdStepper16Mid2 = 1558,
    kIdStepperAdjustOffset = 1565,
};
inline constexpr int kStepperDac16PickIds[6] = {208, 209, 210, 211, 1198, 1215};
inline constexpr int kStepperOffsetIds[8] = {1509, 351, 352, 353, 354, 355, 356, 357};

platform::DialogTemplate StepperDialogTemplate(const StepperVariant& variant);

class CStepper : public platform::Dialog {
public:
    explicit CStepper(const StepperVariant& variant = Stepper85Variant());

    const StepperVariant& Variant() const { return v_; }

    // Set by the opener.
    int m_nModel = kModelNumberSm00;
    platform::CursorShape m_normalCursor = platform::CursorShape::Arrow;
    platform::CursorShape m_busyCursor = platform::CursorShape::Wait;

    int m_bLinkOk = 0;
    int m_bMoving = 0;
    int m_bStopRequest = 0;
    int m_bCycleOk = 0;
    float m_fMaxSpeed = 3000;
    std::array<float, 8> m_fDac{};
    StepperDacCalibration m_cal;
    float m_fAmplitude = 4.7f;
    int m_nWaveform = 0;
    float m_fIncrement = 0.02f;
    float m_fFrequency = 10000;
    float m_fSpeed = 200;
    int m_nUseSpeed = 1; // radio 201/202: 0 increment, 1 speed
    int m_nMotor = 0;    // 0 X, 1 Y, 2 Z
    float m_fTravel = 800;
    float m_fPosition = 0;
    int m_nPick78 = 0; // 0 DAC7, 1 DAC8
    float m_fM1 = 0, m_fM2 = 0, m_fM3 = 0;
    int m_nPick16 = 0; // 0..5: DAC1..DAC6
    float m_fM4 = 0, m_fM5 = 0, m_fM6 = 0, m_fAmp1 = 0, m_fAmp2 = 0;
    int m_nMotorType = 0;
    int m_nCycles = 10;
    float m_fCycleSpeed = 3000;
    StepperTimerWords m_timer;
    StepperLink m_link;

    bool OnInitDialog() override;
    void OnOK() override { EndDialog(platform::IDOK); }

    // Buttons.
    void OnSetDacs();
    void OnReadDacCalibration();
    void OnWriteDacCalibration();
    void OnGenerateWaveform();
    void OnHome();
    void OnMove();
    void OnStop() { m_bStopRequest = 1; }
    void OnReadPosition();
    void OnCycle();
    void OnCycleStop() { m_bStopRequest = 1; }
    void OnMotorType(int type);
    void OnDac78(int button);
    void OnDac16(int button);

    // Supporting operations.
    // Switches the open port to `baud`; 1 on success, else error 8 and 0.
    int SetComPortBaud(int baud);
    // One move of the cycle test; false when the test must end (link failed or no answer).
    bool CycleMove(int axis, double um);
    void ShowError(int code);
    void ShowLimitMessage(int code);
    static std::string ErrorText(int code);
    // The waveform table entries (P levels and the two reference levels).
    std::vector<uint16_t> WaveformTable() const;

private:
    void BuildBindings();
    // Takes the fields (false: a field was refused) and refuses while moving (error 9).
    bool Begin(bool takeFields = true);
    // Writes the calibration (the handler's steps 1 to 5).
    void WriteCalibration();
    void ShowTransferError(int result);
    // Sends a move and waits for its answer; false when the link failed.
    MoveWaitResult MoveAndWait(uint16_t code, const std::vector<int64_t>& words, double distanceNm, double speedNmPerS,
                               bool& linkOk);
    void GenerateAtSpeed();

    const StepperVariant& v_;
};

class CStepper2 : public CStepper {
public:
    CStepper2() : CStepper(Stepper56Variant()) {}
};

} // namespace qrx
