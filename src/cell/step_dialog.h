// Control > Step Functions: a square step waveform that the instrument generates by itself
// (the start potential for a duration, then level 1 for time 1 and level 2 for time 2 in turn
// for a number of steps; the levels are currents in galvanostatic mode). Run hands it to the
// instrument in one block (CInstrCommand::PrepareStepBlock), shows the step prompt while it
// runs and, when the prompt closes either way, stops the instrument and returns it to 0 V
// (CInstrCommand::AbortAndZero). No data are acquired. OK keeps the values for next time.
#pragma once

#include <cstdint>

#include "link/protocol_constants.h"
#include "platform/ui/dialog.h"

namespace qrx {

namespace step_ids {
inline constexpr int kTemplateId = 246;
inline constexpr int kStartE = 535;
inline constexpr int kLevel1 = 531;
inline constexpr int kLevel2 = 522;
inline constexpr int kDuration = 536;
inline constexpr int kTime1 = 524;
inline constexpr int kTime2 = 525;
inline constexpr int kGalvanostatic = 450;
inline constexpr int kSegments = 465;
inline constexpr int kRun = 361;
} // namespace step_ids

// The dialog's warnings, numbered as the dialog raises them.
inline constexpr const char* kStepMessages[5] = {
    "",
    "Potential window should be less than 6.552 V.",
    "Potential window should be less than 13.1 V.",
    "Current 1 should be less than 2A.",
    "Current 2 should be less than 2A.",
};

platform::DialogTemplate StepTemplate();

class CStep : public platform::Dialog {
public:
    CStep();

    void OnRun();
    void OnGalvanostaticMode();
    // OK refuses to close while a galvanostatic level lies outside -2..2 A.
    void OnOK() override;

    // Exchanged, in order.
    float m_fStartE = 0.0f;
    float m_fLevel1 = 0.0f;
    float m_fLevel2 = 0.0f;
    float m_fDuration = 0.0f;
    float m_fTime1 = 0.0f;
    float m_fTime2 = 0.0f;
    int m_bGalvanostatic = 0;
    int m_nSegments = 0; // 1..2^31-1
    // Received.
    int m_bGalvanostatPresent = 0;
    int m_nModel = 0;
    float m_fWindowLimit = 6.552f; // V; the command sets 13.1

private:
    // Beep and the numbered warning (caption "Error", error icon).
    void Warn(int number);
    // Message 3 or 4 for the first galvanostatic level outside -2..2 A; 0 when both are inside.
    int CurrentMessage() const;
};

} // namespace qrx
