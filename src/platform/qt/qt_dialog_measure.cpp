#include "platform/qt/qt_dialog_measure.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/qt/qt_ui_dialog.h"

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

} // namespace qrx::platform
