// The countdown prompts of the cell actions and the step functions, and the Clock.
//
// A prompt is shown modally by the action that started something on the instrument (a timed
// stir, purge or cell on, a drop collection, a step sequence). It counts down on a repeating
// timer (id 2) from a start tick of the clock in use (platform::GetClock(), a wrapping 32-bit
// millisecond counter; tests install a fake one), ends with IDOK when the count runs out and
// with IDCANCEL by its end button. No prompt switches anything off: its caller does that after
// the prompt has closed, whichever way it closed.
#pragma once

#include <cstdint>
#include <string>

#include "link/protocol_constants.h"
#include "platform/ui/dialog.h"

namespace qrx {

namespace prompt_ids {
inline constexpr int kTimerId = 2;
inline constexpr int kTotal = 349;         // total seconds, drops, or steps done
inline constexpr int kRemaining = 350;     // remaining seconds, drops or steps
inline constexpr int kRemainingTime = 353; // step prompt: remaining time (s)
inline constexpr int kPauseResume = 307;
inline constexpr int kCleanTemplate = 132;
inline constexpr int kPurgeTemplate = 226;
inline constexpr int kStirTemplate = 248;
inline constexpr int kDropTemplate = 149;
inline constexpr int kStepTemplate = 247;
inline constexpr int kClockTemplate = 141;
inline constexpr int kClockDate = 277;
inline constexpr int kClockTime = 278;
inline constexpr unsigned kSecondsTickMs = 200;
inline constexpr unsigned kDropTickMs = 100;
inline constexpr unsigned kClockTickMs = 500;
} // namespace prompt_ids

// The seconds prompts: Cell On, purge and stir. The caller sets m_nTotal and m_nRemaining to
// the same number of seconds. Every timer message subtracts the whole seconds passed since the
// start tick that were not subtracted yet (a late message subtracts them all, so the count may
// end below 0); Pause/Resume holds the count and restarts it from a new start tick.
class CSecondsPrompt : public platform::Dialog {
public:
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnPauseResume();

    int m_nTotal = 0;
    int m_nRemaining = 0;
    int m_bPaused = 0;
    int m_nCounted = 0; // whole seconds subtracted since the start tick
    uint32_t m_dwStartTick = 0;
    uint32_t m_dwNowTick = 0;

protected:
    // `checkRanges`: the exchange checks both counts against 0..32767.
    CSecondsPrompt(platform::DialogTemplate tmpl, bool checkRanges);
};

class CCleanPrm : public CSecondsPrompt { // "Cell On Prompt"
public:
    CCleanPrm();
};
class CPurgePrm : public CSecondsPrompt { // "Purge Prompt"
public:
    CPurgePrm();
};
class CStirPrm : public CSecondsPrompt { // "Stir Prompt"
public:
    CStirPrm();
};

// The drop collection prompt: releases one mercury drop per timer message in which a new
// interval has begun (several intervals passed still give one drop) and closes when no drop
// remains. The caller has released the first drop already: m_nTotal = drops, m_nRemaining =
// drops - 1. A lost link only leaves drops unreleased; the count still runs out.
class CDropPrm : public platform::Dialog {
public:
    CDropPrm();
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;
    void OnPauseResume();

    int m_nTotal = 0;
    int m_nRemaining = 0;
    int m_bPaused = 0;
    int m_nModel = kModelNumberWk60;
    int m_nIntervalsCounted = 0;
    float m_fInterval = 0.0f; // s
    uint32_t m_dwStartTick = 0;
    uint32_t m_dwNowTick = 0;
};

// The step prompt: estimates from the clock how many of the n steps the instrument has done
// (the start stage for the duration, then time 1 and time 2 in turn), shows them with the
// remaining steps and the remaining time, and closes when none remains. No pause.
class CStepPrm : public platform::Dialog {
public:
    CStepPrm();
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;

    // Steps completed after `elapsedMs` of the sequence.
    static int64_t StepsDone(uint32_t elapsedMs, float duration, float time1, float time2);
    // The whole sequence in seconds: duration + ceil(n/2) time 1 + floor(n/2) time 2.
    static double TotalSeconds(int64_t n, float duration, float time1, float time2);

    int64_t m_nSteps = 0;
    int64_t m_nLastRemaining = 0;
    uint32_t m_dwElapsed = 0;
    uint32_t m_dwStartTick = 0;
    uint32_t m_dwNowTick = 0;
    float m_fDuration = 0.0f;
    float m_fTime1 = 0.0f;
    float m_fTime2 = 0.0f;
};

// View > Clock: the date when opened and the running time of day. Changes nothing.
class CClock : public platform::Dialog {
public:
    CClock();
    bool OnInitDialog() override;
    void OnTimer(int timerId) override;

    // "9-Dec-2018" and "07 : 05 : 09".
    static std::string FormatDate(int year, int month, int day);
    static std::string FormatTime(int hour, int minute, int second);
};

platform::DialogTemplate CleanPromptTemplate();
platform::DialogTemplate PurgePromptTemplate();
platform::DialogTemplate StirPromptTemplate();
platform::DialogTemplate DropPromptTemplate();
platform::DialogTemplate StepPromptTemplate();
platform::DialogTemplate ClockTemplate();

} // namespace qrx
