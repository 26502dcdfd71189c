#include "link/repetitive_prompt.h"

#include "platform/text/format.h"
#include "platform/ui/dialog.h"

namespace qrx {

namespace {

RepetitivePromptFn& Installed()
{
    static RepetitivePromptFn prompt;
    return prompt;
}

enum : int { kPromptDialogId = 170, kIdText = 1001, kIdRemaining = 1002, kIdPause = 1003, kTimer = 1 };
constexpr unsigned kTickMs = 200;

platform::ControlTemplate Control(int id, platform::ControlKind kind, const char* caption, platform::DluRect rect)
{
    platform::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = caption;
    c.rect = rect;
    c.style = kind == platform::ControlKind::PushButton ? platform::kStyleTabStop : platform::kStyleNone;
    return c;
}

// The plain prompt shown when none is installed: the values, the remaining seconds and the
// three buttons.
class PromptStandIn : public platform::Dialog {
public:
    explicit PromptStandIn(const RepetitivePromptValues& v) : platform::Dialog(Template()), values_(v)
    {
        remaining_ = v.remainingSeconds;
        OnCommand(kIdPause, [this] { paused_ = !paused_; });
        OnTimerId(kTimer, [this] { Tick(); });
    }
    bool OnInitDialog() override
    {
        platform::Dialog::OnInitDialog();
        SetItemText(kIdText, platform::Format("%s  Next run: %d of %d, interval %d s", values_.baseFileName.c_str(),
                                              values_.nextRun, values_.totalRuns, values_.intervalSeconds));
        ShowRemaining();
        SetTimer(kTimer, kTickMs);
        return true;
    }

private:
    static platform::DialogTemplate Template()
    {
        using K = platform::ControlKind;
        platform::DialogTemplate t;
        t.id = kPromptDialogId;
        t.caption = "Repetitive Run Prompt";
        t.width = 200;
        t.height = 70;
        t.controls = {Control(kIdText, K::Static, "", {7, 7, 186, 10}),
                      Control(kIdRemaining, K::Static, "", {7, 21, 186, 10}),
                      Control(platform::IDOK, K::PushButton, "&Next Run", {7, 48, 56, 14}),
                      Control(kIdPause, K::PushButton, "&Pause/Resume", {72, 48, 56, 14}),
                      Control(platform::IDCANCEL, K::PushButton, "&End Run", {137, 48, 56, 14})};
        return t;
    }
    void ShowRemaining() { SetItemText(kIdRemaining, platform::Format("Remaining time: %d s", remaining_)); }
    void Tick()
    {
        if (paused_) return;
        elapsedMs_ += kTickMs;
        while (elapsedMs_ >= 1000) {
            elapsedMs_ -= 1000;
            --remaining_;
        }
        ShowRemaining();
        if (remaining_ <= 0) {
            KillTimer(kTimer);
            EndDialog(platform::IDOK);
        }
    }

    RepetitivePromptValues values_;
    int remaining_ = 0;
    unsigned elapsedMs_ = 0;
    bool paused_ = false;
};

} // namespace

void SetRepetitivePrompt(RepetitivePromptFn prompt) { Installed() = std::move(prompt); }

bool ShowRepetitivePrompt(const RepetitivePromptValues& values)
{
    if (Installed()) return Installed()(values);
    PromptStandIn dlg(values);
    return dlg.DoModal() == platform::IDOK;
}

} // namespace qrx
