// The countdown prompts and the Clock (see countdown_prompts.h).
#include "cell/countdown_prompts.h"

#include <cmath>
#include <cstdio>

#include "link/instr_command.h"
#include "platform/clock/clock.h"
#include "platform/clock/local_time.h"
#include "platform/text/checked_number.h"

namespace qrx {

using namespace prompt_ids;
using platform::ControlKind;
using platform::MakeControl;

namespace {

// Style shared by the display fields of the prompts and the Clock: the program writes them and the
// user cannot type into them.
constexpr unsigned kDisplay = platform::kStyleReadOnly;

// A prompt: two read-only counts with their labels, Pause/Resume (the default button) unless
// `pause` is false, and the end button (id 2).
platform::DialogTemplate PromptTemplate(int id, const char* caption, const char* totalLabel, const char* remainingLabel,
                                        const char* endButton, bool pause)
{
    // StepPromptTemplate relies on the order built here: two label and field pairs at positions 0
    // to 3, then the buttons, with the end button last. A control added before the buttons would
    // shift its insertions.
    platform::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.width = 186;
    t.height = 62;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, totalLabel, {8, 10, 100, 10}));
    c.push_back(MakeControl(kTotal, ControlKind::Edit, "", {112, 8, 64, 12}, kDisplay));
    c.push_back(MakeControl(-1, ControlKind::Static, remainingLabel, {8, 26, 100, 10}));
    c.push_back(MakeControl(kRemaining, ControlKind::Edit, "", {112, 24, 64, 12}, kDisplay));
    if (pause) {
        c.push_back(MakeControl(kPauseResume, ControlKind::PushButton, "&Pause/Resume", {24, 42, 64, 14},
                                platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
        c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, endButton, {98, 42, 64, 14},
                                platform::kStyleTabStop));
    } else {
        // Without Pause/Resume the end button takes over the default and group styles, and is
        // centred: (186 - 64) / 2 = 61.
        c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, endButton, {61, 42, 64, 14},
                                platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
    }
    // The counts are displays, not fields.
    for (auto& ctl : c)
        if (ctl.id == kTotal || ctl.id == kRemaining) ctl.enabled = false;
    return t;
}

} // namespace

platform::DialogTemplate CleanPromptTemplate()
{
    return PromptTemplate(kCleanTemplate, "Cell On Prompt", "Cell On Time (sec)", "Remaining Time(sec)", "&Cell Off",
                          true);
}

platform::DialogTemplate PurgePromptTemplate()
{
    return PromptTemplate(kPurgeTemplate, "Purge Prompt", "Purge Time (sec)", "Remaining Time(sec)", "&End Purge",
                          true);
}

platform::DialogTemplate StirPromptTemplate()
{
    return PromptTemplate(kStirTemplate, "Stir Prompt", "Stir Time (sec)", "Remaining Time (sec)", "&End Stir", true);
}

platform::DialogTemplate DropPromptTemplate()
{
    return PromptTemplate(kDropTemplate, "Drop Collection Prompt", "Drops to be collected", "Drops Remaining",
                          "&End Collection", true);
}

// Extends the common prompt by a third row for the time left. The row needs 16 more units, so the
// height goes from 62 to 78 and the button moves down by the same amount.
platform::DialogTemplate StepPromptTemplate()
{
    platform::DialogTemplate t =
        PromptTemplate(kStepTemplate, "Step Prompt", "Steps", "Remaining Steps", "&Stop", false);
    t.height = 78;
    auto& c = t.controls;
    // Positions 4 and 5 lie just behind the remaining count and ahead of the Stop button, which
    // keeps the button last for the move below.
    c.insert(c.begin() + 4, MakeControl(-1, ControlKind::Static, "Remaining Time (s)", {8, 42, 100, 10}));
    auto time = MakeControl(kRemainingTime, ControlKind::Edit, "", {112, 40, 64, 12}, kDisplay);
    // PromptTemplate disables only the two counts by their ids, so this field has to be disabled
    // separately.
    time.enabled = false;
    c.insert(c.begin() + 5, time);
    c.back().rect.y = 58;
    return t;
}

platform::DialogTemplate ClockTemplate()
{
    platform::DialogTemplate t;
    t.id = kClockTemplate;
    t.caption = "Clock";
    t.width = 140;
    t.height = 62;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::Static, "Date:", {8, 10, 30, 10}));
    c.push_back(MakeControl(kClockDate, ControlKind::Edit, "", {42, 8, 90, 12}, kDisplay));
    c.push_back(MakeControl(-1, ControlKind::Static, "Time:", {8, 26, 30, 10}));
    c.push_back(MakeControl(kClockTime, ControlKind::Edit, "", {42, 24, 90, 12}, kDisplay));
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {45, 42, 50, 14},
                            platform::kStyleDefault | platform::kStyleGroup | platform::kStyleTabStop));
    return t;
}

// ---------------------------------------------------------------------------------------------
// Seconds prompts

CSecondsPrompt::CSecondsPrompt(platform::DialogTemplate tmpl, bool checkRanges) : platform::Dialog(std::move(tmpl))
{
    // Both counts are exchanged through members. The countdown starts from whatever m_nRemaining
    // holds when the prompt opens, as OnInitDialog does not derive it from m_nTotal.
    if (checkRanges) Bind().Int(kTotal, &m_nTotal, 0, 32767).Int(kRemaining, &m_nRemaining, 0, 32767);
    else Bind().Int(kTotal, &m_nTotal).Int(kRemaining, &m_nRemaining);
    OnCommand(kPauseResume, [this] { OnPauseResume(); });
}

CCleanPrm::CCleanPrm() : CSecondsPrompt(CleanPromptTemplate(), true) {}
CPurgePrm::CPurgePrm() : CSecondsPrompt(PurgePromptTemplate(), true) {}
// The stir prompt binds its counts without the 0 to 32767 limits that the cell on and purge
// prompts apply.
CStirPrm::CStirPrm() : CSecondsPrompt(StirPromptTemplate(), false) {}

bool CSecondsPrompt::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    m_bPaused = 0;
    m_nCounted = 0;
    m_dwStartTick = platform::GetClock().TickCount();
    SetTimer(kTimerId, kSecondsTickMs);
    return focus;
}

// Pausing only sets the flag: the timer keeps running and OnTimer returns early. Resuming must
// reset the start tick and m_nCounted together. If m_nCounted stayed at 7, the first 7 seconds
// after the resume would not be counted. m_nRemaining is kept, so the countdown goes on from the
// number shown.
void CSecondsPrompt::OnPauseResume()
{
    m_bPaused = m_bPaused ? 0 : 1;
    if (!m_bPaused) {
        // The time spent paused is not subtracted: count from now.
        m_dwStartTick = platform::GetClock().TickCount();
        m_nCounted = 0;
    }
}

// Time is taken from the tick counter and not from the number of timer messages, so late messages
// lose nothing. With m_nCounted at 4 and 6300 ms elapsed, elapsed is 6 and d is 2: two seconds
// come off at once. A message within a second already counted changes nothing.
void CSecondsPrompt::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    // Tested after the base handler, so that a message reaching a closed prompt does not count or
    // end it again.
    if (m_bPaused || !IsOpen()) return;
    m_dwNowTick = platform::GetClock().TickCount();
    const uint32_t elapsedMs = m_dwNowTick - m_dwStartTick; // wraps with the counter
    const int elapsed = static_cast<int>(elapsedMs / 1000u);
    const int d = elapsed - m_nCounted;
    if (d <= 0) return;
    m_nRemaining -= d;
    m_nCounted = elapsed;
    if (m_nRemaining <= 0) EndDialog(platform::IDOK);
    SetItemText(kRemaining, std::to_string(m_nRemaining));
}

// ---------------------------------------------------------------------------------------------
// Drop collection

CDropPrm::CDropPrm() : platform::Dialog(DropPromptTemplate())
{
    Bind().Int(kTotal, &m_nTotal).Int(kRemaining, &m_nRemaining);
    OnCommand(kPauseResume, [this] { OnPauseResume(); });
}

bool CDropPrm::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    m_bPaused = 0;
    m_nIntervalsCounted = 0;
    m_dwStartTick = platform::GetClock().TickCount();
    SetTimer(kTimerId, kDropTickMs);
    return focus;
}

// After a resume a whole interval passes before the next drop, as both the start tick and the
// interval count begin anew. The drops still to collect are kept.
void CDropPrm::OnPauseResume()
{
    m_bPaused = m_bPaused ? 0 : 1;
    if (!m_bPaused) {
        m_dwStartTick = platform::GetClock().TickCount();
        m_nIntervalsCounted = 0;
    }
}

// Sends the drops itself, one whenever a new interval boundary has been passed; the first follows
// a full interval after opening. Unlike the seconds prompts it does not catch up: with a 2.5 s
// interval and none counted, a message at 5100 ms gives k = 2, yet one drop is sent, m_nRemaining
// falls by 1 and both intervals count as used. m_nRemaining therefore follows the drops requested,
// not the time.
void CDropPrm::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    if (m_bPaused || !IsOpen()) return;
    CInstrCommand cmd;
    cmd.m_nModel = m_nModel;
    m_dwNowTick = platform::GetClock().TickCount();
    // The interval in whole milliseconds, at least 1 (a zero interval would divide by zero).
    const double ms = std::isfinite(m_fInterval) ? std::trunc(static_cast<double>(m_fInterval) * 1000.0) : 1.0;
    // An interval of 0.0004 s truncates to 0 ms and is raised to 1, as is a negative one. The
    // upper limit keeps the value within 32 bits before the conversion.
    const uint32_t period = ms < 1.0 ? 1u : (ms > 4294967295.0 ? 4294967295u : platform::TruncHeld<uint32_t>(ms));
    const int k = static_cast<int>((m_dwNowTick - m_dwStartTick) / period);
    if (k - m_nIntervalsCounted <= 0) return;
    cmd.NewMercuryDrop(); // one drop per message, however many intervals have passed
    m_nRemaining -= 1;
    m_nIntervalsCounted = k;
    if (m_nRemaining <= 0) EndDialog(platform::IDOK);
    SetItemText(kRemaining, std::to_string(m_nRemaining));
}

// ---------------------------------------------------------------------------------------------
// Step prompt

CStepPrm::CStepPrm() : platform::Dialog(StepPromptTemplate()) {}

// Steps alternate between time1 and time2, beginning with time1, after a lead time of duration. An
// odd n has one more time1: n = 5 with duration 2, time1 3 and time2 1 gives 2 + 3 * 3 + 2 * 1 =
// 13 s.
double CStepPrm::TotalSeconds(int64_t n, float duration, float time1, float time2)
{
    return static_cast<double>(duration) + static_cast<double>((n + 1) / 2) * static_cast<double>(time1) +
           static_cast<double>(n / 2) * static_cast<double>(time2);
}

// The counterpart of TotalSeconds: takes off the lead time, counts two steps for each full time1 +
// time2 period, and one more once time1 of the current period is over. With duration 2, time1 3
// and time2 1, 12500 ms leaves 10500: k = 2, rest 2500, so 4 steps. At 13500 ms the rest is 3500,
// above 3000, so 5.
int64_t CStepPrm::StepsDone(uint32_t elapsedMs, float duration, float time1, float time2)
{
    const double t1 = static_cast<double>(time1) * 1000.0;
    const double period = t1 + static_cast<double>(time2) * 1000.0;
    double x = static_cast<double>(elapsedMs) - static_cast<double>(duration) * 1000.0;
    // During the lead time x would be negative; held at 0 it reports no step done.
    if (x < 0.0) x = 0.0;
    const int64_t k = period > 0.0 ? platform::TruncHeld<int64_t>(x / period) : 0;
    int64_t done = 2 * k;
    if (t1 < x - static_cast<double>(k) * period) ++done;
    return done;
}

bool CStepPrm::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    m_dwStartTick = platform::GetClock().TickCount();
    SetTimer(kTimerId, kSecondsTickMs);
    // Must match the count written below, since OnTimer rewrites the step fields only when the
    // remaining count differs from this.
    m_nLastRemaining = m_nSteps;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", TotalSeconds(m_nSteps, m_fDuration, m_fTime1, m_fTime2));
    // This prompt binds no fields, so its texts are written directly. The kTotal field shows the
    // steps done, rising from 0, not the total.
    SetItemText(kTotal, "0");
    SetItemText(kRemaining, std::to_string(m_nSteps));
    SetItemText(kRemainingTime, text);
    return focus;
}

void CStepPrm::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    if (!IsOpen()) return;
    m_dwNowTick = platform::GetClock().TickCount();
    // Unsigned subtraction stays right when the tick counter wraps: start 4294967000 and now 704
    // give 1000 ms.
    m_dwElapsed = m_dwNowTick - m_dwStartTick;
    const int64_t done = StepsDone(m_dwElapsed, m_fDuration, m_fTime1, m_fTime2);
    const int64_t remaining = m_nSteps - done;
    if (remaining < 1) EndDialog(platform::IDOK);
    char text[64];
    // The time left is rewritten at every timer message, the step counts below only when a step
    // has ended.
    std::snprintf(text, sizeof text, "%.1f",
                  TotalSeconds(m_nSteps, m_fDuration, m_fTime1, m_fTime2) - static_cast<double>(m_dwElapsed) / 1000.0);
    SetItemText(kRemainingTime, text);
    if (remaining != m_nLastRemaining) {
        m_nLastRemaining = remaining;
        SetItemText(kTotal, std::to_string(done));
        SetItemText(kRemaining, std::to_string(remaining));
    }
}

// ---------------------------------------------------------------------------------------------
// Clock

CClock::CClock() : platform::Dialog(ClockTemplate()) {}

std::string CClock::FormatDate(int year, int month, int day)
{
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12 gives an empty name instead of reading past the table. Day 5, month
    // 3, year 2024 gives "5-Mar-2024"; the day is not padded.
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    char text[48];
    std::snprintf(text, sizeof text, "%d-%s-%d", day, name, year);
    return text;
}

std::string CClock::FormatTime(int hour, int minute, int second)
{
    char text[48];
    // Each part is padded with zeros to two digits: 9, 5, 3 gives "09 : 05 : 03".
    std::snprintf(text, sizeof text, "%2.2d : %2.2d : %2.2d", hour, minute, second);
    return text;
}

bool CClock::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    const platform::LocalDateTime now = platform::LocalNow();
    // The date is written once, on opening; OnTimer refreshes only the time.
    SetItemText(kClockDate, FormatDate(now.year, now.month, now.day));
    SetItemText(kClockTime, FormatTime(now.hour, now.minute, now.second));
    SetTimer(kTimerId, kClockTickMs);
    return focus;
}

void CClock::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    const platform::LocalDateTime now = platform::LocalNow();
    SetItemText(kClockTime, FormatTime(now.hour, now.minute, now.second));
}

} // namespace qrx
