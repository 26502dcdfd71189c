// The instrument command object: a short-lived object that a dialog or a document handler
// builds on the stack, fills with its values, calls one operation on (cell, purge, stir,
// mercury drop, rotating disk, step functions, hardware option) and destroys. It converts
// potentials, currents, rates and durations into the instrument's 16-bit words and sends them
// with its own frame sender (link check with retries, then the frame).
//
// After an operation the owner reads m_nLinkResult: 1 when the last frame's link check
// succeeded, 0 when it failed (nothing of that frame was sent). Step functions whose
// potentials or currents cannot be expressed as 16-bit words are refused before anything is
// sent: the object then shows a message, sets m_bInputRefused and leaves the link result 0.
#pragma once

#include <array>
#include <cstdint>

#include "link/serial_link.h"

namespace qrx {

// 1 after CInstrCommand::RotatorOn, 0 after RotatorOff; the run engine reads it.
extern int g_bRotatorOn;

// A stage timer of the step block: prescale code, 32-bit divider, reload word.
struct TimerTriplet {
    int prescale = 0;
    int64_t divider = 1;
    int64_t reload = 0;
};

// The 20-word payload of CMD_START_STEP_FUNCTIONS, in frame order.
struct StepBlock {
    int64_t startWord = 0;      // 1
    int64_t step1Word = 0;      // 2
    int64_t step2Word = 0;      // 3
    int64_t startStageFlag = 0; // 4
    int64_t galvanostatic = 0;  // 5
    int64_t segmentsLow = 0;    // 6
    int64_t segmentsHigh = 0;   // 7
    int64_t reserved = 0;       // 8
    TimerTriplet stages[3];     // 9..12, 13..16, 17..20: reload, prescale, divider low, high

    std::array<int64_t, 20> Words() const;
};

// The text shown when step values do not fit the instrument's 16-bit words.
inline constexpr const char* kStepRangeMessage =
    "The step potentials span more than the instrument can apply (13.107 V at most between the "
    "lowest and the highest value). Nothing was sent.";

class CInstrCommand {
public:
    CInstrCommand() = default;
    CInstrCommand(const CInstrCommand&) = delete;
    CInstrCommand& operator=(const CInstrCommand&) = delete;

    // --- operations (each leaves the link result of its last frame) ---
    void CellOff();
    void CellOn();
    void PurgeOn();
    void PurgeOff();
    void StirOn();
    void StirOff();
    void NewMercuryDrop();
    void RotatorOn();
    void RotatorOff();
    void StartCellOnPrompt();
    void EndCellOnPrompt();
    // The step functions start; 1 when the step block went out. 0 when a link check failed
    // or the input was refused (m_bInputRefused, message shown, nothing sent).
    int PrepareStepBlock();
    void AbortAndZero();
    // 0: no link; 1: no option reported (no answer, or 255); b + 2: option code b.
    int QueryHardwareOption();

    // The three measurement requests (code 10 with twelve words); 0.0 when the link check
    // failed or the answer did not come.
    float MeasureDifference();
    float MeasureOffsetDifference();
    float MeasureReference();

    // --- conversions (no frame) ---
    // Bias word from a potential: trunc(E * 32767 / 10 / k + 32768), k = g_fDacScale * 1.02564.
    void PotentialToCode(float volts);
    // Timer result (m_nTimer) from a duration in seconds.
    void SetTimerWords(float seconds);
    // Sensitivity code from a current; returns the current scaled to that range. A value that
    // matches no row (not a number) returns 0 and leaves the code.
    float CurrentToSensitivityCode(float amps);
    // The step block the step functions send (valid after PrepareStepBlock).
    StepBlock BuildStepBlock() const;

    // --- wire helpers ---
    // The frame with this object's payload words for `code`; the link result is kept. Once a
    // frame of this object found no instrument through all its checks, the object's later
    // frames check the link once each instead of waiting through the retries again.
    int SendCommand(int code);
    bool SendWord(int word);
    // Busy wait of n x 55 ms without pumping events.
    static void Delay(int units);
    // Pump, sleep `ms`, pump.
    static void Wait(uint32_t ms);
    static void PumpMessages();
    static void SleepMs(float ms);

    // ===== fields, with their initial values =====
    int m_nLinkResult = 0;
    int m_bLinkChecksFailed = 0; // the last frame found no instrument: the next check once (SendCommand)
    int m_nStirLineLevel = 0;
    int m_bGalvanostatic = 0;
    int m_nModel = kModelNumberWk00;
    CSerialLink m_link;
    int m_nE1Word = 0;
    int m_nBiasWord = 0;
    int m_nTimeWord = 0;
    int m_nRdeWord = 0;
    int m_nStepWord[2] = {0, 0};
    int m_nMeasureWord[11] = {};
    // Output of SetTimerWords: prescale code, divider, reload word.
    int64_t m_nTimer[3] = {0, 1, 0};
    int m_nERangeCode = 0;
    int m_nStartStageFlag = 0;
    int m_nGalvanostaticWord = 0;
    int m_nSensitivityCode = 0;
    int m_nReservedWord = 0;
    int m_nSegmentsLow = 0;
    int m_nSegmentsHigh = 0;
    TimerTriplet m_stageTimer[3];
    float m_fCellOnPotential = 0.0f;
    float m_fStartPotential = 0.0f;
    float m_fStartDuration = 0.0f;
    float m_fStep1 = 0.0f;
    float m_fStepTime1 = 0.0f;
    float m_fStep2 = 0.0f;
    float m_fStepTime2 = 0.0f;
    // The number of steps, whole (counts above 2^24 are not rounded on their way out).
    int64_t m_nSegments = 0;
    float m_fRotationRate = 0.0f;

    // Set when PrepareStepBlock refused its input (reset by every PrepareStepBlock).
    int m_bInputRefused = 0;
    // The start potential word (step block word 1), kept by PrepareStepBlock.
    int64_t m_nStartWord = 0;

private:
    // The twelve words of code 10 with the given measurement words, then one reading.
    bool SendMeasurementRequest(const std::array<int, 11>& words, int segmentLow);
    void StoreTimer(TimerTriplet& stage) const;
};

// What the document's direct path needs of the document: the words it sends and where it
// keeps the answer.
struct DocumentCommandWords {
    int muxSwitch = 0;      // 108: its low byte goes out
    int muxChannelWord = 0; // 109
    int outputCode = 0;     // 114, first word
    int outputPulse = 0;    // 114, second word
};

// CLbDoc::SendInstrumentCommand: one link check without retry on `link`, then the code word
// and, for 108, 109, 114 and 145, the count and the words; for 108 and 109 the answer byte
// goes into `answer` (0 when none came within the read deadline), for 114 one answer byte is read and
// dropped. Returns the link result (1 when the check succeeded and every byte went out).
int SendDocumentCommand(CSerialLink& link, int model, int code, const DocumentCommandWords& words, int& answer);

} // namespace qrx
