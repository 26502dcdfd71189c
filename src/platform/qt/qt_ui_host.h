// The Qt host of the user interface: real message boxes, file dialogs, modal dialogs built
// from their templates, the main window, cursors, help pages, the clipboard and printing.
// Install() makes it the UiHost and the event pump of platform/clock, so every wait that
// pumps keeps the windows alive.
#pragma once

#include <map>
#include <memory>

#include "platform/qt/qt_ui_dialog.h"

#include "platform/qt/qt_ui_frame.h"
#include "platform/ui/ui_host.h"

class QMenu;
class QWidget;

namespace qrx::platform {

class QtUiHost : public UiHost {
public:
    QtUiHost();
    ~QtUiHost() override; // uninstalls itself when installed

    // SetUiHost(this) and SetEventPump(processEvents). A QApplication must exist.
    void Install();

    // The widget factory for MDI children (default: a view host per child).
    void SetChildWidgetFactory(QtUiMainWindow::ChildWidgetFactory factory);
    QtUiMainWindow* MainWindow() const { return window_.get(); }
    // The parent of dialogs and boxes: the active modal dialog, else the main window.
    QWidget* DialogParent() const;

    MbResult Show(const MessageBoxRequest& request) override;
    void Beep() override;
    // A dialog without a parent (no main window, no modal dialog open) blocks no other window,
    // so the modeless windows beside it stay usable; it opens beside the modeless windows
    // shown, not over them.
    int RunModalDialog(Dialog& dialog) override;
    bool CreateModelessDialog(Dialog& dialog) override;
    void DestroyModelessDialog(Dialog& dialog) override;
    // The window of a modeless dialog shown (nullptr when none).
    QtUiDialog* ModelessWindow(const Dialog& dialog) const;
    // Repaints every modeless window now (the event pump does it before the events).
    void RepaintModeless();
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
    // Lays `dialog` (not shown yet) and the modeless windows shown side by side, left to
    // right, the row centred on the screen (from its left edge when it is wider).
    void PlaceBesideModeless(QWidget& dialog) const;

    std::unique_ptr<QtUiMainWindow> window_;
    std::map<Dialog*, std::unique_ptr<QtUiDialog>> modeless_;
    QtUiMainWindow::ChildWidgetFactory factory_;
    bool overrideCursor_ = false;
};

// Fills a QMenu from a menu table; each command action carries its id as data. With a
// router the actions show its states.
void FillQtMenu(QMenu* target, const Menu& menu, const CommandRouter* states);

// Qt's file-dialog filter text ("Data (*.bin);;All Files (*.*)") of a filter list.
std::string QtFilterString(const std::vector<FileFilter>& filters);

} // namespace qrx::platform
