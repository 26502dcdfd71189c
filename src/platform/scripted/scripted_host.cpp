/*
 * Plays the part of the user: a UI host that takes its answers from queues filled beforehand and
 * records what was asked. After Install, a modal dialog takes the script at the head of the queue
 * and plays its steps one by one, while a message box, file, print, colour, font or menu prompt
 * takes the oldest answer queued for it, and without one ends as cancelled or with a default.
 * Modeless dialogs are recorded frame by frame as events are pumped. Print jobs draw onto
 * recording pages, which a printer DC factory recognises by address. Answers must be queued in the
 * order the prompts will come.
 */
#include "platform/scripted/scripted_host.h"

#include <set>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/gfx/pdf_page_writer.h"
#include "platform/gfx/view_surface.h"

namespace qrx::platform {

namespace {

// The recording pages of print jobs under way: the printer DC factory knows them by address.
std::set<const void*>& LiveJobs()
{
    static std::set<const void*> jobs;
    return jobs;
}

// Keeps its page in LiveJobs for exactly as long as it exists, so that the DC factory knows the
// page only while the job draws. The page is held by reference and must outlive the target.
class RecordingPrintTarget : public PrintTarget {
public:
    explicit RecordingPrintTarget(RecordingBackend& page) : page_(page) { LiveJobs().insert(&page_); }
    ~RecordingPrintTarget() override { LiveJobs().erase(&page_); }
    int DotsPerInchX() const override { return page_.Caps().dpiX; }
    int DotsPerInchY() const override { return page_.Caps().dpiY; }
    int PageWidthDots() const override { return page_.Caps().width; }
    int PageHeightDots() const override { return page_.Caps().height; }
    bool NewPage() override
    {
        ++pages;
        return true;
    }
    void* NativePrinter() override { return &page_; }
    // Starts at one because the first page needs no NewPage; two calls make it three.
    int pages = 1;

private:
    RecordingBackend& page_;
};

// Printer DCs on the recording pages; any other printer goes to the factory installed
// before (a toolkit host's).
void InstallRecordingPrinterDcFactory()
{
    // Once per process: a second round would take this very factory as `previous` and wrap it
    // again with every Install.
    static bool installed = false;
    if (installed) return;
    installed = true;
    PrinterDcFactory previous = CurrentPrinterDcFactory();
    SetPrinterDcFactory([previous](void* printer) -> std::unique_ptr<DeviceContext> {
        // The cast holds because NativePrinter gives out the address of a RecordingBackend and
        // LiveJobs contains nothing else.
        if (LiveJobs().count(printer)) return std::make_unique<DeviceContext>(*static_cast<RecordingBackend*>(printer));
        return previous ? previous(printer) : nullptr;
    });
}

} // namespace

// ---- DialogScript ---------------------------------------------------------------------

DialogScript& DialogScript::SetText(int id, std::string text)
{
    // A step holds action, id, number, text, function and positions in this order; each call fills
    // what its action reads in RunStep and returns the script for chaining.
    steps_.push_back({Action::SetText, id, 0, std::move(text), {}, {}});
    return *this;
}

DialogScript& DialogScript::Select(int id, int index)
{
    steps_.push_back({Action::Select, id, index, {}, {}, {}});
    return *this;
}

DialogScript& DialogScript::SelectText(int id, std::string itemText)
{
    steps_.push_back({Action::SelectText, id, 0, std::move(itemText), {}, {}});
    return *this;
}

DialogScript& DialogScript::SelectItems(int id, std::vector<int> positions)
{
    steps_.push_back({Action::SelectItems, id, 0, {}, {}, std::move(positions)});
    return *this;
}

DialogScript& DialogScript::Check(int id, int state)
{
    steps_.push_back({Action::Check, id, state, {}, {}, {}});
    return *this;
}

DialogScript& DialogScript::Click(int id)
{
    steps_.push_back({Action::Click, id, 0, {}, {}, {}});
    return *this;
}

DialogScript& DialogScript::Close()
{
    steps_.push_back({Action::Close, 0, 0, {}, {}, {}});
    return *this;
}

DialogScript& DialogScript::Timer(int timerId)
{
    steps_.push_back({Action::Timer, timerId, 0, {}, {}, {}});
    return *this;
}

DialogScript& DialogScript::Scroll(int id, ScrollCode code, int pos)
{
    steps_.push_back({Action::Scroll, id, pos, {}, {}, {static_cast<int>(code)}});
    return *this;
}

DialogScript& DialogScript::Do(std::function<void(Dialog&)> fn)
{
    steps_.push_back({Action::Do, 0, 0, {}, std::move(fn), {}});
    return *this;
}

// ---- ScriptedHost ---------------------------------------------------------------------

ScriptedHost::ScriptedHost() = default;

const ControlState* ModelessFrame::Find(int id) const
{
    for (const auto& c : controls)
        if (c.Id() == id) return &c;
    return nullptr;
}

// DestroyWindow has to lead back to DestroyModelessDialog, which takes the entry out of shown_;
// the loop below ends through nothing else.
ScriptedHost::~ScriptedHost()
{
    // Windows still shown go with the host.
    while (!shown_.empty()) shown_.back().first->DestroyWindow();
    if (GetUiHost() == this) {
        SetUiHost(nullptr);
        SetEventPump(nullptr);
    }
    if (frame_) frame_->AttachSurface(nullptr);
}

void ScriptedHost::Install()
{
    InstallRecordingPrinterDcFactory();
    SetUiHost(this);
    SetEventPump([this] { Pump(); });
}

void ScriptedHost::Pump()
{
    // Each pump copies the caption and controls of every shown dialog, so a dialog that changes
    // during long work leaves its course behind as a series of frames.
    for (const auto& [dialog, index] : shown_)
        modeless_[index].frames.push_back({dialog->Caption(), dialog->Controls()});
}

bool ScriptedHost::CreateModelessDialog(Dialog& dialog)
{
    // The record and the shown entry come before Initialize, so that a pump or a destroy during
    // initialisation finds them.
    modeless_.push_back({dialog.TemplateId(), dialog.Caption(), false, {}});
    shown_.emplace_back(&dialog, modeless_.size() - 1);
    dialog.AttachSurface(nullptr);
    dialog.Initialize();
    return true;
}

void ScriptedHost::DestroyModelessDialog(Dialog& dialog)
{
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->first != &dialog) continue;
        if (it->second < modeless_.size()) {
            modeless_[it->second].destroyed = true;
            modeless_[it->second].caption = dialog.Caption();
        }
        shown_.erase(it);
        break;
    }
    dialog.AttachSurface(nullptr);
}

void ScriptedHost::AnswerMessageBox(MbResult answer) { boxAnswers_.push_back(answer); }
void ScriptedHost::QueueDialog(DialogScript script) { scripts_.push_back(std::move(script)); }

void ScriptedHost::AnswerOpenFile(std::vector<std::string> paths, int filterIndex)
{
    FileDialogResult r;
    r.ok = true;
    r.paths = std::move(paths);
    r.filterIndex = filterIndex;
    fileAnswers_.push_back(std::move(r));
}

// Save and open answers share one queue, so they are used up in the order given, whichever dialog
// asks.
void ScriptedHost::AnswerSaveFile(std::string path, int filterIndex) { AnswerOpenFile({std::move(path)}, filterIndex); }

void ScriptedHost::AnswerOpenFileWithCheck(std::vector<std::string> paths, int checkBoxState)
{
    FileDialogResult r;
    r.ok = true;
    r.paths = std::move(paths);
    r.checkBoxState = checkBoxState;
    r.checkBoxSet = true;
    fileAnswers_.push_back(std::move(r));
}

// A default result in the queue still counts as answered, which tells a planned cancel from a
// dialog nobody expected.
void ScriptedHost::CancelFileDialog() { fileAnswers_.push_back(FileDialogResult{}); }

void ScriptedHost::AnswerPrintDialog(bool accept, PrintSettings settings)
{
    printAnswers_.emplace_back(accept, std::move(settings));
}

void ScriptedHost::AnswerPopupMenu(int commandId) { popupAnswers_.push_back(commandId); }
void ScriptedHost::AnswerColor(bool accept, uint32_t colorref) { colorAnswers_.push_back({accept, colorref}); }
void ScriptedHost::AnswerColorEditingCustom(bool accept, uint32_t colorref, int index, uint32_t custom)
{
    colorAnswers_.push_back({accept, colorref, index, custom});
}
void ScriptedHost::AnswerFont(bool accept, FontChoice font) { fontAnswers_.emplace_back(accept, std::move(font)); }

int ScriptedHost::RunPopupMenu(const Menu& menu, int x, int y, const CommandRouter*)
{
    popups_.push_back(MenuCommandIds(menu));
    popupTrees_.push_back({menu, x, y});
    if (popupAnswers_.empty()) return 0;
    int id = popupAnswers_.front();
    popupAnswers_.pop_front();
    return id;
}

bool ScriptedHost::RunColorDialog(uint32_t& colorref, uint32_t* customColors)
{
    ColorDialogRecord record;
    record.initial = colorref;
    record.full = customColors != nullptr;
    if (customColors) record.customIn.assign(customColors, customColors + 16);
    if (colorAnswers_.empty()) {
        colorDialogs_.push_back(std::move(record));
        return false;
    }
    const ColorAnswer a = colorAnswers_.front();
    colorAnswers_.pop_front();
    // Applied whether or not the dialog is accepted: index 3 with `accept` false changes
    // customColors[3], leaves `colorref` alone and returns false.
    if (customColors && a.customIndex >= 0 && a.customIndex < 16) customColors[a.customIndex] = a.custom;
    if (a.accept) colorref = a.colorref;
    record.accepted = a.accept;
    colorDialogs_.push_back(std::move(record));
    return a.accept;
}

bool ScriptedHost::RunFontDialog(FontChoice& font)
{
    fontDialogs_.push_back(font);
    if (fontAnswers_.empty()) return false;
    // Copied out, as pop_front destroys the entry.
    auto [accept, f] = fontAnswers_.front();
    fontAnswers_.pop_front();
    if (accept) font = f;
    return accept;
}

std::string ScriptedHost::LastMessageText() const
{
    return boxes_.empty() ? std::string() : boxes_.back().request.text;
}

void ScriptedHost::ClearRecords()
{
    boxes_.clear();
    dialogs_.clear();
    // Dialogs still shown start new records.
    modeless_.clear();
    // The old indexes are void once modeless_ is empty: with two dialogs shown they become 0 and
    // 1. Queued answers and scripts are kept.
    for (auto& [dialog, index] : shown_) {
        modeless_.push_back({dialog->TemplateId(), dialog->Caption(), false, {}});
        index = modeless_.size() - 1;
    }
    fileDialogs_.clear();
    helpTopics_.clear();
    helpPages_.clear();
    cursors_.clear();
    clipboard_.clear();
    popups_.clear();
    popupTrees_.clear();
    beeps_ = 0;
    printDialogs_ = previews_ = 0;
    pagesPrinted_ = 0;
}

MbResult ScriptedHost::Show(const MessageBoxRequest& request)
{
    MessageBoxRecord rec;
    rec.request = request;
    if (rec.request.caption.empty()) rec.request.caption = ApplicationTitle();
    rec.dialogId = openDialogs_.empty() ? 0 : openDialogs_.back();
    // Called before the queue is looked at, so the callback can still queue the answer to this
    // very box.
    if (onMessageBox) onMessageBox(rec.request);
    if (!boxAnswers_.empty()) {
        rec.answer = boxAnswers_.front();
        boxAnswers_.pop_front();
        rec.answered = true;
    } else {
        rec.answer = DefaultMessageBoxAnswer(request);
    }
    boxes_.push_back(rec);
    return rec.answer;
}

void ScriptedHost::Beep() { ++beeps_; }

bool ScriptedHost::RunStep(Dialog& dialog, const DialogScript::Step& step, DialogRecord& record)
{
    using A = DialogScript::Action;
    bool ok = true;
    switch (step.action) {
    case A::SetText: ok = dialog.UserSetText(step.id, step.text); break;
    case A::Select: ok = dialog.UserSelect(step.id, step.value); break;
    case A::SelectText: ok = dialog.UserSelectText(step.id, step.text); break;
    case A::SelectItems: ok = dialog.UserSelectItems(step.id, step.positions); break;
    case A::Check: {
        const ControlState* s = dialog.FindState(step.id);
        if (!s) {
            ok = false;
            break;
        }
        // One click, whatever state the step names, as a further click does not clear a radio
        // button.
        if (s->Kind() == ControlKind::RadioButton) {
            ok = dialog.UserClick(step.id);
            break;
        }
        // Clicks through the cycle as a user would: a three-state box at 1 reaches 0 by way of 2,
        // in two clicks. A click may close the dialog, hence the test in each round.
        for (int i = 0; i < 3 && ok && dialog.IsOpen() && dialog.Item(step.id).GetCheck() != step.value; ++i)
            ok = dialog.UserClick(step.id);
        break;
    }
    case A::Click: ok = dialog.UserClick(step.id); break;
    case A::Close: dialog.UserClose(); break;
    case A::Timer: ok = dialog.TimerFired(step.id); break;
    case A::Do:
        if (step.fn) step.fn(dialog);
        break;
    case A::Scroll:
        // The scroll ends with EndScroll at the same position, sent only if the first event was
        // taken. The code comes from entry 0 of the positions, where Scroll put it.
        ok = dialog.UserScroll(step.id, static_cast<ScrollCode>(step.positions.at(0)), step.value) &&
             dialog.UserScroll(step.id, ScrollCode::EndScroll, step.value);
        break;
    }
    if (!ok) {
        // Indexed by the action's number, so the names must keep the order of the enum. An entry
        // reads like "click 12".
        static const char* const kNames[] = {"set text", "select", "select text", "check",        "click",
                                             "close",    "timer",  "do",          "select items", "scroll"};
        record.failedSteps.push_back(std::string(kNames[int(step.action)]) + " " + std::to_string(step.id));
    }
    return ok;
}

int ScriptedHost::RunModalDialog(Dialog& dialog)
{
    // Kept as an index, because a dialog opened from within a step adds to dialogs_ and may move
    // the records. RunStep writes to a copy for the same reason, and only the failures are carried
    // back.
    size_t index = dialogs_.size();
    dialogs_.push_back({dialog.TemplateId(), dialog.Caption(), IDCANCEL, false, {}});
    openDialogs_.push_back(dialog.TemplateId());

    dialog.AttachSurface(nullptr);
    dialog.Initialize();

    bool scripted = false;
    // Only the head of the queue is looked at: id 0 fits any dialog, while a script for another
    // one stays there and leaves this dialog unanswered.
    if (!scripts_.empty() && (scripts_.front().DialogId() == 0 || scripts_.front().DialogId() == dialog.TemplateId())) {
        // Taken off the queue before it runs, so that a dialog opened by a step meets the next
        // script.
        DialogScript script = std::move(scripts_.front());
        scripts_.pop_front();
        scripted = true;
        for (const auto& step : script.Steps()) {
            if (!dialog.IsOpen()) break;
            DialogRecord rec = dialogs_[index];
            RunStep(dialog, step, rec);
            dialogs_[index].failedSteps = rec.failedSteps;
        }
    }
    // Worked out before the forced close below, after which a dialog nobody closed would look
    // answered too.
    bool answered = scripted && !dialog.IsOpen();
    // Nobody closed it: it goes away as with Cancel, without any exchange.
    if (dialog.IsOpen()) dialog.EndDialog(IDCANCEL);

    openDialogs_.pop_back();
    dialogs_[index].answered = answered;
    dialogs_[index].result = dialog.Result();
    dialogs_[index].caption = dialog.Caption();
    return dialog.Result();
}

FileDialogResult ScriptedHost::ShowFileDialog(const FileDialogRequest& request)
{
    FileDialogRecord rec;
    rec.request = request;
    if (!fileAnswers_.empty()) {
        rec.result = fileAnswers_.front();
        fileAnswers_.pop_front();
        rec.answered = true;
        // A single-file dialog returns one path at most, so of three queued paths the first is
        // kept.
        if (!request.multiSelect && rec.result.paths.size() > 1) rec.result.paths.resize(1);
        // An answer that leaves the check box alone hands back the state it opened with.
        if (!rec.result.checkBoxSet) rec.result.checkBoxState = request.checkBoxState;
    }
    fileDialogs_.push_back(rec);
    return rec.result;
}

void ScriptedHost::SetCursorShape(CursorShape shape) { cursors_.push_back(shape); }

void ScriptedHost::SetCursorPicture(const CursorImage& image)
{
    cursors_.push_back(CursorShape::Custom);
    cursorPictures_.push_back(image.id);
}

bool ScriptedHost::OpenHelpPage(const std::string& path, uint32_t contextId)
{
    helpTopics_.push_back(contextId);
    helpPages_.push_back(path);
    return true;
}

bool ScriptedHost::SetClipboardImage(const ClipboardImage& image)
{
    clipboard_.emplace_back(image.Width(), image.Height());
    return true;
}

bool ScriptedHost::RunPrintDialog(PrintSettings& settings)
{
    ++printDialogs_;
    printDialogSettings_.push_back(settings);
    if (printAnswers_.empty()) return false;
    auto [accept, chosen] = printAnswers_.front();
    printAnswers_.pop_front();
    if (accept) settings = chosen;
    return accept;
}

bool ScriptedHost::RunPrintJob(const PrintSettings& settings, const PrintPagesFn& draw, bool toFile)
{
    DeviceCaps caps = printPage_;
    // Portrait turns a wide page upright: 1100 by 850 becomes 850 by 1100. The caps are a copy, so
    // printPage_ stays as set for the next job.
    if (!settings.landscape && caps.width > caps.height) std::swap(caps.width, caps.height);
    auto page = std::make_shared<RecordingBackend>(caps);
    printJobs_.push_back(page);
    bool ok;
    int pages;
    {
        // The inner block ends the target, and with it the page's entry in LiveJobs, before any
        // PDF is written; the page count is read while the target lives.
        RecordingPrintTarget target(*page);
        ok = draw(target, settings);
        pages = target.pages;
    }
    // A preview ends here: its pages are neither counted nor written to a file.
    if (!toFile) return ok;
    pagesPrinted_ += pages;
    if (ok && !settings.outputFile.empty()) ok = WritePdfPage(*page, settings.outputFile);
    return ok;
}

bool ScriptedHost::RunPrint(const PrintSettings& settings, const PrintPagesFn& draw)
{
    lastPrint_ = settings;
    return RunPrintJob(settings, draw, true);
}

bool ScriptedHost::RunPrintPreview(const PrintSettings& settings, const PrintPagesFn& draw)
{
    ++previews_;
    return RunPrintJob(settings, draw, false);
}

bool ScriptedHost::ShowMainFrame(MainFrame& frame)
{
    frame_ = &frame;
    return true;
}

void ScriptedHost::MainFrameDestroyed(MainFrame& frame)
{
    // A frame that goes before the host must be forgotten, or the host's destructor would call
    // into it; the end of another frame changes nothing.
    if (frame_ == &frame) frame_ = nullptr;
}

// There is no loop to run: it returns at once, with the code of the last Quit if there was one.
int ScriptedHost::RunEventLoop() { return exitCode_; }

void ScriptedHost::Quit(int exitCode) { exitCode_ = exitCode; }

} // namespace qrx::platform
