#include "platform/qt/qt_dialog_measure.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include "platform/qt/qt_ui_dialog.h"
#include "platform/qt/qt_ui_host.h"

namespace qrx::platform {

namespace {

void EnsureApplication()
{
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "qrx";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace

std::vector<CaptionFit> MeasureDialogCaptions(Dialog& dialog)
{
    EnsureApplication();
    dialog.ResetControls();
    QtUiDialog window(dialog);
    std::vector<CaptionFit> out;
    int index = 0;
    for (const ControlState& s : dialog.Controls()) {
        const ControlTemplate& c = s.tmpl;
        const int id = c.id;
        const QString name = QString::number(id == 0 || id == -1 ? -1000 - index : id);
        ++index;
        QWidget* w = window.findChild<QWidget*>(name);
        if (!w || s.text.empty()) continue;
        const QFontMetrics fm(w->font());
        const QString text = QString::fromStdString(StripMnemonic(s.text));
        int needed = 0;
        if (qobject_cast<QLabel*>(w)) {
            needed = fm.horizontalAdvance(text);
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            // The indicator, the space after it and the text.
            QStyleOptionButton option;
            option.initFrom(w);
            const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
            const int indicator = w->style()->pixelMetric(
                check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &option, w);
            const int spacing = w->style()->pixelMetric(
                check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, &option, w);
            needed = indicator + spacing + fm.horizontalAdvance(text);
        } else if (qobject_cast<QGroupBox*>(w)) {
            needed = fm.horizontalAdvance(text) + 2 * fm.averageCharWidth();
        } else if (qobject_cast<QPushButton*>(w)) {
            needed = fm.horizontalAdvance(text) + fm.averageCharWidth();
        } else {
            continue;
        }
        out.push_back({id, s.text, needed, w->geometry().width()});
    }
    return out;
}

CaptionFit MeasureEditText(Dialog& dialog, int id, const std::string& text)
{
    EnsureApplication();
    dialog.ResetControls();
    QtUiDialog window(dialog);
    CaptionFit fit{id, text, 0, 0};
    auto* edit = qobject_cast<QLineEdit*>(window.ControlWidget(id));
    if (!edit) return fit;
    edit->setText(QString::fromStdString(text));
    fit.needed = ContentWidthNeeded(edit);
    fit.given = edit->width();
    return fit;
}

DialogPicture RenderDialog(Dialog& dialog, const std::string& pngPath)
{
    EnsureApplication();
    // The dialog runs as it does for the user (its initialisation fills lists, texts and
    // shows or hides controls); once its window is up it is pictured and cancelled.
    QtUiHost host;
    host.Install();
    DialogPicture out;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) return;
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        out.width = window->width();
        out.height = window->height();
        int index = 0;
        for (const ControlState& s : dialog.Controls()) {
            const ControlTemplate& c = s.tmpl;
            const QString name = QString::number(c.id == 0 || c.id == -1 ? -1000 - index : c.id);
            ++index;
            QWidget* w = window->findChild<QWidget*>(name);
            if (!w) continue;
            const QRect r = w->geometry();
            out.controls.push_back({c.id, c.kind, s.text, r.x(), r.y(), r.width(), r.height(), w->isVisibleTo(window),
                                    CaptionWidthNeeded(w, s.text), ContentWidthNeeded(w)});
        }
        if (!pngPath.empty()) out.saved = window->grab().save(QString::fromStdString(pngPath), "PNG");
        if (auto* d = qobject_cast<QDialog*>(window)) d->reject();
        else window->close();
    });
    dialog.DoModal();
    return out;
}

} // namespace qrx::platform
