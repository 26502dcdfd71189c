// The dialogs of repeated runs: the settings dialog of Control > Repetitive Runs (CMrun, and
// its hand-held twin CMrunHh, which nothing opens), and the three waits between runs that the
// series and the multiplexer sequence show: the count-down (CMrunPrm1), the manual "ready"
// wait (CMrunPrm2) and the external-trigger wait (CMrunPrm3).
//
// Every wait is modal and closes with IDOK to go on or IDCANCEL ("&End Run") to end the
// series. Each runs timer id 2 every 200 ms from the moment it opens and counts whole seconds
// from a start tick of the clock in use (platform::GetClock(), a wrapping 32-bit millisecond
// counter; tests install a fake one). None of them switches anything on the instrument except
// the trigger wait, which arms the trigger with SendCommand and answers "&Resume" with ESC.
#pragma once

#include <cstdint>
#include <string>

#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/ui/dialog.h"

namespace qrx {

namespace mrun_ids {
inline constexpr int kTemplateId = 172;
inline constexpr int kHandHeldTemplateId = 818;
inline constexpr int kAverage = 302;
inline constexpr int kBaseName = 298;
inline constexpr int kRuns = 297;
inline constexpr int kPromptNone = 201; // 201 None, 202 Manual, 203 External Trigger
inline constexpr int kReport = 289;
inline constexpr int kDataType = 1162;
inline constexpr int kPeakShape = 1161;
inline constexpr int kInterval = 299;
inline constexpr int kBrowse = 1230;
inline constexpr int kStartRuns = 1309;
inline constexpr int kMaxRuns = 999999;
} // namespace mrun_ids

namespace mrun_prompt_ids {
inline constexpr int kCountdownTemplate = 170;
inline constexpr int kManualTemplate = 171;
inline constexpr int kTriggerTemplate = 330;
inline constexpr int kBaseName = 304;
inline constexpr int kNextRun = 302;
inline constexpr int kTotalRuns = 303;
inline constexpr int kTimeShown = 305; // count-down: the interval; the others: seconds elapsed
inline constexpr int kRemaining = 306; // count-down only
inline constexpr int kPauseResume = 307;
inline constexpr int kTimerId = 2;
inline constexpr unsigned kTickMs = 200;
} // namespace mrun_prompt_ids

// The base name a chosen or typed path gives: the path cut at the first '.' of its last
// component, unless that component starts with it ("/data/cv.bin" -> "/data/cv",
// "/data/v1.2/cv.bin" -> "/data/v1.2/cv"). Dots in folder names are kept.
std::string RepetitiveBaseName(const std::string& path);

// "Repetitive Runs": the settings of the series. "Repetitive Run" stores like OK and also
// sets m_bStartRuns, which asks the caller to start the series.
class CMrun : public platform::Dialog {
public:
    CMrun();
    bool OnInitDialog() override;
    // Browse: a Save As style choice of a ".bin" name in m_strFolder; the name becomes the
    // base name (RepetitiveBaseName) and its folder m_strFolder.
    void OnBrowse();
    void OnStartRuns();

    int m_bAverage = 0;
    std::string m_strBaseName;
    int m_nRuns = 1;
    int m_nPrompt = 0; // 0 None, 1 Manual, 2 External Trigger
    int m_bReport = 0;
    int m_nDataType = 0;  // 0 "Original", 1 "Semi-derivative", 2 "derivative"
    int m_nPeakShape = 0; // 0 "Default", 1 "Gaussian", 2 "Diffusive", 3 "Sigmoidal"
    int m_nInterval = 0;  // s between runs
    int m_bStartRuns = 0;
    std::string m_strFolder;

protected:
    // `handHeld`: the hand-held series' form, without the trigger choice.
    explicit CMrun(bool handHeld);
};

// The hand-held series' "Repetitive Runs" (dialog 818); nothing in the program opens it.
class CMrunHh : public CMrun {
public:
    CMrunHh();
};

platform::DialogTemplate MrunTemplate(bool handHeld);
platform::DialogTemplate MrunCountdownTemplate();
platform::DialogTemplate MrunManualTemplate();
platform::DialogTemplate MrunTriggerTemplate();

// "Repetitive Run Prompt": counts m_nRemaining down by the whole seconds passed and closes
// with IDOK at 0 or below ("&Next Run" goes on at once). Pause holds the count; resuming
// counts from a new start tick, so the pause is not subtracted.
class CMrunPrm1 : public platform::Dialog {
public:
    CMrunPrm1();
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnPauseResume();

    std::string m_strBaseName;
    int m_nNextRun = 1;
    int m_nInterval = 0;  // s, shown
    int m_nRemaining = 0; // s, counted down
    int m_nTotalRuns = 1;
    int m_bPaused = 0;
    int m_nCounted = 0; // whole seconds subtracted since the start tick
    uint32_t m_dwStartTick = 0;
};

// "Run Prompt": shows the whole seconds since it opened; only its buttons close it.
class CMrunPrm2 : public platform::Dialog {
public:
    CMrunPrm2();
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;

    std::string m_strBaseName;
    int m_nNextRun = 1;
    int m_nTotalRuns = 1;
    int m_nLastShown = -1;
    uint32_t m_dwStartTick = 0;
};

// "Run External Trigger Waiting": closes with IDOK when the instrument sends the trigger
// byte 0 (other bytes are dropped, one per tick); "&Resume" sends ESC, which ends the
// instrument's wait, and goes on without the trigger.
class CMrunPrm3 : public platform::Dialog {
public:
    CMrunPrm3();
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnOK() override;
    // The link check with m_nModel and, only when it succeeds, `code` as a word (low byte
    // first); code 101 (wait for the trigger) is followed by its word count 0. A failed check
    // sends nothing and reports nothing.
    void SendCommand(int code);
    void SendCode(int code);

    std::string m_strBaseName;
    int m_nNextRun = 1;
    int m_nTotalRuns = 1;
    int m_nModel = kModelNumberWk60;
    int m_nLastShown = -1;
    uint32_t m_dwStartTick = 0;
    CSerialLink m_link;
};

// Makes the count-down between the repeats of other commands (the hardware self test) this
// program's CMrunPrm1, and the multiplexer's channel prompts CMrunPrm2 and CMrunPrm3.
void InstallRepetitiveRunPrompt();

} // namespace qrx
