#include "platform/qt/qt_ui_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

#include "platform/clock/clock.h"
#include "platform/gfx/view_surface.h"
#include "platform/qt/qt_gfx_font.h"
#include "platform/qt/qt_gfx_surface.h"
#include "platform/qt/qt_ui_dialog.h"
#include "platform/text/checked_number.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box_layout.h"

namespace qrx::platform {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct ButtonDef {
    QMessageBox::StandardButton qt;
    MbResult result;
};

std::vector<ButtonDef> ButtonsOf(MbButtons b)
{
    using SB = QMessageBox::StandardButton;
    switch (b) {
    case MbButtons::Ok: return {{SB::Ok, MbResult::Ok}};
    case MbButtons::OkCancel: return {{SB::Ok, MbResult::Ok}, {SB::Cancel, MbResult::Cancel}};
    case MbButtons::YesNo: return {{SB::Yes, MbResult::Yes}, {SB::No, MbResult::No}};
    case MbButtons::YesNoCancel:
        return {{SB::Yes, MbResult::Yes}, {SB::No, MbResult::No}, {SB::Cancel, MbResult::Cancel}};
    case MbButtons::RetryCancel: return {{SB::Retry, MbResult::Retry}, {SB::Cancel, MbResult::Cancel}};
    case MbButtons::AbortRetryIgnore:
        return {{SB::Abort, MbResult::Abort}, {SB::Retry, MbResult::Retry}, {SB::Ignore, MbResult::Ignore}};
    }
    return {{SB::Ok, MbResult::Ok}};
}

// Lines of a box's text are at most about this many average characters wide.
constexpr int kBoxLineChars = 60;
// Room the window's title bar takes beside the title (its buttons and window icon), in lines
// of the box's font; the icon column and margins of the box add to it.
constexpr int kTitleBarReserveLines = 5;

// Puts the text into the box broken only at blanks and path separators, and makes its text
// column wide enough for every line (so the label never breaks one again) and for the title.
void SetBoxText(QMessageBox& box, const std::string& text)
{
    box.setTextFormat(Qt::PlainText);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFont font = label ? label->font() : box.font();
    const QFontMetrics fm(font);
    QFont titleFont = font;
    titleFont.setBold(true);
    const int titleNeed =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarReserveLines * fm.height();
    const MessageBoxLayout layout =
        LayOutMessageBox(text, kBoxLineChars * fm.averageCharWidth(), titleNeed, [&fm](std::string_view piece) {
            return fm.horizontalAdvance(QString::fromUtf8(piece.data(), qsizetype(piece.size())));
        });
    box.setText(Q(layout.text));
    if (label) label->setMinimumWidth(layout.textWidth);
}

QMessageBox::Icon IconOf(MbIcon icon)
{
    switch (icon) {
    case MbIcon::Error: return QMessageBox::Critical;
    case MbIcon::Warning: return QMessageBox::Warning;
    case MbIcon::Information: return QMessageBox::Information;
    case MbIcon::Question: return QMessageBox::Question;
    case MbIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

Qt::CursorShape QtCursor(CursorShape s)
{
    switch (s) {
    case CursorShape::Arrow: return Qt::ArrowCursor;
    case CursorShape::Wait: return Qt::WaitCursor;
    case CursorShape::Cross: return Qt::CrossCursor;
    case CursorShape::IBeam: return Qt::IBeamCursor;
    case CursorShape::SizeAll: return Qt::SizeAllCursor;
    case CursorShape::SizeWE: return Qt::SizeHorCursor;
    case CursorShape::SizeNS: return Qt::SizeVerCursor;
    case CursorShape::Hand: return Qt::PointingHandCursor;
    case CursorShape::UpArrow: return Qt::UpArrowCursor;
    case CursorShape::None: return Qt::BlankCursor;
    case CursorShape::Custom: return Qt::ArrowCursor;
    case CursorShape::Help: return Qt::WhatsThisCursor;
    }
    return Qt::ArrowCursor;
}

class QtPrintTarget : public PrintTarget {
public:
    explicit QtPrintTarget(QPrinter& p) : printer_(p) {}
    int DotsPerInchX() const override { return printer_.logicalDpiX(); }
    int DotsPerInchY() const override { return printer_.logicalDpiY(); }
    int PageWidthDots() const override { return printer_.pageLayout().paintRectPixels(printer_.resolution()).width(); }
    int PageHeightDots() const override
    {
        return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
    }
    bool NewPage() override { return printer_.newPage(); }
    void* NativePrinter() override { return &printer_; }

private:
    QPrinter& printer_;
};

void Configure(QPrinter& printer, const PrintSettings& s)
{
    if (!s.printerName.empty()) printer.setPrinterName(Q(s.printerName));
    if (!s.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(s.outputFile));
    }
    printer.setCopyCount(std::max(1, s.copies));
    printer.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (s.pageRange) printer.setFromTo(std::max(1, s.fromPage), std::max(s.fromPage, s.toPage));
}

QPixmap MenuPixmap(const MenuImage& image)
{
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            picture.setPixel(x, y, image.argb[size_t(y) * size_t(image.width) + size_t(x)]);
    return QPixmap::fromImage(picture);
}

} // namespace

void FillQtMenu(QMenu* target, const Menu& menu, const CommandRouter* states)
{
    for (const MenuItem& m : menu) {
        switch (m.type) {
        case MenuItem::Type::Separator: target->addSeparator(); break;
        case MenuItem::Type::Popup: FillQtMenu(target->addMenu(Q(m.text)), m.items, states); break;
        case MenuItem::Type::Command: {
            QString text = Q(m.text);
            if (!m.accelerator.empty()) text += '\t' + Q(m.accelerator);
            QAction* a = target->addAction(text);
            a->setData(m.id);
            if (!m.image.Empty() || !m.checkedImage.Empty()) {
                QIcon icon;
                if (!m.image.Empty()) icon.addPixmap(MenuPixmap(m.image), QIcon::Normal, QIcon::Off);
                if (!m.checkedImage.Empty()) icon.addPixmap(MenuPixmap(m.checkedImage), QIcon::Normal, QIcon::On);
                a->setIcon(icon);
                a->setIconVisibleInMenu(true);
            }
            if (states) {
                CmdUI ui = states->Update(m.id);
                a->setEnabled(ui.Enabled());
                if (ui.Check() || ui.Radio()) {
                    a->setCheckable(true);
                    a->setChecked(ui.Check() != 0);
                }
                if (ui.Text()) a->setText(Q(*ui.Text()));
            }
            break;
        }
        }
    }
}

std::string QtFilterString(const std::vector<FileFilter>& filters)
{
    std::string out;
    for (const std::string& name : FilterDisplayNames(filters)) {
        if (!out.empty()) out += ";;";
        out += name;
    }
    return out;
}

QtUiHost::QtUiHost() = default;

QtUiHost::~QtUiHost()
{
    // Modeless windows still shown go with the host.
    while (!modeless_.empty()) modeless_.begin()->first->DestroyWindow();
    if (GetUiHost() == this) {
        SetUiHost(nullptr);
        SetEventPump(nullptr);
    }
    if (overrideCursor_) QApplication::restoreOverrideCursor();
    window_.reset();
}

void QtUiHost::Install()
{
    SetUiHost(this);
    // Print and Print Preview draw through a device context on the host's printer. A factory
    // already installed (a test host's, which hands other printers on to the one before it)
    // stays.
    if (!CurrentPrinterDcFactory()) InstallQtPrinterDcFactory();
    SetEventPump([this] {
        RepaintModeless();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

void QtUiHost::SetChildWidgetFactory(QtUiMainWindow::ChildWidgetFactory factory) { factory_ = std::move(factory); }

QWidget* QtUiHost::DialogParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return window_.get();
}

MbResult QtUiHost::Show(const MessageBoxRequest& request)
{
    QMessageBox box(DialogParent());
    box.setWindowTitle(Q(request.caption.empty() ? ApplicationTitle() : request.caption));
    box.setIcon(IconOf(request.icon));
    SetBoxText(box, request.text);
    auto defs = ButtonsOf(request.buttons);
    std::vector<QPushButton*> buttons;
    for (const auto& d : defs) buttons.push_back(box.addButton(d.qt));
    int def = (request.defaultButton >= 0 && request.defaultButton < int(defs.size())) ? request.defaultButton : 0;
    box.setDefaultButton(buttons[def]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return defs[i].result;
    // Closed without a button (Escape where there is no Cancel): the default answer.
    for (const auto& d : defs)
        if (d.result == MbResult::Cancel) return MbResult::Cancel;
    return defs[def].result;
}

void QtUiHost::Beep() { QApplication::beep(); }

void QtUiHost::PlaceBesideModeless(QWidget& dialog) const
{
    std::vector<QWidget*> row;
    for (const auto& [d, w] : modeless_)
        if (w->isVisible()) row.push_back(w.get());
    if (row.empty()) return;
    std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    row.insert(row.begin(), &dialog);
    // The window frame of a shown window stands for the dialog's, which has none yet.
    const QSize frame = row[1]->frameGeometry().size() - row[1]->size();
    QScreen* screen = row[1]->screen() ? row[1]->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    constexpr int kGap = 8;
    int total = -kGap;
    for (QWidget* w : row) total += w->width() + frame.width() + kGap;
    int x = area.x() + std::max(0, (area.width() - total) / 2);
    const int y = area.y() + std::max(0, (area.height() - dialog.height() - frame.height()) / 2);
    for (QWidget* w : row) {
        // move() places the frame; a window that does not fit any more keeps inside the screen.
        w->move(std::max(area.x(), std::min(x, area.right() + 1 - w->width() - frame.width())), y);
        x += w->width() + frame.width() + kGap;
    }
}

int QtUiHost::RunModalDialog(Dialog& dialog)
{
    QWidget* parent = DialogParent();
    QtUiDialog w(dialog, parent);
    if (!parent) {
        // No window owns this dialog, so it blocks none: a status window shown beside it
        // (modeless, without a parent either) keeps taking clicks.
        w.setWindowModality(Qt::WindowModal);
        PlaceBesideModeless(w);
    }
    dialog.AttachSurface(&w);
    dialog.Initialize();
    int r = dialog.Result();
    if (dialog.IsOpen()) {
        int qtResult = w.exec();
        r = dialog.IsOpen() ? qtResult : dialog.Result();
        if (dialog.IsOpen()) dialog.EndDialog(r == 0 ? IDCANCEL : r);
        r = dialog.Result();
    }
    dialog.AttachSurface(nullptr);
    return r;
}

bool QtUiHost::CreateModelessDialog(Dialog& dialog)
{
    // A top-level window of its own, without a parent.
    auto w = std::make_unique<QtUiDialog>(dialog, nullptr, false);
    dialog.AttachSurface(w.get());
    dialog.Initialize();
    if (dialog.IsOpen()) { // the initialisation may have ended it already
        w->show();
        w->raise();
    }
    modeless_[&dialog] = std::move(w);
    return true;
}

void QtUiHost::DestroyModelessDialog(Dialog& dialog)
{
    auto it = modeless_.find(&dialog);
    if (it == modeless_.end()) return;
    std::unique_ptr<QtUiDialog> w = std::move(it->second);
    modeless_.erase(it);
    w->hide();
    dialog.AttachSurface(nullptr);
}

QtUiDialog* QtUiHost::ModelessWindow(const Dialog& dialog) const
{
    auto it = modeless_.find(const_cast<Dialog*>(&dialog));
    return it == modeless_.end() ? nullptr : it->second.get();
}

void QtUiHost::RepaintModeless()
{
    for (auto& [dialog, w] : modeless_)
        if (w->isVisible()) w->repaint();
}

namespace {

// Qt's own file dialog reads a '"' in the name box as the start of a list of names and greys
// its button for a name too long for the folder, without a word why. This one takes what the
// user typed as one name, as a Linux name may hold '"' (a dialog of several files still takes
// the list form its own list writes), and says why a name cannot be a file.
class TypedNameFileDialog final : public QFileDialog {
public:
    TypedNameFileDialog(QWidget* parent, bool several) : QFileDialog(parent), several_(several) {}

    // Call once the dialog is Qt's own and its name box exists.
    void FollowTypedName()
    {
        edit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!edit_ || !buttons) return;
        button_ = buttons->button(acceptMode() == AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        if (!button_) return;
        // After Qt's own handlers of the changed text, and whenever Qt sets the button again.
        connect(edit_, &QLineEdit::textChanged, this, [this] { SetButton(); });
        button_->installEventFilter(this);
    }

    void accept() override
    {
        const std::vector<std::string> paths = TypedPaths();
        if (!edit_ || paths.size() != 1 || edit_->text() == QLatin1String("..")) {
            QFileDialog::accept();
            return;
        }
        const QString path = QString::fromStdString(paths.front());
        const QFileInfo info(path);
        const std::string title = windowTitle().toStdString();
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            edit_->clear();
            return;
        }
        const std::string name = info.fileName().toStdString();
        if (!info.exists()) {
            if (fileMode() == ExistingFile || fileMode() == ExistingFiles) {
                MessageBox(name + "\nFile not found.\nPlease verify the correct file name was given.", title,
                           MbButtons::Ok, MbIcon::Warning);
                return;
            }
            if (const std::string limit = FileNameLimitText(paths.front()); !limit.empty()) {
                MessageBox(limit, title, MbButtons::Ok, MbIcon::Warning);
                return;
            }
        } else if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) &&
                   MessageBox(name + " already exists.\nDo you want to replace it?", title, MbButtons::YesNo,
                              MbIcon::Warning, 1) != MbResult::Yes) {
            return;
        }
        emit filesSelected(QStringList{path});
        QDialog::accept();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && event->type() == QEvent::EnabledChange) SetButton();
        return QFileDialog::eventFilter(watched, event);
    }

private:
    std::vector<std::string> TypedPaths() const
    {
        if (!edit_) return {};
        return TypedFilePaths(directory().absolutePath().toStdString(), edit_->text().toStdString(), several_,
                              defaultSuffix().toStdString());
    }

    // The button for a name that Qt reads otherwise than this dialog: one with a '"', or one
    // too long for its folder, which the button then explains. Every other name keeps Qt's.
    void SetButton()
    {
        if (!button_ || settingButton_) return;
        const QString text = edit_->text();
        const std::vector<std::string> paths = TypedPaths();
        if (paths.size() != 1) return;
        const QFileInfo info(QString::fromStdString(paths.front()));
        const bool mustExist = fileMode() == ExistingFile || fileMode() == ExistingFiles;
        if (!text.contains(QLatin1Char('"')) && (mustExist || FileNameLimitText(paths.front()).empty())) return;
        const bool enable = !mustExist || info.exists();
        if (button_->isEnabled() == enable) return;
        settingButton_ = true;
        button_->setEnabled(enable);
        settingButton_ = false;
    }

    bool several_;
    QLineEdit* edit_ = nullptr;
    QPushButton* button_ = nullptr;
    bool settingButton_ = false;
};

} // namespace

FileDialogResult QtUiHost::ShowFileDialog(const FileDialogRequest& request)
{
    TypedNameFileDialog dlg(DialogParent(), request.multiSelect && !request.save);
    dlg.setWindowTitle(Q(request.title.empty() ? (request.save ? "Save As" : "Open") : request.title));
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.save          ? QFileDialog::AnyFile
                    : request.multiSelect ? QFileDialog::ExistingFiles
                                          : (request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (!request.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt keeps each type's name trimmed, with its blanks simplified, and hands back the name
    // it shows: the dialog is given the names as it will show them, and the type chosen is
    // found by its place in the list, never by looking the caller's own name up.
    const std::vector<std::string> shown = FilterDisplayNames(request.filters);
    QStringList names;
    for (const std::string& name : shown) names << Q(name);
    const int first = request.filterIndex >= 0 && request.filterIndex < int(names.size()) ? request.filterIndex : 0;
    if (!names.isEmpty()) {
        dlg.setNameFilters(names);
        dlg.selectNameFilter(names[first]);
    }
    const auto chosenType = [&dlg, &shown, first]() -> int {
        if (shown.empty()) return 0;
        // Qt's own dialog: the type box lists the types in the caller's order.
        if (const auto* box = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            const int i = box->currentIndex();
            if (i >= 0 && i < int(shown.size()) && box->count() == int(shown.size())) return i;
        }
        // A dialog of the desktop: the name it hands back, compared without regard to blanks.
        const int i = MatchFilterName(shown, dlg.selectedNameFilter().toStdString());
        return i >= 0 ? i : first;
    };
    // A name typed without an extension gets the one of the type chosen at that moment; in
    // an open dialog only a name that names no file (a file without an extension is taken as
    // it is, and Qt would add the extension to it all the same).
    QLineEdit* typed = nullptr;
    const auto followType = [&dlg, &request, &chosenType, &typed] {
        QString ext = Q(DefaultExtensionFor(request, chosenType()));
        if (!request.save && typed && !ext.isEmpty()) {
            const QString name = typed->text();
            if (!name.isEmpty() && QFileInfo(dlg.directory(), name).isFile()) ext.clear();
        }
        if (dlg.defaultSuffix() != ext) dlg.setDefaultSuffix(ext);
    };
    if (!request.initialFolder.empty()) dlg.setDirectory(Q(request.initialFolder));
    if (!request.initialName.empty()) dlg.selectFile(Q(request.initialName));
    QCheckBox* box = nullptr;
    if (!request.checkBox.empty()) {
        // The check box goes below the dialog's own rows, so the dialog must be Qt's.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        box = new QCheckBox(Q(request.checkBox), &dlg);
        box->setChecked(request.checkBoxState != 0);
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
        else if (dlg.layout()) dlg.layout()->addWidget(box);
    }
    // Qt's own dialog (there is no native one, or the check box needs Qt's): the file list
    // in detail with every column whole; the name takes the room left over.
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        dlg.setViewMode(QFileDialog::Detail);
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(std::max(header->minimumSectionSize(), 60));
        for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        dlg.resize(std::max(dlg.width(), 860), std::max(dlg.height(), 520));
    }
    typed = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    dlg.FollowTypedName();
    followType();
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, followType);
    QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, followType);
    // Typing is seen before the dialog's own handlers of the changed text, which check the
    // name with the extension it will get.
    if (typed) QObject::connect(typed, &QLineEdit::textEdited, &dlg, followType);
    // The names and the type as they were when the user pressed the button: once the dialog
    // is hidden its name box may be empty again, and the dialog would then name its folder.
    QStringList accepted;
    int acceptedType = first;
    QObject::connect(&dlg, &QFileDialog::filesSelected, &dlg, [&](const QStringList& files) {
        accepted = files;
        acceptedType = chosenType();
    });
    FileDialogResult r;
    r.checkBoxState = request.checkBoxState;
    const int answer = dlg.exec();
    if (box) r.checkBoxState = box->isChecked() ? 1 : 0;
    if (answer != QDialog::Accepted) return r;
    r.ok = true;
    if (accepted.isEmpty()) {
        accepted = dlg.selectedFiles();
        acceptedType = chosenType();
    }
    for (const QString& f : accepted) r.paths.push_back(f.toStdString());
    r.filterIndex = acceptedType;
    r.ok = !r.paths.empty();
    return r;
}

void QtUiHost::SetCursorPicture(const CursorImage& image)
{
    if (image.width <= 0 || image.height <= 0 || image.argb.size() < size_t(image.width) * size_t(image.height)) {
        SetCursorShape(CursorShape::Arrow);
        return;
    }
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            picture.setPixel(x, y, image.argb[size_t(y) * size_t(image.width) + size_t(x)]);
    const QCursor cursor(QPixmap::fromImage(picture), image.hotX, image.hotY);
    if (overrideCursor_) QApplication::changeOverrideCursor(cursor);
    else QApplication::setOverrideCursor(cursor);
    overrideCursor_ = true;
}

void QtUiHost::SetCursorShape(CursorShape shape)
{
    if (shape == CursorShape::Arrow) {
        if (overrideCursor_) QApplication::restoreOverrideCursor();
        overrideCursor_ = false;
        return;
    }
    if (overrideCursor_) QApplication::changeOverrideCursor(QCursor(QtCursor(shape)));
    else QApplication::setOverrideCursor(QCursor(QtCursor(shape)));
    overrideCursor_ = true;
}

bool QtUiHost::OpenHelpPage(const std::string& path, uint32_t)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

bool QtUiHost::SetClipboardImage(const ClipboardImage& image)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    if (const auto* native = static_cast<const QImage*>(image.NativeImage())) {
        if (native->isNull()) return false;
        cb->setImage(*native);
        return true;
    }
    std::vector<uint32_t> px;
    const int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0 || !image.ReadPixels(px) || px.size() < size_t(w) * size_t(h)) return false;
    QImage img(w, h, QImage::Format_ARGB32);
    if (img.isNull()) return false;
    for (int y = 0; y < h; ++y)
        std::copy(px.begin() + size_t(y) * w, px.begin() + size_t(y + 1) * w,
                  reinterpret_cast<uint32_t*>(img.scanLine(y)));
    cb->setImage(img);
    return true;
}

bool QtUiHost::RunPrintDialog(PrintSettings& settings)
{
    QPrinter printer(QPrinter::HighResolution);
    Configure(printer, settings);
    printer.setFromTo(settings.fromPage, settings.toPage);
    QPrintDialog dlg(&printer, DialogParent());
    dlg.setMinMax(settings.minPage, std::max(settings.minPage, settings.maxPage));
    if (dlg.exec() != QDialog::Accepted) return false;
    settings.printerName = printer.printerName().toStdString();
    settings.outputFile = printer.outputFileName().toStdString();
    settings.copies = printer.copyCount();
    settings.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    settings.pageRange = printer.printRange() == QPrinter::PageRange;
    if (settings.pageRange) {
        settings.fromPage = printer.fromPage();
        settings.toPage = printer.toPage();
    }
    return true;
}

bool QtUiHost::RunPrint(const PrintSettings& settings, const PrintPagesFn& draw)
{
    QPrinter printer(QPrinter::HighResolution);
    Configure(printer, settings);
    QtPrintTarget target(printer);
    return draw(target, settings);
}

bool QtUiHost::RunPrintPreview(const PrintSettings& settings, const PrintPagesFn& draw)
{
    QPrinter printer(QPrinter::HighResolution);
    Configure(printer, settings);
    QPrintPreviewDialog dlg(&printer, DialogParent());
    // The dialog's own size hint is a strip of tool buttons: it opens large enough to
    // show a page, most of the screen it appears on.
    if (QScreen* screen = dlg.screen()) {
        const QRect avail = screen->availableGeometry();
        dlg.resize(std::max(640, avail.width() * 4 / 5), std::max(480, avail.height() * 4 / 5));
    } else {
        dlg.resize(900, 700);
    }
    bool ok = true;
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        QtPrintTarget target(*p);
        ok = draw(target, settings) && ok;
    });
    dlg.exec();
    return ok;
}

int QtUiHost::RunPopupMenu(const Menu& menu, int screenX, int screenY, const CommandRouter* states)
{
    QMenu popup(DialogParent());
    FillQtMenu(&popup, menu, states);
    QAction* chosen = popup.exec(QPoint(screenX, screenY));
    return chosen ? chosen->data().toInt() : 0;
}

namespace {
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t ToColorRef(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}
} // namespace

bool QtUiHost::RunColorDialog(uint32_t& colorref, uint32_t* customColors)
{
    // Qt's colour dialog always shows its custom colour table (it is the dialog's shared
    // table, so the caller's colours go in before and come out after).
    const int tableSize = std::min(QColorDialog::customCount(), 16);
    if (customColors)
        for (int i = 0; i < tableSize; ++i) QColorDialog::setCustomColor(i, FromColorRef(customColors[i]));
    QColor c = QColorDialog::getColor(FromColorRef(colorref), DialogParent());
    if (!c.isValid()) return false;
    colorref = ToColorRef(c);
    if (customColors)
        for (int i = 0; i < tableSize; ++i) customColors[i] = ToColorRef(QColorDialog::customColor(i));
    return true;
}

bool QtUiHost::RunFontDialog(FontChoice& font)
{
    InstallFontSubstitutes();
    // A face that is not installed is shown as the face drawn in its place; choosing that
    // face again keeps the name the settings hold.
    const QString asked = Q(font.face);
    QString shown = asked;
    const QString resolved = QFontInfo(QFont(asked)).family();
    if (!resolved.isEmpty() && resolved.compare(asked, Qt::CaseInsensitive) != 0) shown = resolved;
    QFont initial(shown, std::max(1, font.pointSize));
    initial.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight > 0 ? font.weight : 400, 100, 900)));
    initial.setItalic(font.italic);
    initial.setUnderline(font.underline);
    initial.setStrikeOut(font.strikeOut);

    QFontDialog dlg(initial, DialogParent());
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    // The text colour belongs to the font's effects: a button under the dialog's own
    // controls opens the colour dialog and shows the colour chosen.
    QColor colour = FromColorRef(font.color);
    auto* colourButton = new QPushButton(QObject::tr("&Color..."), &dlg);
    const auto showColour = [colourButton, &colour] {
        QPixmap swatch(24, 14);
        swatch.fill(colour);
        colourButton->setIcon(QIcon(swatch));
    };
    showColour();
    QObject::connect(colourButton, &QPushButton::clicked, &dlg, [&dlg, &colour, &showColour] {
        const QColor c = QColorDialog::getColor(colour, &dlg);
        if (c.isValid()) {
            colour = c;
            showColour();
        }
    });
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(colourButton, grid->rowCount(), 0);
    else if (dlg.layout()) dlg.layout()->addWidget(colourButton);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QFont f = dlg.selectedFont();
    font.color = ToColorRef(colour);
    font.face = f.family() == shown ? font.face : f.family().toStdString();
    font.pointSize = f.pointSize() > 0 ? f.pointSize() : font.pointSize;
    font.pointTenths = f.pointSizeF() > 0 ? platform::TruncHeld<int>(f.pointSizeF() * 10.0 + 0.5) : font.pointSize * 10;
    font.weight = f.weight() >= 100 && f.weight() <= 1000 ? int(f.weight()) : (f.bold() ? 700 : 400);
    font.italic = f.italic();
    font.underline = f.underline();
    font.strikeOut = f.strikeOut();
    return true;
}

bool QtUiHost::ShowMainFrame(MainFrame& frame)
{
    window_.reset();
    window_ = std::make_unique<QtUiMainWindow>(frame, factory_);
    window_->show();
    // The first size was held within the screen before the window system framed the window.
    window_->HoldOnScreen();
    return true;
}

void QtUiHost::MainFrameDestroyed(MainFrame& frame)
{
    if (window_ && &window_->Frame() == &frame) window_.reset();
}

int QtUiHost::RunEventLoop() { return QApplication::exec(); }

void QtUiHost::Quit(int exitCode) { QCoreApplication::exit(exitCode); }

} // namespace qrx::platform
