// A dialog window built with Qt widgets from a dialog template, modal or modeless. The dialog object keeps the
// state; this window mirrors it (DialogSurface) and reports the user's actions back.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/dialog.h"

class QWidget;

namespace qrx::platform {

// The width in pixels a label, check box, radio button, group box title or push button needs
// for its whole caption in its own font and style; 0 for other widgets.
int CaptionWidthNeeded(QWidget* w, const std::string& caption);
// The width in pixels a control needs to show what it holds whole, in its own font and
// style: a drop-down list or list box its widest entry, a one-line edit its text (each with
// its frame, margins and, for a drop-down list, its arrow); 0 for other widgets.
int ContentWidthNeeded(QWidget* w);

class QtUiDialog : public QDialog, public DialogSurface {
    Q_OBJECT
public:
    QtUiDialog(Dialog& dialog, QWidget* parent = nullptr, bool modal = true);
    ~QtUiDialog() override;

    // The dialog object this window shows.
    Dialog& ShownDialog() const { return dialog_; }
    // The widget of a control id (nullptr when none).
    QWidget* ControlWidget(int id) const;

    // DialogSurface.
    void ControlChanged(int controlId, ControlChange what) override;
    void FocusChanged(int controlId) override;
    void CaptionChanged() override;
    void TimerChanged(int timerId, unsigned intervalMs) override;
    void Ended(int result) override;
    void GeometryChanged(int controlId) override;

    // Dialog units to pixels with this window's font.
    int DluX(int dlu) const;
    int DluY(int dlu) const;

protected:
    // A label's mnemonic, and letters typed in a title box of the type-ahead style.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's place goes back to the dialog object (GetWindowRect).
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void accept() override;
    void reject() override;

private:
    // Widens captioned controls whose text does not fit, into the free room to their right.
    void FitCaptions();
    // Widens a list whose widest entry does not fit, into the free room to its right and,
    // when that is not enough, to its left.
    void FitList(int controlId);
    // The right edge (pixels) a control may grow to: the next control on its line, the group
    // box around it or the dialog's edge, less a margin.
    int RightLimit(QWidget* w) const;
    // The left edge (pixels) a control may grow to: the end of the text of a left-aligned label
    // before it on its line (the end of any other control), the group box around it or the
    // dialog's edge, with a margin.
    int LeftLimit(QWidget* w) const;
    // Calls `visit` for every other control on the line of `w` (around = false) and for the
    // group boxes around it (around = true).
    void ForEachNeighbour(QWidget* w,
                          const std::function<void(const ControlState&, QWidget*, bool around)>& visit) const;
    // Sets every control's geometry from its template at the present scale.
    void PlaceControls();
    // The largest caption width needed over the width given (1 when every caption fits).
    double CaptionShortfall() const;
    void Build();
    void SyncAll();
    void SyncItems(const ControlState& s, QWidget* w);
    void SyncSelection(const ControlState& s, QWidget* w);
    void OnAppFocusChanged(QWidget* old, QWidget* now);
    // The first list view or tree of the dialog that is shown and enabled, or nullptr.
    QWidget* ShownList() const;
    // Where a label's mnemonic leads: the first control after the label (before the next label)
    // that is shown, enabled and takes the focus, or nullptr.
    QWidget* MnemonicTarget(const QWidget* label) const;
    void ReportWindowRect();

    Dialog& dialog_;
    std::map<int, QWidget*> widgets_;
    std::map<int, QTimer*> timers_;
    int avgCharWidth_ = 6;
    int charHeight_ = 13;
    // Widening of the whole dialog when captions need more room than the template gives.
    double xScale_ = 1.0;
    // Every control's widget in template order (nullptr where none was made).
    std::vector<QWidget*> ordered_;
    bool pushing_ = false;
    // Every control is placed: a list that gets new entries is fitted to them.
    bool built_ = false;
};

} // namespace qrx::platform
