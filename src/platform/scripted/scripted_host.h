// The test host: answers message boxes, file dialogs and print dialogs from queues, drives
// modal dialogs from per-dialog scripts (the dialog's real handlers and data exchange run),
// and records everything shown. It never blocks: an unanswered box takes its default
// button, an unscripted dialog is cancelled, and both are recorded as unanswered. Modeless
// dialogs stay open until destroyed; every event pump records their control states.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/recording_backend.h"

#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/ui_host.h"

namespace qrx::platform {

// What to do with one dialog, step by step, as the user would.
class DialogScript {
public:
    enum class Action { SetText, Select, SelectText, Check, Click, Close, Timer, Do, SelectItems, Scroll };
    struct Step {
        Action action = Action::Click;
        int id = 0;
        int value = 0;
        std::string text;
        std::function<void(Dialog&)> fn;
        std::vector<int> positions;
    };

    // For the dialog with this template id; 0 accepts any dialog.
    explicit DialogScript(int dialogId = 0) : dialogId_(dialogId) {}

    DialogScript& SetText(int id, std::string text);
    DialogScript& Select(int id, int index);
    DialogScript& SelectText(int id, std::string itemText);
    // Several items of an extended list box (none: clears the selection).
    DialogScript& SelectItems(int id, std::vector<int> positions);
    // Clicks a check box until it shows `state`; a radio button is clicked once.
    DialogScript& Check(int id, int state = 1);
    DialogScript& Click(int id);
    DialogScript& Ok() { return Click(IDOK); }
    DialogScript& Cancel() { return Click(IDCANCEL); }
    DialogScript& Close();            // the close box
    DialogScript& Timer(int timerId); // the timer fires once
    DialogScript& Do(std::function<void(Dialog&)> fn);
    // An action on a horizontal scroll bar, followed by its EndScroll as a host sends it;
    // `pos` is the thumb position of the thumb codes.
    DialogScript& Scroll(int id, ScrollCode code, int pos = 0);

    int DialogId() const { return dialogId_; }
    const std::vector<Step>& Steps() const { return steps_; }

private:
    int dialogId_;
    std::vector<Step> steps_;
};

struct MessageBoxRecord {
    MessageBoxRequest request; // caption already filled in
    MbResult answer = MbResult::Ok;
    bool answered = false; // false: took the default button
    int dialogId = 0;      // template id of the dialog open at the time, 0 none
};

struct DialogRecord {
    int templateId = 0;
    std::string caption;
    int result = IDCANCEL;
    bool answered = false;                // false: no script, or the script left it open
    std::vector<std::string> failedSteps; // steps that could not act (missing, disabled)
};

// A modeless dialog: its caption and control states at every event pump while it was shown.
struct ModelessFrame {
    std::string caption;
    std::vector<ControlState> controls;

    const ControlState* Find(int id) const;
};

struct ModelessRecord {
    int templateId = 0;
    std::string caption;
    bool destroyed = false;
    std::vector<ModelessFrame> frames;
};

struct FileDialogRecord {
    FileDialogRequest request;
    FileDialogResult result;
    bool answered = false;
};

class ScriptedHost : public UiHost {
public:
    ScriptedHost();
    ~ScriptedHost() override; // uninstalls itself when installed

    // Installs this host (SetUiHost) and its event pump (SetEventPump: Pump).
    void Install();
    // One event pump: records a frame of every modeless dialog shown.
    void Pump();

    // Answers, used in order.
    void AnswerMessageBox(MbResult answer);
    void QueueDialog(DialogScript script);
    void AnswerOpenFile(std::vector<std::string> paths, int filterIndex = 0);
    void AnswerSaveFile(std::string path, int filterIndex = 0);
    // An open dialog answered with the paths and its check box left in `checkBoxState`.
    void AnswerOpenFileWithCheck(std::vector<std::string> paths, int checkBoxState);
    void CancelFileDialog();
    void AnswerPrintDialog(bool accept, PrintSettings settings = {});
    void AnswerPopupMenu(int commandId); // 0: dismissed
    void AnswerColor(bool accept, uint32_t colorref = 0);
    // As AnswerColor, and the user also edits custom colour `index` to `custom` first.
    void AnswerColorEditingCustom(bool accept, uint32_t colorref, int index, uint32_t custom);
    void AnswerFont(bool accept, FontChoice font = {});

    // Records.
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
    const std::vector<DialogRecord>& Dialogs() const { return dialogs_; }
    const std::vector<ModelessRecord>& ModelessDialogs() const { return modeless_; }
    const std::vector<FileDialogRecord>& FileDialogs() const { return fileDialogs_; }
    // Every colour dialog shown: the colour it started at, whether it got custom colours
    // (then opened in full) and those colours as given.
    struct ColorDialogRecord {
        uint32_t initial = 0;
        bool full = false;
        std::vector<uint32_t> customIn;
        bool accepted = false;
    };
    const std::vector<ColorDialogRecord>& ColorDialogs() const { return colorDialogs_; }
    // Every font dialog shown, with the font it started from.
    const std::vector<FontChoice>& FontDialogs() const { return fontDialogs_; }
    const std::vector<uint32_t>& HelpTopics() const { return helpTopics_; }
    const std::vector<std::string>& HelpPages() const { return helpPages_; }
    const std::vector<CursorShape>& CursorChanges() const { return cursors_; }
    // Ids of the picture cursors set, in order (each also adds Custom to CursorChanges).
    const std::vector<int>& CursorPictures() const { return cursorPictures_; }
    int Beeps() const { return beeps_; }
    // Width x height of every image put on the clipboard.
    const std::vector<std::pair<int, int>>& ClipboardImages() const { return clipboard_; }
    int PagesPrinted() const { return pagesPrinted_; }
    // The printer of this host has no device behind it: every print or preview job draws
    // on a recording page of these device capabilities (by default 600 dpi, US Letter
    // landscape; turned to portrait when the settings ask for it). The jobs are kept, one
    // recording each; a print job whose settings name an output file is also written there
    // as a one-page PDF.
    void SetPrintPage(const DeviceCaps& caps) { printPage_ = caps; }
    const std::vector<std::shared_ptr<RecordingBackend>>& PrintJobs() const { return printJobs_; }
    // Print dialogs and print previews shown.
    int PrintDialogsShown() const { return printDialogs_; }
    // The settings every print dialog opened with, in order.
    const std::vector<PrintSettings>& PrintDialogSettings() const { return printDialogSettings_; }
    int PreviewsShown() const { return previews_; }
    // The settings of the last print (not preview) run.
    const PrintSettings& LastPrintSettings() const { return lastPrint_; }
    // Command ids of every popup menu shown, in order.
    const std::vector<std::vector<int>>& PopupMenus() const { return popups_; }
    // Every popup menu shown, whole, with its screen point, in order.
    struct ShownPopup {
        Menu menu;
        int x = 0, y = 0;
    };
    const std::vector<ShownPopup>& PopupMenuTrees() const { return popupTrees_; }
    MainFrame* Frame() const { return frame_; }
    size_t PendingDialogScripts() const { return scripts_.size(); }
    size_t PendingMessageBoxAnswers() const { return boxAnswers_.size(); }
    // Called as each message box comes up, before it is answered: what the screen shows then.
    std::function<void(const MessageBoxRequest&)> onMessageBox;
    std::string LastMessageText() const;
    void ClearRecords();

    // UiHost.
    MbResult Show(const MessageBoxRequest& request) override;
    void Beep() override;
    int RunModalDialog(Dialog& dialog) override;
    bool CreateModelessDialog(Dialog& dialog) override;
    void DestroyModelessDialog(Dialog& dialog) override;
    FileDialogResult ShowFileDialog(const FileDialogRequest& request) override;
    void SetCursorShape(CursorShape shape) override;
    void SetCursorPicture(const CursorImage& image) override;
    bool OpenHelpPage(const std::string& path, uint32_t contextId) override;
    bool SetClipboardImage(const ClipboardImage& image) override;
    bool RunPrintDialog(PrintSettings& settings) override;
    bool RunPrint(const PrintSettings& settings, const PrintPagesFn& draw) override;
    bool RunPrintPreview(const PrintSettings& settings, const PrintPagesFn& draw) override;
    int RunPopupMenu(const Menu& menu, int screenX, int screenY, const CommandRouter* states) override;
    bool RunColorDialog(uint32_t& colorref, uint32_t* customColors) override;
    bool RunFontDialog(FontChoice& font) override;
    bool ShowMainFrame(MainFrame& frame) override;
    void MainFrameDestroyed(MainFrame& frame) override;
    int RunEventLoop() override;
    void Quit(int exitCode) override;

private:
    bool RunStep(Dialog& dialog, const DialogScript::Step& step, DialogRecord& record);

    std::deque<MbResult> boxAnswers_;
    std::deque<DialogScript> scripts_;
    std::deque<FileDialogResult> fileAnswers_;
    std::deque<std::pair<bool, PrintSettings>> printAnswers_;
    std::deque<int> popupAnswers_;
    struct ColorAnswer {
        bool accept = false;
        uint32_t colorref = 0;
        int customIndex = -1;
        uint32_t custom = 0;
    };
    std::deque<ColorAnswer> colorAnswers_;
    std::vector<ColorDialogRecord> colorDialogs_;
    std::vector<FontChoice> fontDialogs_;
    std::deque<std::pair<bool, FontChoice>> fontAnswers_;
    std::vector<std::vector<int>> popups_;
    std::vector<ShownPopup> popupTrees_;
    std::vector<PrintSettings> printDialogSettings_;
    std::vector<MessageBoxRecord> boxes_;
    std::vector<DialogRecord> dialogs_;
    std::vector<ModelessRecord> modeless_;
    std::vector<std::pair<Dialog*, size_t>> shown_; // live modeless dialogs, record index
    std::vector<FileDialogRecord> fileDialogs_;
    std::vector<uint32_t> helpTopics_;
    std::vector<std::string> helpPages_;
    std::vector<CursorShape> cursors_;
    std::vector<std::pair<int, int>> clipboard_;
    std::vector<int> openDialogs_;
    int beeps_ = 0;
    int pagesPrinted_ = 0;
    std::vector<int> cursorPictures_;
    DeviceCaps printPage_{6600, 5100, 600, 600, true, 600.0 / 96.0};
    std::vector<std::shared_ptr<RecordingBackend>> printJobs_;
    bool RunPrintJob(const PrintSettings& settings, const PrintPagesFn& draw, bool toFile);
    PrintSettings lastPrint_;
    int printDialogs_ = 0;
    int previews_ = 0;
    int exitCode_ = 0;
    MainFrame* frame_ = nullptr;
};

} // namespace qrx::platform
