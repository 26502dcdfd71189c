// The stepper controller of the probe stage: its command codes, the words of its frames (move
// flags, step timing, positions, DAC levels, waveform entries, the stored DAC calibration),
// the guarded block transfer and the wait for the end of a move.
//
// The service dialogs and the positioner layer of the runs share these. Every read from the
// controller has a deadline: a silent controller ends an exchange with "Link failed." instead
// of holding the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "link/serial_link.h"

namespace qrx {

// Thread and motor type of the stage (0 "800 um && 1.8 deg", 1 "500 um && 1.8 deg",
// 2 "500 um && 0.9 deg") and the length in nm of one period of the drive waveform. Type 2
// doubles every distance, speed and increment word sent and halves every position computed.
extern int g_nStepperMotorType;
extern double g_dStepperPeriodNm;

// 16000 nm for type 0, 10000 nm for types 1 and 2.
double StepperPeriodNmForType(int type);
// Largest speed in um/s: 3000, 1500, 650 for types 0, 1, 2.
float StepperMaxSpeedForType(int type);
// Sets the motor type and the period that goes with it.
void SetStepperMotorType(int type);

enum StepperCommand : uint16_t {
    STEPPER_LOAD_WAVEFORM = 130,
    STEPPER_HOME = 131,
    STEPPER_MOVE_BY_INCREMENT = 132,
    STEPPER_MOVE_BY_SPEED = 133,
    STEPPER_READ_POSITION = 134,
    STEPPER_READ_DAC_CALIBRATION = 135,
    STEPPER_WRITE_DAC_CALIBRATION = 136,
    STEPPER_SET_DACS = 140,
};

inline constexpr uint8_t kStepperEsc = 27;         // aborts a move
inline constexpr uint8_t kStepperForwardLimit = 1; // move answers
inline constexpr uint8_t kStepperReverseLimit = 2;
inline constexpr uint8_t kStepperZeroReached = 2; // home answer
inline constexpr uint8_t kStepperImproperCommunication = 33;
inline constexpr int kStepperCalibrationBytes = 48;      // 24 words
inline constexpr uint16_t kStepperNoPosition = 65535;    // position address: none
inline constexpr uint16_t kStepperNoCalibration = 65535; // first calibration word: none
inline constexpr uint32_t kStepperWordDeadlineMs = 1000; // each byte of a position or calibration word
inline constexpr uint32_t kStepperMoveMarginMs = 5000;   // added to distance / speed
inline constexpr uint32_t kStepperWaveformPauseMs = 5;   // between the 130 frame and the guard

// StepperMoveFlags: bit 0 forward, bit 1 (every dialog move but a slow increment move),
// bit 2 position report after the move, bit 3 (every dialog move).
inline constexpr uint16_t kMoveFlagForward = 1, kMoveFlagBit1 = 2, kMoveFlagReport = 4, kMoveFlagBit3 = 8;
inline uint16_t ComputeMoveFlags(bool forward, bool bit1, bool report, bool bit3)
{
    return static_cast<uint16_t>((forward ? kMoveFlagForward : 0) + (bit1 ? kMoveFlagBit1 : 0) +
                                 (report ? kMoveFlagReport : 0) + (bit3 ? kMoveFlagBit3 : 0));
}

// Step timing of a move by increment. Modes 0 and 1 leave the divider as it was.
struct StepperTimerWords {
    uint32_t reload = 0;
    uint32_t mode = 0;
    uint32_t divider = 0;
};
// The timer words of the step period `periodS` (seconds), counted in 10 ns ticks in single
// precision.
void SpeedToTimerWords(double periodS, StepperTimerWords& words);

// The answer of STEPPER_READ_POSITION: table address and signed period count.
struct StepperPosition {
    uint16_t address = kStepperNoPosition;
    uint16_t periods = 0;
    bool HasPosition() const { return address != kStepperNoPosition; }
    double EntryIndex() const { return (static_cast<double>(address) - 32768.0) / 2.0; }
    double SignedPeriods() const { return periods > 32767 ? periods - 65536.0 : static_cast<double>(periods); }
    // Position in um for the period `periodNm` and the motor type.
    double Um(double periodNm, int motorType) const;
};

// Word of an output level of STEPPER_SET_DACS (0 to 5 V).
uint16_t StepperDacWord(float volts);
// Waveform table entry of a drive level; 5 V and above give 65535 (the word cannot hold 65536).
uint16_t StepperTableEntry(float volts);
// Calibration encodings.
uint16_t StepperGainWord(float gain);
float StepperGainFromWord(uint16_t word);
uint16_t StepperOffsetWord(float volts);
float StepperOffsetFromWord(uint16_t word);

// The controller's stored DAC calibration, DAC 1 to 8.
struct StepperDacCalibration {
    std::array<float, 8> gain{1, 1, 1, 1, 1, 1, 1, 1};
    std::array<float, 8> offset{};
    std::array<float, 8> factor{1, 1, 1, 1, 1, 1, 1, 1};
    // Gain, offset and factor of DAC 1, then of DAC 2, ...
    std::array<uint16_t, 24> Words() const;
    static StepperDacCalibration FromWords(const std::array<uint16_t, 24>& words);
};

// How a caller turns a distance and a speed in um into the nm counts of a move: the bias added
// before the counts are truncated and the precision of each quotient. The speed quotient is
// always kept in single precision.
struct StepperWordForm {
    double bias = 0.0; // taken in single precision where the arithmetic is
    // The quotients are taken in single-precision arithmetic (0.001 itself single); otherwise in
    // double precision, the speed's then kept in single precision.
    bool singleArithmetic = false;
    // The distance is kept in single precision like the speed; otherwise in double precision.
    bool singleDistance = false;
};
// The probe controls: + 0.001, the distance in double precision.
inline constexpr StepperWordForm kProbeControlStepperWords{0.001, false, false};
// The runs' positioner: + 0.1 to the speed in single-precision arithmetic, the distance in double.
inline constexpr StepperWordForm kRunStepperWords{0.1, true, false};
// The service dialog's move by speed and every home: plain single-precision quotients.
inline constexpr StepperWordForm kServiceStepperWords{0.0, true, true};
// The service dialog's cycle test: + 0.001 to the speed in single-precision arithmetic, the
// distance in double.
inline constexpr StepperWordForm kCycleStepperWords{0.001, true, false};

// The counts of a move by speed and whether the controller turns at all.
struct StepperSpeedWords {
    int64_t speedCount = 0;    // nm/s as the controller counts (doubled for motor type 2)
    int64_t distanceCount = 0; // nm likewise
    double prescale = 1;       // the controller halves the speed count to 15 bits, doubling this
    bool turns = false;        // false: shorter than one prescaled step, the move is not sent
    bool fits = true;          // both counts fit the 32-bit words (both are 0 when they do not)
};
// Speed and distance counts of a move of `distanceUm` (either sign) at `speedUmS`: |value| /
// 0.001 + bias in the caller's form, doubled for motor type 2, truncated; then the prescale.
StepperSpeedWords ComputeStepperSpeedWords(double distanceUm, float speedUmS, int motorType,
                                           const StepperWordForm& form);

// Payload words of the move frames. Distances and speeds are converted from um in single
// precision (kServiceStepperWords), doubled for motor type 2 before they are truncated; the
// flags follow the rules of the service dialogs (bits 1 and 3 set, bit 2 clear).
std::vector<int64_t> StepperHomeWords(int axis, float maxSpeedUmS, int motorType);
std::vector<int64_t> StepperMoveBySpeedWords(int axis, float travelUm, float speedUmS, int motorType);
// `timer` keeps its divider from earlier moves in modes 0 and 1.
std::vector<int64_t> StepperMoveByIncrementWords(int axis, float travelUm, float incrementUm, float frequencyHz,
                                                 int motorType, StepperTimerWords& timer);

// Result of the guarded block transfer: 0 stored, 1..4 guard byte 1..4 not echoed, 5 no ready
// byte, 6 not stored. The message of a failure is "Error n.".
std::string StepperTransferErrorText(int result);

enum class MoveWaitEnd { Answered, Stopped, TimedOut };
struct MoveWaitResult {
    MoveWaitEnd end = MoveWaitEnd::TimedOut;
    int answer = -1;
};
// A deadline for a move of `distanceNm` at `speedNmPerS`: the travel time plus a margin.
uint32_t StepperMoveDeadlineMs(double distanceNm, double speedNmPerS);

// The dialogs' link to the controller: a link object of their own on the program's one port.
class StepperLink {
public:
    CSerialLink link;
    int m_nModel = kModelNumberSm00; // the model the link check announces

    // Link check with m_nModel, then the frame. 1 when sent; 0 when the check failed (nothing
    // was sent) or a write failed.
    int SendCommand(uint16_t code, std::span<const int64_t> words = {});
    int SendCommand(uint16_t code, std::initializer_list<int64_t> words)
    {
        return SendCommand(code, std::span<const int64_t>(words.begin(), words.size()));
    }
    // After a 130 or 136 frame: the guard, the ready byte, the block, the completion byte.
    // `onReady` runs once the ready byte is in. Returns 0 or the failing step 1..6.
    int GuardedTransfer(std::span<const uint16_t> words, const std::function<void()>& onReady = {});
    // Waits for the answer byte of a move: polls the port every 1 ms, pumping events; on a
    // stop request sends ESC and stops waiting; gives up after `deadlineMs`.
    MoveWaitResult WaitMoveEnd(uint32_t deadlineMs, const int& stopRequest);
    // One 16-bit word, each byte within kStepperWordDeadlineMs; false when it did not come.
    bool ReadWord(uint16_t& word);
    // The two words of a position answer.
    bool ReadPosition(StepperPosition& position);

    enum class CalibrationRead { Read, NotStored, TimedOut };
    // The 24 words after STEPPER_READ_DAC_CALIBRATION. A first word of 65535 means none is
    // stored: whatever else the controller sends of the block is taken off the line.
    CalibrationRead ReadDacCalibration(StepperDacCalibration& calibration);
};

} // namespace qrx
