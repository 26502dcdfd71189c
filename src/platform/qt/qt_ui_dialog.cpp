#include "platform/qt/qt_ui_dialog.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/text/checked_number.h"
#include "platform/ui/long_text_copy.h"
#include "platform/ui/message_box.h"

namespace qrx::platform {

namespace {

// A tree whose type-ahead reaches every item, those in collapsed branches too ("cv" finds
// CV under its closed category): the item found has its branch opened and becomes current,
// as in a list. Letters typed within the keyboard interval make one word, which is looked
// for from the current item on; a word started anew is looked for after it.
class TypeAheadTree final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    void keyboardSearch(const QString& search) override
    {
        if (search.isEmpty()) {
            typed_.clear();
            return;
        }
        const bool fresh = typed_.isEmpty() || !since_.isValid() ||
                           since_.elapsed() > QApplication::keyboardInputInterval();
        since_.start();
        typed_ = fresh ? search : typed_ + search;
        QList<QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(this); *it; ++it) items << *it;
        if (items.isEmpty()) return;
        const int at = items.indexOf(currentItem());
        const int from = at < 0 ? 0 : (fresh ? at + 1 : at);
        for (int k = 0; k < items.size(); ++k) {
            QTreeWidgetItem* item = items[(from + k) % items.size()];
            if (!item->text(0).startsWith(typed_, Qt::CaseInsensitive)) continue;
            for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
            setCurrentItem(item);
            scrollToItem(item);
            return;
        }
    }

private:
    QString typed_;
    QElapsedTimer since_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Qt shows "&" mnemonics as underlined letters; the template's captions carry them.
QString Caption(const std::string& s) { return Q(s); }

constexpr int kTreeHandleRole = Qt::UserRole + 1;

// A read-only text of this many bytes or more (a data listing of tens of thousands of lines)
// is shown a line at a time by a list view over its lines: a text document of millions of
// lines takes minutes and gigabytes to lay out.
constexpr size_t kLongTextBytes = size_t(1) << 20;

// The lines of a long read-only text (line ends LF or CR LF), handed to a view a screenful at
// a time. The text stays where its owner keeps it (the dialog's control state): the model
// holds only where each line starts, and is given the text again after every change.
class TextLinesModel : public QAbstractListModel {
public:
    // Shows `text` (nullptr: nothing); it must stay unchanged until the next SetText.
    void SetText(const std::string* text)
    {
        beginResetModel();
        text_ = text && !text->empty() ? text : nullptr;
        std::vector<size_t>().swap(starts_);
        if (text_) {
            // Counted first, so the index is made once at its size.
            const char* const begin = text_->data();
            const char* const end = begin + text_->size();
            starts_.reserve(size_t(std::count(begin, end, '\n')) + 1);
            for (const char* at = begin; at < end;) {
                starts_.push_back(size_t(at - begin));
                const void* lf = std::memchr(at, '\n', size_t(end - at));
                if (!lf) break;
                at = static_cast<const char*>(lf) + 1;
            }
        }
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(std::min<size_t>(starts_.size(), size_t(INT32_MAX)));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const std::string_view line = Line(size_t(index.row()));
        return QString::fromUtf8(line.data(), qsizetype(line.size()));
    }
    size_t LineCount() const { return starts_.size(); }
    // Line `row` without its line end.
    std::string_view Line(size_t row) const
    {
        const std::string_view lines = Lines(row, row);
        size_t n = lines.size();
        while (n > 0 && (lines[n - 1] == '\n' || lines[n - 1] == '\r')) --n;
        return lines.substr(0, n);
    }
    // Lines `first` to `last` as the text holds them, with the line end of the last one
    // when it has one.
    std::string_view Lines(size_t first, size_t last) const
    {
        // A text changed behind the index (its owner announces every change, so only until
        // then) reads as what it still holds, never past its end.
        const size_t size = text_->size();
        const size_t begin = std::min(starts_[first], size);
        const size_t end = std::clamp(last + 1 < starts_.size() ? starts_[last + 1] : size, begin, size);
        return std::string_view(*text_).substr(begin, end - begin);
    }

private:
    const std::string* text_ = nullptr;
    std::vector<size_t> starts_;
};

// Appends `lines` to `out` with LF line ends (a CR LF becomes LF), ending in one.
void AppendWithLineFeeds(QByteArray& out, std::string_view lines)
{
    while (!lines.empty()) {
        const size_t cr = lines.find("\r\n");
        const size_t take = cr == std::string_view::npos ? lines.size() : cr;
        out.append(lines.data(), qsizetype(take));
        lines.remove_prefix(take == lines.size() ? take : take + 1);
    }
    if (out.isEmpty() || out.back() != '\n') out.append('\n');
}

// Shows a long text over the read-only edit that holds it, filling the edit. Rows are
// selected as lines; Copy puts the selected lines on the clipboard.
class TextLinesView : public QListView {
public:
    static constexpr const char* kName = "text-lines";
    explicit TextLinesView(QPlainTextEdit* edit) : QListView(edit)
    {
        setObjectName(kName);
        setModel(&model_);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setFont(edit->font());
        setGeometry(edit->rect());
        edit->installEventFilter(this);
    }
    void SetText(const std::string* text) { model_.SetText(text); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QListView::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) CopySelection();
        else QListView::keyPressEvent(event);
    }

private:
    // The selected lines, read as ranges of the text (Select All is one range), go to the
    // clipboard once converted, as UTF-8 bytes that it hands to every program that asks; a
    // selection beyond what the clipboard takes is refused with a box.
    void CopySelection()
    {
        std::vector<std::pair<size_t, size_t>> ranges;
        for (const QItemSelectionRange& r : selectionModel()->selection())
            if (r.isValid() && r.top() >= 0 && size_t(r.bottom()) < model_.LineCount())
                ranges.emplace_back(size_t(r.top()), size_t(r.bottom()));
        std::sort(ranges.begin(), ranges.end());
        size_t lines = 0, bytes = 0, merged = 0;
        for (const auto& [first, last] : ranges) {
            if (merged > 0 && first <= ranges[merged - 1].second + 1) {
                ranges[merged - 1].second = std::max(ranges[merged - 1].second, last);
                continue;
            }
            ranges[merged++] = {first, last};
        }
        ranges.resize(merged);
        for (const auto& [first, last] : ranges) {
            lines += last - first + 1;
            bytes += model_.Lines(first, last).size();
        }
        if (lines == 0) return;
        if (!CopyFitsClipboard(lines, bytes)) {
            MessageBox(LongCopyRefusal(lines, bytes), "", MbButtons::Ok, MbIcon::Warning);
            return;
        }
        QByteArray text;
        text.reserve(qsizetype(bytes + 1));
        for (const auto& [first, last] : ranges) AppendWithLineFeeds(text, model_.Lines(first, last));
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("text/plain"), text);
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), text);
        QGuiApplication::clipboard()->setMimeData(mime);
    }

    TextLinesModel model_;
};

// Puts `text` into a multi-line edit; a long one into a read-only edit goes to the line view
// over it, which reads it where it lies.
void SetMultilineText(QPlainTextEdit* edit, const std::string& text)
{
    auto* lines =
        static_cast<TextLinesView*>(edit->findChild<QListView*>(TextLinesView::kName, Qt::FindDirectChildrenOnly));
    if (edit->isReadOnly() && text.size() >= kLongTextBytes) {
        if (!lines) lines = new TextLinesView(edit);
        if (!edit->document()->isEmpty()) edit->clear();
        lines->SetText(&text);
        lines->show();
        return;
    }
    if (lines) {
        lines->hide();
        lines->SetText(nullptr);
    }
    if (edit->toPlainText() != Q(text)) edit->setPlainText(Q(text));
}

// The template's font: its face as the font configuration matches it to an installed family
// (a face made for another system becomes the nearest sans-serif one), at its point size.
QFont TemplateFont(const DialogTemplate& t, const QFont& fallback)
{
    QFont f = fallback;
    if (!t.fontName.empty()) {
        f.setFamily(Q(t.fontName));
        f.setStyleHint(QFont::SansSerif);
    }
    if (t.fontPointSize > 0) f.setPointSize(t.fontPointSize);
    return f;
}

} // namespace

QtUiDialog::QtUiDialog(Dialog& dialog, QWidget* parent, bool modal) : QDialog(parent), dialog_(dialog)
{
    setModal(modal);
    setObjectName(QStringLiteral("dialog-%1").arg(dialog.TemplateId()));
    setFont(TemplateFont(dialog.Template(), font()));
    // The dialog unit base: average width of the alphabet and the height of the font.
    QFontMetrics fm(font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    avgCharWidth_ = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    charHeight_ = fm.height();
    dialog.SetDialogUnitBase(avgCharWidth_, charHeight_);
    Build();
    // The dialog object reads the places as shown.
    for (const auto& [id, w] : widgets_) dialog.HostControlRect(id, {w->x(), w->y(), w->width(), w->height()});
    ReportWindowRect();
    connect(qApp, &QApplication::focusChanged, this, &QtUiDialog::OnAppFocusChanged);
}

QtUiDialog::~QtUiDialog()
{
    // Focus moves while the widgets are torn down; this window must not hear of it.
    disconnect(qApp, nullptr, this, nullptr);
    for (auto& [id, t] : timers_) t->stop();
    if (dialog_.Surface() == this) dialog_.AttachSurface(nullptr);
}

int QtUiDialog::DluX(int dlu) const
{
    return platform::TruncHeld<int>(DluToPixelsX(dlu, avgCharWidth_) * xScale_ + 0.5);
}
int QtUiDialog::DluY(int dlu) const { return DluToPixelsY(dlu, charHeight_); }

QWidget* QtUiDialog::ControlWidget(int id) const
{
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

void QtUiDialog::Build()
{
    const DialogTemplate& t = dialog_.Template();
    setWindowTitle(Q(dialog_.Caption()));
    setFixedSize(std::max(1, DluX(t.width)), std::max(1, DluY(t.height)));

    QLabel* pendingBuddy = nullptr;
    int index = 0;
    for (ControlState& s : dialog_.Controls()) {
        const ControlTemplate& c = s.tmpl;
        const int id = c.id;
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Static: {
            auto* l = new QLabel(Caption(s.text), this);
            if (c.style & kStyleRight) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c.style & kStyleCenter) l->setAlignment(Qt::AlignCenter);
            if (s.text.find('&') != std::string::npos) {
                pendingBuddy = l;
                l->installEventFilter(this);
            } else {
                l->setTextFormat(Qt::PlainText);
            }
            w = l;
            break;
        }
        case ControlKind::Edit:
            if (c.style & kStyleMultiline) {
                auto* e = new QPlainTextEdit(this);
                e->setReadOnly(c.style & kStyleReadOnly);
                // A read-only field is passed over by Tab; a click still selects its text.
                if (c.style & kStyleReadOnly) e->setFocusPolicy(Qt::ClickFocus);
                if (c.style & kStyleHScroll) e->setLineWrapMode(QPlainTextEdit::NoWrap);
                if (c.style & kStyleFixedFont) e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                connect(e, &QPlainTextEdit::textChanged, this, [this, id, e] {
                    if (!pushing_) dialog_.UserSetText(id, S(e->toPlainText()));
                });
                w = e;
            } else {
                auto* e = new QLineEdit(this);
                e->setReadOnly(c.style & kStyleReadOnly);
                if (c.style & kStyleReadOnly) e->setFocusPolicy(Qt::ClickFocus);
                if (c.style & kStyleTypeAhead) e->installEventFilter(this);
                if (c.style & kStylePassword) e->setEchoMode(QLineEdit::Password);
                if (c.style & kStyleRight) e->setAlignment(Qt::AlignRight);
                connect(e, &QLineEdit::textChanged, this, [this, id](const QString& text) {
                    if (!pushing_) dialog_.UserSetText(id, S(text));
                });
                w = e;
            }
            break;
        case ControlKind::DropList:
        case ControlKind::Combo: {
            auto* cb = new QComboBox(this);
            cb->setEditable(c.kind == ControlKind::Combo);
            cb->setInsertPolicy(QComboBox::NoInsert);
            connect(cb, &QComboBox::activated, this, [this, id](int i) {
                if (!pushing_) dialog_.UserSelect(id, i);
            });
            if (cb->lineEdit()) {
                connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, id](const QString& text) {
                    if (!pushing_) dialog_.UserSetText(id, S(text));
                });
            }
            w = cb;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(Caption(s.text), this);
            b->setTristate(c.style & kStyleTriState);
            connect(b, &QCheckBox::clicked, this, [this, id] {
                if (!pushing_) dialog_.UserClick(id);
            });
            w = b;
            break;
        }
        case ControlKind::RadioButton: {
            auto* b = new QRadioButton(Caption(s.text), this);
            b->setAutoExclusive(false); // the dialog object checks and clears the group
            connect(b, &QRadioButton::clicked, this, [this, id] {
                if (!pushing_) dialog_.UserClick(id);
            });
            w = b;
            break;
        }
        case ControlKind::PushButton: {
            auto* b = new QPushButton(Caption(s.text), this);
            b->setAutoDefault(false);
            b->setDefault(c.style & kStyleDefault);
            connect(b, &QPushButton::clicked, this, [this, id] {
                if (!pushing_) dialog_.UserClick(id);
            });
            w = b;
            break;
        }
        case ControlKind::ListBox: {
            auto* l = new QListWidget(this);
            if (s.IsExtendedList()) {
                // Shift and Ctrl clicks: the whole selection goes back at every change.
                l->setSelectionMode(QAbstractItemView::ExtendedSelection);
                connect(l, &QListWidget::itemSelectionChanged, this, [this, id, l] {
                    if (pushing_) return;
                    std::vector<int> rows;
                    for (const QModelIndex& index : l->selectionModel()->selectedRows()) rows.push_back(index.row());
                    dialog_.UserSelectItems(id, rows);
                });
            } else {
                connect(l, &QListWidget::currentRowChanged, this, [this, id](int row) {
                    if (!pushing_ && row >= 0) dialog_.UserSelect(id, row);
                });
            }
            connect(l, &QListWidget::itemDoubleClicked, this, [this, id] { dialog_.UserDoubleClick(id); });
            w = l;
            break;
        }
        case ControlKind::ListView:
        case ControlKind::Tree: {
            const bool isList = c.kind == ControlKind::ListView;
            QTreeWidget* tw = isList ? new QTreeWidget(this) : new TypeAheadTree(this);
            if (isList) {
                QStringList headers;
                for (const auto& h : c.items) headers << Q(h);
                tw->setColumnCount(std::max<int>(1, int(headers.size())));
                tw->setHeaderLabels(headers);
                tw->setRootIsDecorated(false);
                tw->setSelectionBehavior(QAbstractItemView::SelectRows);
                tw->setHeaderHidden(c.style & kStyleNoHeader);
            } else {
                tw->setHeaderHidden(true);
            }
            connect(tw, &QTreeWidget::currentItemChanged, this, [this, id, tw, isList](QTreeWidgetItem* item) {
                if (pushing_ || !item) return;
                int v = isList ? tw->indexOfTopLevelItem(item) : item->data(0, kTreeHandleRole).toInt();
                dialog_.UserSelect(id, v);
            });
            connect(tw, &QTreeWidget::itemDoubleClicked, this, [this, id] { dialog_.UserDoubleClick(id); });
            if (!isList) {
                auto expand = [this, id](QTreeWidgetItem* item, bool on) {
                    if (pushing_) return;
                    int h = item->data(0, kTreeHandleRole).toInt();
                    ControlState* st = dialog_.FindState(id);
                    if (st && h > 0 && h <= int(st->tree.size())) st->tree[h - 1].expanded = on;
                };
                connect(tw, &QTreeWidget::itemExpanded, this, [expand](QTreeWidgetItem* i) { expand(i, true); });
                connect(tw, &QTreeWidget::itemCollapsed, this, [expand](QTreeWidgetItem* i) { expand(i, false); });
            }
            w = tw;
            break;
        }
        case ControlKind::GroupBox: w = new QGroupBox(Caption(s.text), this); break;
        case ControlKind::Progress: {
            auto* p = new QProgressBar(this);
            p->setTextVisible(false);
            w = p;
            break;
        }
        case ControlKind::HScrollBar: {
            // The dialog moves the bar itself: every action goes to its handler as a code,
            // followed by EndScroll, and the bar shows what the dialog then sets.
            auto* sb = new QScrollBar(Qt::Horizontal, this);
            connect(sb, &QAbstractSlider::actionTriggered, this, [this, id, sb](int action) {
                ScrollCode code = ScrollCode::EndScroll;
                switch (action) {
                case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineLeft; break;
                case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineRight; break;
                case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageLeft; break;
                case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageRight; break;
                case QAbstractSlider::SliderToMinimum: code = ScrollCode::Left; break;
                case QAbstractSlider::SliderToMaximum: code = ScrollCode::Right; break;
                case QAbstractSlider::SliderMove: code = ScrollCode::ThumbTrack; break;
                default: return;
                }
                const int pos = sb->sliderPosition();
                QTimer::singleShot(0, this, [this, id, code, pos] {
                    dialog_.UserScroll(id, code, pos);
                    if (code != ScrollCode::ThumbTrack) dialog_.UserScroll(id, ScrollCode::EndScroll, pos);
                    ControlChanged(id, ControlChange::Progress);
                });
            });
            connect(sb, &QAbstractSlider::sliderReleased, this, [this, id, sb] {
                const int pos = sb->sliderPosition();
                QTimer::singleShot(0, this, [this, id, pos] {
                    dialog_.UserScroll(id, ScrollCode::ThumbPosition, pos);
                    dialog_.UserScroll(id, ScrollCode::EndScroll, pos);
                    ControlChanged(id, ControlChange::Progress);
                });
            });
            w = sb;
            break;
        }
        }
        ordered_.push_back(w);
        if (!w) continue;
        if (c.kind == ControlKind::GroupBox) w->lower();
        if (pendingBuddy && c.kind != ControlKind::Static && c.kind != ControlKind::GroupBox) {
            pendingBuddy->setBuddy(w);
            pendingBuddy = nullptr;
        }
        w->setObjectName(QString::number(id == -1 ? -1000 - index : id));
        if (id != 0 && id != -1) widgets_[id] = w;
        ++index;
    }
    SyncAll();
    PlaceControls();
    FitCaptions();
    // Captions that found no room: the dialog grows sideways as a whole (by at most a
    // third), which keeps every control's place relative to the others.
    const double shortfall = CaptionShortfall();
    if (shortfall > 1.0) {
        xScale_ = std::min(shortfall * 1.02, 4.0 / 3.0);
        PlaceControls();
        FitCaptions();
    }
    built_ = true;
    for (const auto& [id, w] : widgets_) FitList(id);
}

void QtUiDialog::PlaceControls()
{
    const DialogTemplate& t = dialog_.Template();
    setFixedSize(std::max(1, DluX(t.width)), std::max(1, DluY(t.height)));
    size_t index = 0;
    for (const ControlState& s : dialog_.Controls()) {
        const ControlTemplate& c = s.tmpl;
        QWidget* w = index < ordered_.size() ? ordered_[index] : nullptr;
        ++index;
        if (!w) continue;
        int height = std::max(0, DluY(c.rect.height));
        // A drop-down list's template height includes its dropped-down list; the closed
        // box is one line high.
        if (c.kind == ControlKind::DropList || c.kind == ControlKind::Combo)
            height = std::min(height, w->sizeHint().height());
        w->setGeometry(DluX(c.rect.x), DluY(c.rect.y), std::max(0, DluX(c.rect.width)), height);
    }
}

double QtUiDialog::CaptionShortfall() const
{
    double worst = 1.0;
    size_t index = 0;
    for (const ControlState& s : dialog_.Controls()) {
        const ControlTemplate& c = s.tmpl;
        QWidget* w = index < ordered_.size() ? ordered_[index] : nullptr;
        ++index;
        if (!w || w->width() <= 0) continue;
        if (c.kind != ControlKind::Static && c.kind != ControlKind::CheckBox && c.kind != ControlKind::RadioButton)
            continue;
        worst = std::max(worst, double(CaptionWidthNeeded(w, s.text)) / double(w->width()));
    }
    return worst;
}

int CaptionWidthNeeded(QWidget* w, const std::string& caption)
{
    if (!w || caption.empty()) return 0;
    const QFontMetrics fm(w->font());
    const QString text = QString::fromStdString(StripMnemonic(caption));
    if (qobject_cast<QLabel*>(w)) return fm.horizontalAdvance(text);
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    if (check || qobject_cast<QRadioButton*>(w)) {
        // The indicator, the space after it and the text.
        QStyleOptionButton option;
        option.initFrom(w);
        const int indicator =
            w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &option, w);
        const int spacing = w->style()->pixelMetric(
            check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, &option, w);
        return indicator + spacing + fm.horizontalAdvance(text) + 2;
    }
    if (qobject_cast<QGroupBox*>(w)) return fm.horizontalAdvance(text) + 2 * fm.averageCharWidth();
    if (qobject_cast<QPushButton*>(w)) return fm.horizontalAdvance(text) + fm.averageCharWidth();
    return 0;
}

int ContentWidthNeeded(QWidget* w)
{
    if (!w) return 0;
    const QFontMetrics fm(w->font());
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // The widest entry (or the edited text) in the box's field, with the frame and arrow
        // the style draws around it.
        int widest = cb->isEditable() ? fm.horizontalAdvance(cb->currentText()) : 0;
        for (int i = 0; i < cb->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(cb->itemText(i)));
        if (widest == 0) return 0;
        QStyleOptionComboBox option;
        option.initFrom(cb);
        option.editable = cb->isEditable();
        option.frame = cb->hasFrame();
        return cb->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, fm.height()), cb).width();
    }
    if (auto* lw = qobject_cast<QListWidget*>(w)) {
        // The widest entry beside the list's frame and its vertical scroll bar, when it has one.
        int widest = 0;
        for (int i = 0; i < lw->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(lw->item(i)->text()));
        if (widest == 0) return 0;
        const int frame = 2 * lw->frameWidth();
        const int bar = lw->verticalScrollBar()->isVisibleTo(lw) ? lw->verticalScrollBar()->sizeHint().width() : 0;
        // The item's own margins on either side of its text.
        const int margins = 2 * (lw->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lw) + 1);
        return widest + frame + bar + margins;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text().isEmpty()) return 0;
        // QLineEdit keeps 2 pixels of margin on either side of its text, inside its frame.
        const QMargins margins = e->textMargins();
        const int text = fm.horizontalAdvance(e->displayText()) + 2 * 2 + margins.left() + margins.right();
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (e->isReadOnly()) option.state |= QStyle::State_ReadOnly;
        option.features = QStyleOptionFrame::None;
        return e->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, fm.height()), e).width();
    }
    return 0;
}

void QtUiDialog::ForEachNeighbour(QWidget* w,
                                  const std::function<void(const ControlState&, QWidget*, bool)>& visit) const
{
    const QRect r = w->geometry();
    size_t index = 0;
    for (const ControlState& s : dialog_.Controls()) {
        QWidget* other = index < ordered_.size() ? ordered_[index] : nullptr;
        ++index;
        if (!other || other == w) continue;
        const QRect o = other->geometry();
        if (s.tmpl.kind == ControlKind::GroupBox && o.contains(r)) visit(s, other, true);
        else if (o.top() < r.bottom() && r.top() < o.bottom()) visit(s, other, false);
    }
}

int QtUiDialog::RightLimit(QWidget* w) const
{
    const QRect r = w->geometry();
    const int margin = DluX(4);
    int limit = width() - margin;
    ForEachNeighbour(w, [&](const ControlState&, QWidget* other, bool around) {
        const QRect o = other->geometry();
        if (around) limit = std::min(limit, o.right() - margin / 2);
        else if (o.left() >= r.right()) limit = std::min(limit, o.left() - 2);
    });
    return limit;
}

int QtUiDialog::LeftLimit(QWidget* w) const
{
    const QRect r = w->geometry();
    const int margin = DluX(4);
    int limit = margin;
    ForEachNeighbour(w, [&](const ControlState& s, QWidget* other, bool around) {
        const QRect o = other->geometry();
        if (around) {
            limit = std::max(limit, o.left() + margin / 2);
            return;
        }
        if (o.right() >= r.left()) return;
        int end = o.right() + 2;
        // A left-aligned label's rectangle often runs on past its text, up to the control.
        if (s.tmpl.kind == ControlKind::Static && !(s.tmpl.style & (kStyleRight | kStyleCenter))) {
            const int text = CaptionWidthNeeded(other, s.text);
            if (text > 0) end = std::min(end, o.left() + text + margin / 2);
        }
        limit = std::max(limit, end);
    });
    return limit;
}

void QtUiDialog::FitCaptions()
{
    // Template widths are measured for the font the layouts were made with; this font and
    // style may need more. A caption that does not fit takes room to its right up to the
    // next control on its line, the group box around it or the dialog's edge.
    size_t index = 0;
    for (const ControlState& s : dialog_.Controls()) {
        const ControlKind kind = s.tmpl.kind;
        QWidget* w = index < ordered_.size() ? ordered_[index] : nullptr;
        ++index;
        if (!w || (kind != ControlKind::Static && kind != ControlKind::CheckBox && kind != ControlKind::RadioButton))
            continue;
        const QRect r = w->geometry();
        const int needed = CaptionWidthNeeded(w, s.text);
        if (needed <= r.width()) continue;
        const int widened = std::min(needed, RightLimit(w) - r.left());
        if (widened > r.width()) w->resize(widened, r.height());
    }
}

void QtUiDialog::FitList(int controlId)
{
    // A drop-down list or list box whose widest entry is cut (the style's frame and arrow
    // take more room than the template's font and style did) takes room to its right as a
    // caption does, and what it still lacks from the free room to its left.
    QWidget* w = ControlWidget(controlId);
    if (!w || (!qobject_cast<QComboBox*>(w) && !qobject_cast<QListWidget*>(w))) return;
    const QRect r = w->geometry();
    const int needed = ContentWidthNeeded(w);
    if (needed <= r.width()) return;
    const int left = r.x(), right = r.x() + r.width();
    const int newRight = std::max(right, std::min(RightLimit(w), left + needed));
    const int newLeft = std::min(left, std::max(LeftLimit(w), newRight - needed));
    if (newRight - newLeft <= r.width()) return;
    w->setGeometry(newLeft, r.y(), newRight - newLeft, r.height());
    dialog_.HostControlRect(controlId, {w->x(), w->y(), w->width(), w->height()});
}

void QtUiDialog::SyncAll()
{
    for (const ControlState& s : dialog_.Controls()) {
        for (ControlChange what :
             {ControlChange::Items, ControlChange::Text, ControlChange::Check, ControlChange::Selection,
              ControlChange::Enabled, ControlChange::Visible, ControlChange::Progress})
            ControlChanged(s.Id(), what);
    }
}

void QtUiDialog::SyncItems(const ControlState& s, QWidget* w)
{
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        cb->clear();
        for (const auto& item : s.items) cb->addItem(Q(item));
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        lw->clear();
        for (const auto& item : s.items) lw->addItem(Q(item));
    } else if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
        tw->clear();
        if (s.Kind() == ControlKind::ListView) {
            for (size_t i = 0; i < s.items.size(); ++i) {
                auto* item = new QTreeWidgetItem(tw);
                item->setText(0, Q(s.items[i]));
                const auto& sub = s.subItems[i];
                for (size_t c = 0; c < sub.size(); ++c) item->setText(int(c) + 1, Q(sub[c]));
            }
        } else {
            std::vector<QTreeWidgetItem*> made(s.tree.size(), nullptr);
            for (size_t i = 0; i < s.tree.size(); ++i) {
                const TreeNode& n = s.tree[i];
                QTreeWidgetItem* parent = (n.parent > 0 && size_t(n.parent) <= i) ? made[n.parent - 1] : nullptr;
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tw);
                item->setText(0, Q(n.text));
                item->setData(0, kTreeHandleRole, int(i) + 1);
                made[i] = item;
            }
            for (size_t i = 0; i < s.tree.size(); ++i) made[i]->setExpanded(s.tree[i].expanded);
        }
    }
}

void QtUiDialog::SyncSelection(const ControlState& s, QWidget* w)
{
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        cb->setCurrentIndex(s.selection);
        if (cb->isEditable() && cb->currentText() != Q(s.text)) cb->setEditText(Q(s.text));
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        if (s.IsExtendedList()) {
            lw->clearSelection();
            lw->setCurrentRow(s.selection, QItemSelectionModel::NoUpdate);
            for (int row : s.selected)
                if (QListWidgetItem* item = lw->item(row)) item->setSelected(true);
        } else {
            lw->setCurrentRow(s.selection);
        }
    } else if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
        QTreeWidgetItem* target = nullptr;
        if (s.Kind() == ControlKind::ListView) {
            target = tw->topLevelItem(s.selection);
        } else {
            for (QTreeWidgetItemIterator it(tw); *it; ++it)
                if ((*it)->data(0, kTreeHandleRole).toInt() == s.selection) target = *it;
        }
        tw->setCurrentItem(target);
        if (!target) tw->clearSelection();
    }
}

void QtUiDialog::ControlChanged(int controlId, ControlChange what)
{
    const ControlState* s = dialog_.FindState(controlId);
    QWidget* w = ControlWidget(controlId);
    if (!s || !w) return;
    pushing_ = true;
    QSignalBlocker block(w);
    switch (what) {
    case ControlChange::Text:
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The text limit of the edit: what the user types stops there.
            const int limit = s->maxChars ? int(std::min<size_t>(s->maxChars, 32767)) : 32767;
            if (e->maxLength() != limit) e->setMaxLength(limit);
            if (e->text() != Q(s->text)) e->setText(Q(s->text));
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            SetMultilineText(p, s->text);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            if (cb->isEditable() && cb->currentText() != Q(s->text)) cb->setEditText(Q(s->text));
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(Q(s->text));
            if (s->fillColor >= 0) {
                const uint32_t c = uint32_t(s->fillColor);
                l->setStyleSheet(QString("background-color: rgb(%1,%2,%3); border: 1px solid black;")
                                     .arg(c & 0xFF)
                                     .arg((c >> 8) & 0xFF)
                                     .arg((c >> 16) & 0xFF));
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(Q(s->text));
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(Q(s->text));
        }
        break;
    case ControlChange::Check:
        if (auto* cbx = qobject_cast<QCheckBox*>(w))
            cbx->setCheckState(s->check == 2 ? Qt::PartiallyChecked : s->check ? Qt::Checked : Qt::Unchecked);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(s->check != 0);
        break;
    case ControlChange::Items:
        SyncItems(*s, w);
        SyncSelection(*s, w);
        if (built_) FitList(controlId);
        break;
    case ControlChange::Selection: SyncSelection(*s, w); break;
    case ControlChange::Progress:
        if (auto* p = qobject_cast<QProgressBar*>(w)) {
            p->setRange(std::min(s->rangeLow, s->rangeHigh), std::max(s->rangeLow, s->rangeHigh));
            p->setValue(s->pos);
        } else if (auto* sb = qobject_cast<QScrollBar*>(w)) {
            const QSignalBlocker quiet(sb);
            sb->setRange(std::min(s->rangeLow, s->rangeHigh), std::max(s->rangeLow, s->rangeHigh));
            sb->setSingleStep(std::max(1, std::abs(s->rangeHigh - s->rangeLow) / 100));
            sb->setPageStep(std::max(1, std::abs(s->rangeHigh - s->rangeLow) / 10));
            sb->setValue(s->pos);
        }
        break;
    case ControlChange::Enabled: w->setEnabled(s->enabled); break;
    case ControlChange::Visible: w->setVisible(s->visible); break;
    case ControlChange::TextSelection:
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (s->textSelected) e->selectAll();
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            if (s->textSelected && cb->lineEdit()) cb->lineEdit()->selectAll();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            auto* lines = p->findChild<QListView*>(TextLinesView::kName, Qt::FindDirectChildrenOnly);
            if (s->textSelected) {
                if (lines && lines->isVisible()) lines->selectAll();
                else p->selectAll();
            }
        }
        break;
    }
    pushing_ = false;
}

QWidget* QtUiDialog::ShownList() const
{
    size_t index = 0;
    for (const ControlState& s : dialog_.Controls()) {
        QWidget* w = index < ordered_.size() ? ordered_[index] : nullptr;
        ++index;
        if (w && (s.Kind() == ControlKind::ListView || s.Kind() == ControlKind::Tree) && w->isVisible() &&
            w->isEnabled())
            return w;
    }
    return nullptr;
}

QWidget* QtUiDialog::MnemonicTarget(const QWidget* label) const
{
    const auto at = std::find(ordered_.begin(), ordered_.end(), label);
    if (at == ordered_.end()) return nullptr;
    size_t index = size_t(at - ordered_.begin()) + 1;
    for (; index < ordered_.size() && index < dialog_.Controls().size(); ++index) {
        const ControlKind kind = dialog_.Controls()[index].Kind();
        QWidget* w = ordered_[index];
        if (kind == ControlKind::Static) return nullptr; // the next label's controls are its own
        if (!w || kind == ControlKind::GroupBox) continue;
        if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) return w;
    }
    return nullptr;
}

bool QtUiDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (event->type() == QEvent::Shortcut && label && label->buddy() &&
        !(label->buddy()->isVisible() && label->buddy()->isEnabled())) {
        // A label's mnemonic whose control is hidden or greyed (a list shown as a tree instead)
        // leads to the first control after it that can take the focus now.
        if (QWidget* target = MnemonicTarget(label)) {
            target->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        // Letters typed in a title box go to the list's type-ahead, which it names.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (!key->text().isEmpty() && key->text().front().isPrint() && !(key->modifiers() & chord)) {
            if (QWidget* list = ShownList()) {
                list->setFocus(Qt::OtherFocusReason);
                QApplication::sendEvent(list, key);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QtUiDialog::FocusChanged(int controlId)
{
    if (QWidget* w = ControlWidget(controlId)) w->setFocus(Qt::OtherFocusReason);
}

void QtUiDialog::OnAppFocusChanged(QWidget*, QWidget* now)
{
    for (const auto& [id, w] : widgets_) {
        if (now && (w == now || w->isAncestorOf(now))) {
            dialog_.HostFocus(id);
            return;
        }
    }
}

void QtUiDialog::CaptionChanged() { setWindowTitle(Q(dialog_.Caption())); }

void QtUiDialog::TimerChanged(int timerId, unsigned intervalMs)
{
    auto it = timers_.find(timerId);
    if (intervalMs == 0) {
        if (it != timers_.end()) {
            it->second->stop();
            it->second->deleteLater();
            timers_.erase(it);
        }
        return;
    }
    QTimer* t = it != timers_.end() ? it->second : nullptr;
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, timerId] { dialog_.TimerFired(timerId); });
        timers_[timerId] = t;
    }
    t->start(int(std::min<unsigned>(intervalMs, 0x7fffffffu)));
}

void QtUiDialog::Ended(int result)
{
    for (auto& [id, t] : timers_) t->stop();
    QDialog::done(result);
}

void QtUiDialog::GeometryChanged(int controlId)
{
    if (controlId == 0) {
        const PixelRect r = dialog_.GetWindowRect();
        const QRect now = geometry();
        // The position moves only when the program changed it; the size always follows.
        if (isVisible() && (r.x != now.x() || r.y != now.y())) move(r.x + (x() - now.x()), r.y + (y() - now.y()));
        setFixedSize(r.width, r.height);
        return;
    }
    const ControlState* s = dialog_.FindState(controlId);
    QWidget* w = ControlWidget(controlId);
    if (!s || !w) return;
    w->setGeometry(s->pixels.x, s->pixels.y, s->pixels.width, s->pixels.height);
    if (auto* tw = qobject_cast<QTreeWidget*>(w))
        for (size_t c = 0; c < s->columnWidths.size(); ++c)
            if (s->columnWidths[c] >= 0) {
                // A width the program sets is kept: the last column no longer stretches.
                tw->header()->setStretchLastSection(false);
                tw->setColumnWidth(int(c), s->columnWidths[c]);
            }
}

void QtUiDialog::ReportWindowRect()
{
    const QRect g = geometry();
    dialog_.HostWindowRect({g.x(), g.y(), g.width(), g.height()});
}

void QtUiDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    ReportWindowRect();
}

void QtUiDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ReportWindowRect();
}

// Enter without a default button and the window's own accept path: OK as the user's click.
void QtUiDialog::accept() { dialog_.UserClick(IDOK); }

// Escape and the close box.
void QtUiDialog::reject() { dialog_.UserClose(); }

} // namespace qrx::platform
