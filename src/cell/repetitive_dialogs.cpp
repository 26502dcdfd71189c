// The dialogs of repeated runs (see repetitive_dialogs.h): templates first, then the classes.
#include "cell/repetitive_dialogs.h"
#include "cell/multiplexer.h"

#include "link/instr_command_code.h"
#include "link/repetitive_prompt.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using K = platform::ControlKind;

namespace {

// kGroup opens a new group and kTab only adds a stop inside the current one; later radio buttons
// of a set carry neither flag, so they stay in the group of the first.
constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup | platform::kStyleTabStop;
constexpr unsigned kDisplay = platform::kStyleReadOnly;

// Holds the template by reference and appends controls in call order. A label's "&" key leads to
// the control after it, so keep each label just before its box.
struct Builder {
    platform::DialogTemplate& t;
    platform::ControlTemplate& Add(int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0)
    {
        t.controls.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
        return t.controls.back();
    }
    // A label with its display-only edit box.
    void Display(const char* label, int id, int y)
    {
        Add(-1, K::Static, label, 8, y + 2, 96, 10);
        Add(id, K::Edit, "", 106, y, 116, 12, kDisplay).enabled = false;
    }
};

// The four rows every wait shows; `timeLabel` names what 305 holds.
void PromptRows(Builder& b, const char* timeLabel)
{
    using namespace mrun_prompt_ids;
    b.Display("Base Filename", kBaseName, 8);
    b.Display("Next Run Number", kNextRun, 24);
    // The total run number is left to the callers because its row differs: y 72 in the count-down,
    // below the remaining time, and y 56 in the other two waits.
    b.Display(timeLabel, kTimeShown, 40);
}

} // namespace

std::string RepetitiveBaseName(const std::string& path)
{
    // The search for the dot starts after the last slash, or at 0 for a bare name. In "cv.1.bin"
    // the first dot is at 2, so the result is "cv" and both suffixes go.
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find('.', start);
    // A name without a dot, one that starts with a dot such as "/data/.cv", an empty path and a
    // path ending in a slash come back unchanged.
    if (dot == std::string::npos || dot == start) return path;
    return path.substr(0, dot);
}

platform::DialogTemplate MrunTemplate(bool handHeld)
{
    using namespace mrun_ids;
    platform::DialogTemplate t;
    t.id = handHeld ? kHandHeldTemplateId : kTemplateId;
    t.caption = "Repetitive Runs";
    t.width = 270;
    Builder b{t};
    b.Add(-1, K::Static, "&Base Filename ...", 8, 10, 70, 10);
    b.Add(kBaseName, K::Edit, "", 80, 8, 130, 12, kGroup);
    b.Add(kBrowse, K::PushButton, "&Browse", 216, 7, 46, 14, kGroup);
    b.Add(-1, K::Static, "&Number of Runs .................................", 8, 28, 150, 10);
    b.Add(kRuns, K::Edit, "", 160, 26, 50, 12, kGroup);
    b.Add(-1, K::Static, "&Time Interval Between Runs (sec) .....", 8, 46, 150, 10);
    b.Add(kInterval, K::Edit, "", 160, 44, 50, 12, kGroup);
    b.Add(kAverage, K::CheckBox, "&Data Averaging When Done", 8, 62, 150, 10, kGroup);

    // The box must enclose its last button: Manual ends at 106 + 10 = 116, inside 78 + 44 = 122;
    // External Trigger ends at 130, inside 78 + 58 = 136.
    const int promptHeight = handHeld ? 44 : 58;
    b.Add(-1, K::GroupBox, "Prompt Before Each Run", 8, 78, 120, promptHeight);
    // The ids run on from kPromptNone, one per choice, and m_nPrompt holds the offset, so button
    // 202 (Manual) gives 1.
    b.Add(kPromptNone, K::RadioButton, "None", 16, 92, 100, 10, kGroup);
    b.Add(kPromptNone + 1, K::RadioButton, "Manual", 16, 106, 100, 10);
    if (!handHeld) b.Add(kPromptNone + 2, K::RadioButton, "External Trigger", 16, 120, 100, 10);

    b.Add(-1, K::GroupBox, "Result Report File", 136, 78, 126, 58);
    b.Add(kReport, K::CheckBox, "Enable", 144, 90, 60, 10, kGroup);
    b.Add(-1, K::Static, "Data Type:", 144, 106, 46, 10);
    // m_nDataType stores the index of the chosen item, and m_nPeakShape does the same for the list
    // below, so reordering the items changes what a stored number means.
    b.Add(kDataType, K::DropList, "", 192, 104, 64, 60, kGroup).items = {"Original", "Semi-derivative", "derivative"};
    b.Add(-1, K::Static, "Peak Shape:", 144, 122, 46, 10);
    b.Add(kPeakShape, K::DropList, "", 192, 120, 64, 60, kGroup).items = {"Default", "Gaussian", "Diffusive",
                                                                          "Sigmoidal"};

    const int y = 146;
    b.Add(kStartRuns, K::PushButton, "Repetitive Run", 8, y, 64, 14, kGroup);
    b.Add(platform::IDOK, K::PushButton, "OK", 100, y, 50, 14, platform::kStyleDefault | kGroup);
    b.Add(platform::IDCANCEL, K::PushButton, "Cancel", 156, y, 50, 14, kTab);
    b.Add(platform::ID_HELP, K::PushButton, "&Help", 212, y, 50, 14, kTab);
    t.height = y + 22;
    return t;
}

platform::DialogTemplate MrunCountdownTemplate()
{
    using namespace mrun_prompt_ids;
    platform::DialogTemplate t;
    t.id = kCountdownTemplate;
    t.caption = "Repetitive Run Prompt";
    t.width = 230;
    Builder b{t};
    PromptRows(b, "Time Interval (sec)");
    b.Display("Remaining Time (sec)", kRemaining, 56);
    b.Display("Total Run Number", kTotalRuns, 72);
    b.Add(kPauseResume, K::PushButton, "&Pause/Resume", 8, 94, 64, 14, kGroup);
    b.Add(platform::IDOK, K::PushButton, "&Next Run", 84, 94, 64, 14, platform::kStyleDefault | kGroup);
    b.Add(platform::IDCANCEL, K::PushButton, "&End Run", 158, 94, 64, 14, kTab);
    t.height = 116;
    return t;
}

namespace {

// The manual and trigger waits share this layout. Both keep the answer that goes on at IDOK, which
// the callers test after DoModal.
platform::DialogTemplate WaitTemplate(int id, const char* caption, const char* goOn)
{
    using namespace mrun_prompt_ids;
    platform::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.width = 230;
    Builder b{t};
    PromptRows(b, "Time Elapsed (sec)");
    b.Display("Total Run Number", kTotalRuns, 56);
    b.Add(platform::IDOK, K::PushButton, goOn, 40, 78, 64, 14, platform::kStyleDefault | kGroup);
    b.Add(platform::IDCANCEL, K::PushButton, "&End Run", 126, 78, 64, 14, kTab);
    t.height = 100;
    return t;
}

// Whole seconds since `start` on the clock in use (wrapping millisecond arithmetic).
int WholeSecondsSince(uint32_t start)
{
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x00000300 it
    // gives 0x400 = 1024 ms, so 1 s. The largest result, 4294967, fits an int.
    const uint32_t ms = platform::GetClock().TickCount() - start;
    return static_cast<int>(ms / 1000u);
}

} // namespace

platform::DialogTemplate MrunManualTemplate()
{
    return WaitTemplate(mrun_prompt_ids::kManualTemplate, "Run Prompt", "&Ready");
}

platform::DialogTemplate MrunTriggerTemplate()
{
    return WaitTemplate(mrun_prompt_ids::kTriggerTemplate, "Run External Trigger Waiting", "&Resume");
}

// ---------------------------------------------------------------------------------------------
// Settings

CMrun::CMrun() : CMrun(false) {}

CMrun::CMrun(bool handHeld) : platform::Dialog(MrunTemplate(handHeld))
{
    using namespace mrun_ids;
    Bind()
        .Check(kAverage, &m_bAverage)
        .Text(kBaseName, &m_strBaseName)
        .Int(kRuns, &m_nRuns, 1, kMaxRuns)
        .Radio(kPromptNone, &m_nPrompt)
        .Check(kReport, &m_bReport)
        .ComboIndex(kDataType, &m_nDataType)
        .ComboIndex(kPeakShape, &m_nPeakShape)
        .Int(kInterval, &m_nInterval);
    // Both handlers capture this, so the dialog object must stay where it was built.
    OnCommand(kBrowse, [this] { OnBrowse(); });
    OnCommand(kStartRuns, [this] { OnStartRuns(); });
}

CMrunHh::CMrunHh() : CMrun(true) {}

bool CMrun::OnInitDialog()
{
    // The exchange selects both lists and checks the prompt's radio button.
    return Dialog::OnInitDialog();
}

void CMrun::OnBrowse()
{
    // Typed values go into the members first, because UpdateData(false) at the end rewrites the
    // controls from them and would otherwise undo the user's edits. A rejected value stops the
    // browse.
    if (!UpdateData(true)) return;
    platform::FileDialogRequest r;
    r.save = true;
    r.filters = platform::ParseFilterString("Data Files (*.bin) |*.bin||");
    r.initialFolder = m_strFolder;
    r.overwritePrompt = false; // the series asks about existing files itself
    const platform::FileDialogResult got = platform::RunFileDialog(r);
    if (!got.ok || got.Path().empty()) return;
    const std::string& path = got.Path();
    // The base name keeps its folder: "/data/cv.bin" gives "/data/cv", while m_strFolder becomes
    // "/data", where the next Browse starts.
    m_strBaseName = RepetitiveBaseName(path);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) m_strFolder = path.substr(0, slash);
    UpdateData(false);
}

void CMrun::OnStartRuns()
{
    if (!UpdateData(true)) return; // the exchange has told what is wrong
    // Set only after the exchange has succeeded, so a rejected value leaves the dialog open and
    // the flag unchanged. As OK also closes with IDOK, this flag is what tells the two apart.
    m_bStartRuns = 1;
    EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------------------------------------
// Count-down

CMrunPrm1::CMrunPrm1() : platform::Dialog(MrunCountdownTemplate())
{
    using namespace mrun_prompt_ids;
    Bind()
        .Text(kBaseName, &m_strBaseName)
        .Int(kNextRun, &m_nNextRun)
        .Int(kTimeShown, &m_nInterval)
        .Int(kRemaining, &m_nRemaining)
        .Int(kTotalRuns, &m_nTotalRuns);
    OnCommand(kPauseResume, [this] { OnPauseResume(); });
}

// The caller fills m_nRemaining before opening; nothing here derives it from m_nInterval. The
// start tick and m_nCounted are reset together, since OnTimer subtracts the seconds by which the
// clock is ahead of the count.
bool CMrunPrm1::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    m_bPaused = 0;
    m_nCounted = 0;
    m_dwStartTick = platform::GetClock().TickCount();
    SetTimer(mrun_prompt_ids::kTimerId, mrun_prompt_ids::kTickMs);
    return focus;
}

// While paused, OnTimer returns before it touches m_nRemaining. A part of a second not yet counted
// is dropped: after a pause at 2.7 s with 2 counted, the next step comes a full second after
// resuming.
void CMrunPrm1::OnPauseResume()
{
    m_bPaused = m_bPaused ? 0 : 1;
    if (!m_bPaused) {
        // The paused time is not counted: the count goes on from a new start.
        m_dwStartTick = platform::GetClock().TickCount();
        // Must go back to 0 with the start tick. If 7 were kept, the count would stand still until
        // more than 7 new seconds had passed.
        m_nCounted = 0;
    }
}

void CMrunPrm1::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    if (timerId != mrun_prompt_ids::kTimerId || m_bPaused || !IsOpen()) return;
    const int elapsed = WholeSecondsSince(m_dwStartTick);
    if (elapsed > m_nCounted) {
        // Subtracts by the clock, not by the number of ticks, so a late tick catches up: with 5
        // left, 2 counted and 4 elapsed, 2 are taken off, leaving 3.
        m_nRemaining -= elapsed - m_nCounted;
        m_nCounted = elapsed;
    }
    SetItemText(mrun_prompt_ids::kRemaining, std::to_string(m_nRemaining));
    // Tested on each unpaused tick, not only when a second has passed, so a wait opened with 0
    // remaining closes on its first tick.
    if (m_nRemaining <= 0) EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------------------------------------
// Manual wait

CMrunPrm2::CMrunPrm2() : platform::Dialog(MrunManualTemplate())
{
    using namespace mrun_prompt_ids;
    Bind().Text(kBaseName, &m_strBaseName).Int(kNextRun, &m_nNextRun).Int(kTotalRuns, &m_nTotalRuns);
}

bool CMrunPrm2::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    m_dwStartTick = platform::GetClock().TickCount();
    // Matches the "0" written below, so OnTimer first rewrites the text when a full second has
    // passed.
    m_nLastShown = 0;
    SetItemText(mrun_prompt_ids::kTimeShown, "0");
    SetTimer(mrun_prompt_ids::kTimerId, mrun_prompt_ids::kTickMs);
    return focus;
}

void CMrunPrm2::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    if (timerId != mrun_prompt_ids::kTimerId || !IsOpen()) return;
    const int elapsed = WholeSecondsSince(m_dwStartTick);
    if (elapsed == m_nLastShown) return;
    m_nLastShown = elapsed;
    SetItemText(mrun_prompt_ids::kTimeShown, std::to_string(elapsed));
}

// ---------------------------------------------------------------------------------------------
// Trigger wait

CMrunPrm3::CMrunPrm3() : platform::Dialog(MrunTriggerTemplate())
{
    using namespace mrun_prompt_ids;
    Bind().Text(kBaseName, &m_strBaseName).Int(kNextRun, &m_nNextRun).Int(kTotalRuns, &m_nTotalRuns);
}

void CMrunPrm3::SendCode(int code)
{
    m_link.WriteByte(static_cast<uint8_t>(code & 0xFF));
    m_link.WriteByte(static_cast<uint8_t>((code >> 8) & 0xFF));
}

void CMrunPrm3::SendCommand(int code)
{
    // Set before Link(), which checks the instrument with this model. After a good check, the
    // trigger command goes out as 0x65 0x00 (101) and then 0x00 0x00.
    m_link.m_nModel = m_nModel;
    if (!m_link.Link()) return;
    SendCode(code);
    if (code == CMD_WAIT_TRIGGER) SendCode(0); // its word count
}

bool CMrunPrm3::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    m_dwStartTick = platform::GetClock().TickCount();
    m_nLastShown = 0;
    SetItemText(mrun_prompt_ids::kTimeShown, "0");
    SetTimer(mrun_prompt_ids::kTimerId, mrun_prompt_ids::kTickMs);
    return focus;
}

void CMrunPrm3::OnTimer(int timerId)
{
    Dialog::OnTimer(timerId);
    if (timerId != mrun_prompt_ids::kTimerId || !IsOpen()) return;
    // Polled before the elapsed-time test, because that test returns early while the second is
    // unchanged and would leave the trigger unread on those ticks.
    if (m_link.ReadByteNoWait() == 0) {
        // Closes directly instead of through OnOK, so no abort byte is sent once the trigger has
        // arrived.
        EndDialog(platform::IDOK); // the trigger
        return;
    }
    const int elapsed = WholeSecondsSince(m_dwStartTick);
    if (elapsed == m_nLastShown) return;
    m_nLastShown = elapsed;
    SetItemText(mrun_prompt_ids::kTimeShown, std::to_string(elapsed));
}

void CMrunPrm3::OnOK()
{
    // Go on without the trigger: ESC ends the instrument's wait.
    m_link.WriteByte(CTL_ABORT);
    EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------------------------------------

void InstallRepetitiveRunPrompt()
{
    // Each call builds a new dialog, so no pause or count carries over from the last wait. The
    // members are filled before DoModal, because the dialog shows them as it opens.
    SetRepetitivePrompt([](const RepetitivePromptValues& v) {
        CMrunPrm1 dlg;
        dlg.m_strBaseName = v.baseFileName;
        dlg.m_nNextRun = v.nextRun;
        dlg.m_nInterval = v.intervalSeconds;
        dlg.m_nRemaining = v.remainingSeconds;
        dlg.m_nTotalRuns = v.totalRuns;
        return dlg.DoModal() == platform::IDOK;
    });
    // The multiplexer's channel sequence asks with the same run prompts.
    SeriesPrompts& mux = MultiplexerPrompts();
    mux.ready = [](const std::string& base, int nextRun, int totalRuns) {
        CMrunPrm2 dlg;
        dlg.m_strBaseName = base;
        dlg.m_nNextRun = nextRun;
        dlg.m_nTotalRuns = totalRuns;
        return dlg.DoModal() == platform::IDOK ? 1 : 0;
    };
    mux.trigger = [](int model, const std::string& base, int nextRun, int totalRuns) {
        CMrunPrm3 dlg;
        dlg.m_strBaseName = base;
        dlg.m_nNextRun = nextRun;
        dlg.m_nTotalRuns = totalRuns;
        dlg.m_nModel = model;
        // Comes after m_nModel is set, because the link check uses it, and before DoModal, because
        // the dialog itself only listens for the trigger and never arms it.
        dlg.SendCommand(CMD_WAIT_TRIGGER);
        return dlg.DoModal() == platform::IDOK ? 1 : 0;
    };
}

} // namespace qrx
