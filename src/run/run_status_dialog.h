// Control > Run Status: the options that govern every run rather than one technique (checks
// before the run, what happens between runs, mercury drops, external trigger, abort levels,
// quiet-time display, current bias and the held second electrode).
#pragma once

#include "document/lb_doc.h"
#include "platform/ui/dialog.h"

namespace qrx {

// Control ids of the Run Status dialog.
namespace run_status_ids {
inline constexpr int kTemplateId = 758;
inline constexpr int kCheckConnection = 506;
inline constexpr int kOcpAsInitE = 539;
inline constexpr int kIrCompNextRun = 372;
inline constexpr int kSmoothAfterRun = 363;
inline constexpr int kPurgeBetweenRuns = 322;
inline constexpr int kStirBetweenRuns = 329;
inline constexpr int kExternalTrigger = 1204;
inline constexpr int kTriggerBefore = 1109, kTriggerAfter = 1110;
inline constexpr int kAbortNo = 201, kAbortOverflow = 202, kAbortCurrentAbove = 203, kAbortCurrentBelow = 204,
                     kAbortCharge = 205, kAbortChange = 206;
inline constexpr int kLevelCurrentAbove = 1060, kLevelCurrentBelow = 1062, kLevelCharge = 1061, kLevelChange = 1245;
inline constexpr int kDrops = 334;
inline constexpr int kE2OffDuringQuiet = 1214;
inline constexpr int kQuietAbortNo = 208, kQuietAbortAbove = 209, kQuietAbortBelow = 210;
inline constexpr int kQuietLevel = 1179;
inline constexpr int kDisplayNo = 211, kDisplayNumerical = 1198, kDisplayGraphical = 207;
inline constexpr int kBiasNo = 1215, kBiasBeforeRun = 1106, kBiasAfterQuiet = 1107, kBiasManual = 1108;
inline constexpr int kBiasCurrent = 1410;
inline constexpr int kE2On = 521;
inline constexpr int kE2Value = 522;
inline constexpr int kRun = 361;
} // namespace run_status_ids

platform::DialogTemplate RunStatusTemplate();

class CRunStaSmC : public platform::Dialog {
public:
    CRunStaSmC();

    bool OnInitDialog() override;
    void OnRun();
    void OnIrCompNextRun();
    void OnSmoothAfterRun();

    // Exchanged values.
    int m_bCheckConnection = 0;
    int m_bOcpAsInitE = 0;
    int m_bIrCompNextRun = 0;
    int m_bSmoothAfterRun = 0;
    int m_bPurgeBetweenRuns = 0;
    int m_bStirBetweenRuns = 0;
    int m_bExternalTrigger = 0;
    int m_nTriggerTiming = 0;
    int m_nAbortMode = 0;
    float m_fCurrentAbove = 0.0f, m_fCurrentBelow = 0.0f, m_fCharge = 0.0f, m_fChange = 0.0f;
    int m_nDropCount = 0;
    int m_bE2OffDuringQuiet = 0; // shown, kept by nobody
    int m_nQuietAbortMode = 0;
    float m_fQuietLevel = 0.0f;
    int m_nLiveMode = 0;
    int m_nIBiasMode = 0;
    float m_fIBiasManual = 0.0f;
    int m_bHoldE2 = 0;
    float m_fE2Hold = 0.0f;

    // Received without being shown.
    int m_nTechnique = 0;
    int m_bIrCompAuto = 0;
    int m_bIrTestValid = 0;

    // Set when the dialog was closed by "Run".
    bool m_bRunAfterClose = false;

private:
    bool SmoothLocked() const;
    bool IrCompLocked() const;
};

// Control > Run Status on the document.
void OnRunStatus(CLbDoc& doc);

} // namespace qrx
