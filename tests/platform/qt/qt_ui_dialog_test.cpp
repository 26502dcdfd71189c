// The Qt host shows dialogs built from templates; the engine's exchange runs on its widgets.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <utility>
#include <filesystem>
#include <fstream>

#include "platform/clock/clock.h"
#include "platform/gfx/view_surface.h"
#include "platform/qt/qt_dialog_measure.h"
#include "platform/qt/qt_ui_dialog.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_keys.h"
#include "platform/qt/qt_ui_test_support.h"
#include "platform/ui/long_text_copy.h"
#include "platform/ui/sample_dialog.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

class QtDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApp();
        host.Install();
        SetApplicationTitle("QRX");
        dlg.m_fInitE = 0.5f;
        dlg.m_nSegments = 2;
        dlg.m_nSens = 3;
        dlg.m_nMode = 0;
    }
    void TearDown() override { SetMessageBoxHost(GetUiHost()); }

    QtUiHost host;
    SampleDialog dlg;
};

template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog ? dialog->findChild<W*>(QString::number(id)) : nullptr;
}

TEST_F(QtDialogTest, WidgetsMirrorTheDialogAndOkRunsTheExchange)
{
    bool ran = false;
    WhenModal([&](QWidget* w) {
        auto* ui = qobject_cast<QtUiDialog*>(w);
        ASSERT_NE(ui, nullptr);
        ran = true;
        EXPECT_EQ(ui->windowTitle(), "Sample Parameters");
        EXPECT_EQ(ui->width(), ui->DluX(200));
        auto* edit = Find<QLineEdit>(w, kIdInitE);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "0.5");
        EXPECT_EQ(edit->geometry(), QRect(ui->DluX(80), ui->DluY(5), ui->DluX(50), ui->DluY(12)));
        auto* sens = Find<QComboBox>(w, kIdSens);
        ASSERT_NE(sens, nullptr);
        EXPECT_EQ(sens->count(), 12);
        EXPECT_EQ(sens->currentIndex(), 3);
        EXPECT_FALSE(Find<QLineEdit>(w, kIdLocked)->isEnabled());
        EXPECT_TRUE(Find<QRadioButton>(w, kIdMode0)->isChecked());

        edit->setText("2.5");
        Find<QLineEdit>(w, kIdSegments)->setText("12.7");
        sens->setCurrentIndex(7);
        emit sens->activated(7);
        Find<QRadioButton>(w, kIdMode2)->click();
        EXPECT_FALSE(Find<QRadioButton>(w, kIdMode0)->isChecked());
        Find<QPushButton>(w, IDOK)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_FLOAT_EQ(dlg.m_fInitE, 2.5f);
    EXPECT_EQ(dlg.m_nSegments, 12);
    EXPECT_EQ(dlg.m_nSens, 7);
    EXPECT_EQ(dlg.m_nMode, 2);
}

TEST_F(QtDialogTest, MultiLineEditsWrapUnlessTheyScrollSideways)
{
    DialogTemplate t;
    t.id = 900;
    t.width = 200;
    t.height = 120;
    t.controls.push_back(MakeControl(10, ControlKind::Edit, "", {5, 5, 90, 100}, kStyleMultiline));
    t.controls.push_back(MakeControl(11, ControlKind::Edit, "", {100, 5, 90, 100}, kStyleMultiline | kStyleHScroll));
    Dialog d(t);
    bool ran = false;
    WhenModal([&](QWidget* w) {
        ran = true;
        ASSERT_NE(Find<QPlainTextEdit>(w, 10), nullptr);
        ASSERT_NE(Find<QPlainTextEdit>(w, 11), nullptr);
        EXPECT_EQ(Find<QPlainTextEdit>(w, 10)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(Find<QPlainTextEdit>(w, 11)->lineWrapMode(), QPlainTextEdit::NoWrap);
        d.EndDialog(IDCANCEL);
    });
    d.DoModal();
    EXPECT_TRUE(ran);
}

// A read-only text of many lines (a data listing) is shown a line at a time by a list view over
// the edit, which reads the text the dialog keeps; a short one, or an edit the user types in,
// holds its text itself. The last line counts whether or not it ends in a line end.
TEST_F(QtDialogTest, ALongReadOnlyTextIsShownALineAtATime)
{
    DialogTemplate t;
    t.id = 901;
    t.width = 200;
    t.height = 120;
    t.controls.push_back(MakeControl(10, ControlKind::Edit, "", {5, 5, 90, 100}, kStyleMultiline | kStyleReadOnly));
    t.controls.push_back(MakeControl(11, ControlKind::Edit, "", {100, 5, 90, 100}, kStyleMultiline));
    constexpr int kLines = 100000; // 2.3 MB
    std::string lines;
    for (int i = 0; i < kLines; ++i) lines += "line " + std::to_string(i) + ", 1.000e-6\r\n";
    struct Case {
        const char* name;
        std::string text;
        int rows;
        const char* lastRow;
    };
    const Case cases[] = {{"every line ends in CR LF", lines, kLines, "line 99999, 1.000e-6"},
                          {"the last line has no line end", lines + "last, 2.5e-3", kLines + 1, "last, 2.5e-3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d(t);
        bool ran = false;
        WhenModal([&](QWidget* w) {
            ran = true;
            auto* edit = Find<QPlainTextEdit>(w, 10);
            ASSERT_NE(edit, nullptr);
            d.SetItemText(10, c.text);
            d.SetItemText(11, c.text);
            auto* view = edit->findChild<QListView*>("text-lines");
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible());
            EXPECT_TRUE(edit->toPlainText().isEmpty());
            EXPECT_EQ(view->geometry(), edit->rect());
            EXPECT_EQ(view->model()->rowCount(), c.rows);
            EXPECT_EQ(view->model()->index(0, 0).data().toString(), "line 0, 1.000e-6");
            EXPECT_EQ(view->model()->index(c.rows - 1, 0).data().toString(), c.lastRow);
            // The dialog's own text is the listing, whole.
            EXPECT_TRUE(d.GetItemText(10) == c.text);
            // The edit the user types in keeps the whole text.
            EXPECT_EQ(Find<QPlainTextEdit>(w, 11)->document()->blockCount(), kLines + 1);
            // A short text goes back into the edit.
            d.SetItemText(10, "one\r\ntwo");
            EXPECT_FALSE(view->isVisible());
            EXPECT_EQ(view->model()->rowCount(), 0);
            EXPECT_EQ(edit->toPlainText(), "one\ntwo");
            d.EndDialog(IDCANCEL);
        });
        d.DoModal();
        EXPECT_TRUE(ran);
    }
}

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

// Copy from the line view of a long text takes the selected lines as the text holds them,
// with LF line ends, and gives the clipboard one converted text that it serves every request
// from. A selection of more lines than the clipboard takes is refused with a box that names
// the way out, and the clipboard keeps what it had.
TEST_F(QtDialogTest, CopyFromALongTextTakesItsSelectedLinesOrSaysItIsTooLarge)
{
    RecordingBoxes boxes;
    SetMessageBoxHost(&boxes);
    SetLongCopyAdvice("Use File > Convert to Text.");
    DialogTemplate t;
    t.id = 903;
    t.width = 200;
    t.height = 120;
    t.controls.push_back(MakeControl(10, ControlKind::Edit, "", {5, 5, 190, 100}, kStyleMultiline | kStyleReadOnly));
    Dialog d(t);
    // Rows "r<i>" in CR LF lines, the last one without a line end: 2,500,001 lines, 23 MB.
    constexpr size_t kRows = 2500000;
    std::string text;
    text.reserve(kRows * 11 + 8);
    for (size_t i = 0; i < kRows; ++i) text.append("r").append(std::to_string(i)).append("\r\n");
    text += "the end";
    const auto rows = [](size_t first, size_t last) {
        std::string out;
        for (size_t i = first; i <= last; ++i) out.append("r").append(std::to_string(i)).append("\n");
        return out;
    };
    QGuiApplication::clipboard()->setText("before");
    WhenModal([&](QWidget* w) {
        d.SetItemText(10, std::move(text));
        auto* view = Find<QPlainTextEdit>(w, 10)->findChild<QListView*>("text-lines");
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* m = view->model();
        ASSERT_EQ(m->rowCount(), int(kRows + 1));
        QItemSelectionModel* selection = view->selectionModel();
        // What Copy leaves on the clipboard; a text of more than a few lines is shown by its
        // size and ends when a check fails.
        const auto copy = [&] {
            SendKey(view, Qt::Key_C, Qt::ControlModifier);
            return QGuiApplication::clipboard()->text().toStdString();
        };
        const auto shown = [](const std::string& s) {
            return s.size() <= 200 ? s : std::to_string(s.size()) + " bytes: " + s.substr(0, 40) + " ... " +
                                             s.substr(s.size() - 40);
        };
        const auto select = [&](size_t first, size_t last) {
            selection->select(QItemSelection(m->index(int(first), 0), m->index(int(last), 0)),
                              QItemSelectionModel::Select);
        };

        // Select All and Copy: refused, once, with the size, the limit and the advice.
        SendKey(view, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(shown(copy()), "before");
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::string& said = boxes.shown[0].text;
        EXPECT_NE(said.find("2500001 lines"), std::string::npos) << said;
        EXPECT_NE(said.find("1048576 lines"), std::string::npos) << said;
        EXPECT_NE(said.find("Use File > Convert to Text."), std::string::npos) << said;

        // Ranges picked out of order and overlapping, and the last line without its line end.
        selection->clearSelection();
        select(2000000, 2000001);
        select(kRows, kRows);
        select(10, 12);
        select(11, 13);
        EXPECT_EQ(shown(copy()), rows(10, 13) + rows(2000000, 2000001) + "the end\n");

        // The clipboard hands out the one converted text: no conversion per request.
        const QMimeData* held = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(held, nullptr);
        const QByteArray first = held->data("text/plain");
        const QByteArray second = held->data("text/plain");
        EXPECT_EQ(first.constData(), second.constData());

        // As many lines as the clipboard takes are copied; one more is refused.
        selection->clearSelection();
        select(0, kMaxCopyLines - 1);
        const std::string most = copy();
        EXPECT_EQ(std::count(most.begin(), most.end(), '\n'), std::ptrdiff_t(kMaxCopyLines));
        EXPECT_EQ(most.substr(0, 6), "r0\nr1\n");
        EXPECT_EQ(most.substr(most.size() - 9), "r1048575\n");
        EXPECT_EQ(boxes.shown.size(), 1u);
        select(kMaxCopyLines, kMaxCopyLines);
        EXPECT_TRUE(copy() == most) << "the clipboard keeps the copy before";
        EXPECT_EQ(boxes.shown.size(), 2u);
        d.EndDialog(IDCANCEL);
    });
    d.DoModal();
    SetLongCopyAdvice("");
}

// The other limit of a copy: 64 MiB of the text, counted with its CR LF line ends, however
// few the lines. Selections of two to four lines, each far under the line limit, around 64 MiB:
// what is at most that goes to the clipboard, what is over it is refused with a box that
// gives the size and the limit, and the clipboard keeps what it had.
TEST_F(QtDialogTest, CopyFromALongTextStopsAt64MiBOfFewLines)
{
    RecordingBoxes boxes;
    SetMessageBoxHost(&boxes);
    DialogTemplate t;
    t.id = 904;
    t.width = 200;
    t.height = 120;
    t.controls.push_back(MakeControl(10, ControlKind::Edit, "", {5, 5, 190, 100}, kStyleMultiline | kStyleReadOnly));
    Dialog d(t);
    // Two lines of 32 MiB with their CR LF, of "a" and of "b", then "c" and "d" (the last one
    // without a line end): 64 MiB and 4 bytes in four lines.
    constexpr size_t kMiB = size_t(1) << 20;
    constexpr size_t kLetters = 32 * kMiB - 2;
    std::string text;
    text.reserve(64 * kMiB + 4);
    text.append(kLetters, 'a').append("\r\n").append(kLetters, 'b').append("\r\n").append("c\r\nd");
    struct Row {
        size_t first, last;
        const char* refusal; // what the box says; nullptr: copied
        size_t size;         // of the clipboard's text afterwards (LF line ends)
        const char *head, *tail;
    };
    const Row rows[] = {
        {0, 2, "3 lines, 65 MB", 6, "before", "before"},              // 64 MiB + 3 bytes
        {0, 1, nullptr, 2 * (kLetters + 1), "aaa", "bbb\n"},          // 64 MiB exactly
        {0, 3, "4 lines, 65 MB", 2 * (kLetters + 1), "aaa", "bbb\n"}, // 64 MiB + 4 bytes
        {1, 3, nullptr, kLetters + 1 + 4, "bbb", "b\nc\nd\n"},        // 32 MiB + 4 bytes
    };
    QGuiApplication::clipboard()->setText("before");
    WhenModal([&](QWidget* w) {
        d.SetItemText(10, std::move(text));
        auto* view = Find<QPlainTextEdit>(w, 10)->findChild<QListView*>("text-lines");
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* m = view->model();
        ASSERT_EQ(m->rowCount(), 4);
        size_t refused = 0;
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.first) + ".." + std::to_string(r.last));
            view->selectionModel()->select(QItemSelection(m->index(int(r.first), 0), m->index(int(r.last), 0)),
                                           QItemSelectionModel::ClearAndSelect);
            SendKey(view, Qt::Key_C, Qt::ControlModifier);
            if (r.refusal) ++refused;
            ASSERT_EQ(boxes.shown.size(), refused);
            if (r.refusal) {
                const std::string& said = boxes.shown.back().text;
                EXPECT_NE(said.find(r.refusal), std::string::npos) << said;
                EXPECT_NE(said.find("64 MB"), std::string::npos) << said;
            }
            const QMimeData* held = QGuiApplication::clipboard()->mimeData();
            ASSERT_NE(held, nullptr);
            const QByteArray got = held->data("text/plain");
            EXPECT_EQ(size_t(got.size()), r.size);
            EXPECT_TRUE(got.startsWith(r.head)) << got.left(8).toStdString();
            EXPECT_TRUE(got.endsWith(r.tail)) << got.right(8).toStdString();
        }
        d.EndDialog(IDCANCEL);
    });
    d.DoModal();
}

TEST_F(QtDialogTest, ACutListTakesFreeRoomOnEitherSideButNeverALabelsText)
{
    // Lists too narrow for their widest entry: one boxed in by an edit to its right (it grows to
    // the left, up to the end of its label's text, though the label's rectangle runs on up to
    // the list), one beside a right-aligned label that fills the room up to it (it cannot grow).
    DialogTemplate t;
    t.id = 901;
    t.width = 200;
    t.height = 60;
    const std::vector<std::string> items = {"1.e-009 A/V", "wide entry 1.e-010"};
    t.controls.push_back(MakeControl(-1, ControlKind::Static, "Sens", {5, 10, 110, 10}));
    t.controls.push_back({20, ControlKind::DropList, "", {118, 8, 40, 60}, kStyleNone, items});
    t.controls.push_back(MakeControl(21, ControlKind::Edit, "", {160, 8, 35, 12}));
    t.controls.push_back(MakeControl(-1, ControlKind::Static, "Sensitivity", {5, 30, 110, 10}, kStyleRight));
    t.controls.push_back({22, ControlKind::DropList, "", {118, 28, 40, 60}, kStyleNone, items});
    Dialog d(t);
    const DialogPicture shown = RenderDialog(d, "");
    ASSERT_EQ(shown.controls.size(), 5u);
    const ShownControl &label = shown.controls[0], &boxedIn = shown.controls[1], &edit = shown.controls[2];
    const ShownControl &rightLabel = shown.controls[3], &blocked = shown.controls[4];
    ASSERT_GT(boxedIn.contentNeeded, 0);
    EXPECT_LE(boxedIn.contentNeeded, boxedIn.width);
    EXPECT_LT(boxedIn.x + boxedIn.width, edit.x) << "the list keeps clear of the edit to its right";
    EXPECT_LT(boxedIn.x, blocked.x) << "the boxed-in list grew to its left";
    EXPECT_GT(boxedIn.x, label.x + label.captionNeeded) << "the label's text stays whole";
    // The right-aligned label's text ends at its rectangle's right edge: no room on that side.
    EXPECT_GE(blocked.x, rightLabel.x + rightLabel.width);
}

TEST_F(QtDialogTest, ACutListTakesTheRoomToItsRightFirstAndTheRestToItsLeft)
{
    // Three lists of one place and size: one with room to its right up to a far edit (it keeps
    // its left edge and grows right), one with a little room before a near edit (it takes
    // that room and the rest from its left, short of its label's text), and one whose entries
    // fit, which shows where all three were placed.
    DialogTemplate t;
    t.id = 902;
    t.width = 200;
    t.height = 220;
    // A drop-down list's rectangle includes its open list: the rows lie below each other's.
    const std::vector<std::string> wide = {"1.e-009 A/V", "wide entry 1.e-010"};
    t.controls.push_back(MakeControl(-1, ControlKind::Static, "Sens", {5, 10, 30, 10}));
    t.controls.push_back({20, ControlKind::DropList, "", {40, 8, 40, 60}, kStyleNone, wide});
    t.controls.push_back(MakeControl(21, ControlKind::Edit, "", {160, 8, 35, 12}));
    t.controls.push_back(MakeControl(-1, ControlKind::Static, "Range", {5, 80, 30, 10}));
    t.controls.push_back({22, ControlKind::DropList, "", {40, 78, 40, 60}, kStyleNone, wide});
    t.controls.push_back(MakeControl(23, ControlKind::Edit, "", {84, 78, 35, 12}));
    t.controls.push_back({24, ControlKind::DropList, "", {40, 148, 40, 60}, kStyleNone, {"1", "2"}});
    Dialog d(t);
    const DialogPicture shown = RenderDialog(d, "");
    ASSERT_EQ(shown.controls.size(), 7u);
    const ShownControl &free = shown.controls[1], &farEdit = shown.controls[2];
    const ShownControl &label = shown.controls[3], &squeezed = shown.controls[4], &nearEdit = shown.controls[5];
    const ShownControl& placed = shown.controls[6];
    const int placedRight = placed.x + placed.width;
    ASSERT_GT(free.contentNeeded, placed.width) << "the wide entry is cut at the list's own width";

    EXPECT_EQ(free.x, placed.x) << "room to the right: the left edge stays";
    EXPECT_GE(free.width, free.contentNeeded);
    EXPECT_LT(free.x + free.width, farEdit.x);

    EXPECT_GT(squeezed.x + squeezed.width, placedRight) << "the room before the edit is taken";
    EXPECT_LT(squeezed.x + squeezed.width, nearEdit.x);
    EXPECT_LT(squeezed.x, placed.x) << "the rest comes from the left";
    EXPECT_GT(squeezed.x, label.x + label.captionNeeded) << "the label's text stays whole";
}

TEST_F(QtDialogTest, RefusedValueWarnsOnceAndSelectsTheField)
{
    RecordingBoxes boxes;
    SetMessageBoxHost(&boxes);
    WhenModal([&](QWidget* w) {
        auto* edit = Find<QLineEdit>(w, kIdInitE);
        ASSERT_NE(edit, nullptr);
        edit->setText("10.5");
        Find<QLineEdit>(w, kIdSegments)->setText("0");
        Find<QPushButton>(w, IDOK)->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Enter a number between 0.001 and 10.");
        EXPECT_EQ(boxes.shown[0].icon, MbIcon::Warning);
        EXPECT_EQ(dlg.FocusedId(), kIdInitE);
        EXPECT_EQ(edit->selectedText(), "10.5");
        EXPECT_TRUE(w->isVisible()); // the dialog stays open
        Find<QPushButton>(w, IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FLOAT_EQ(dlg.m_fInitE, 0.5f);
}

TEST_F(QtDialogTest, RealWarningBoxIsShownAndClosed)
{
    int boxesSeen = 0;
    WhenModal([&](QWidget* w) {
        Find<QLineEdit>(w, kIdQuiet)->setText("nan");
        // The warning box runs its own loop: close it as soon as it shows.
        QTimer::singleShot(0, [&] {
            const CloseOnFatalFailure guard;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ++boxesSeen;
            EXPECT_EQ(box->text(), "Enter a number.");
            EXPECT_EQ(box->windowTitle(), "QRX");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            box->defaultButton()->click();
        });
        Find<QPushButton>(w, IDOK)->click();
        // Escape and the close box cancel without validating.
        w->close();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxesSeen, 1);
}

TEST_F(QtDialogTest, MessageBoxAnswersByButtonAndDefault)
{
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(MessageBox("Close?", "Warning", MbButtons::YesNo, MbIcon::Question, 1), MbResult::Yes);
    WhenModal([](QWidget* w) { w->close(); });
    EXPECT_EQ(MessageBox("Stop?", "", MbButtons::OkCancel), MbResult::Cancel);
}

TEST_F(QtDialogTest, EmptyTemplatesUnknownIdsAndTimersAreHarmless)
{
    Dialog empty(DialogTemplate{});
    int ticks = 0;
    empty.OnTimerId(3, [&] {
        if (++ticks == 2) empty.EndDialog(IDOK);
    });
    WhenModal([&](QWidget* w) {
        ASSERT_NE(w, nullptr);
        empty.Item(5).SetText("x");
        empty.Item(5).SetCurSel(2);
        empty.Item(5).SetFocus();
        empty.SetTimer(3, 1000);
        // The dialog's timer is a Qt timer of that interval; let it fire without waiting.
        auto timers = w->findChildren<QTimer*>();
        ASSERT_EQ(timers.size(), 1);
        EXPECT_EQ(timers[0]->interval(), 1000);
        EXPECT_TRUE(timers[0]->isActive());
        timers[0]->start(0);
    });
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_EQ(ticks, 2);

    DialogTemplate t;
    t.id = 9;
    t.controls = {{10, ControlKind::ListBox, "", {0, 0, 0, 0}, 0, {}, true},
                  {11, ControlKind::Tree, "", {0, 0, 40, 40}, 0, {}, true},
                  {12, ControlKind::ListView, "", {0, 0, 40, 40}, 0, {"A", "B"}, true}};
    Dialog lists(t);
    WhenModal([&](QWidget* w) {
        auto* lb = Find<QListWidget>(w, 10);
        ASSERT_NE(lb, nullptr);
        lists.Item(10).SetCurSel(4);
        EXPECT_EQ(lb->currentRow(), -1);
        lists.Item(10).AddString("only");
        lists.Item(10).SetCurSel(0);
        EXPECT_EQ(lb->currentRow(), 0);
        int root = lists.Item(11).InsertTreeItem("root");
        lists.Item(11).InsertTreeItem("leaf", root);
        lists.Item(11).SelectTreeItem(2);
        int row = lists.Item(12).AddString("r");
        lists.Item(12).SetSubItem(row, 1, "b");
        lists.Item(12).SetCurSel(row);
        lists.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(lists.DoModal(), IDCANCEL);
    EXPECT_EQ(lists.Item(11).GetSelectedTreeItem(), 2);
}

// A template's font face and size are the dialog's, matched to an installed family; a
// read-only field is passed over by Tab.
TEST_F(QtDialogTest, TheTemplatesFontIsUsedAndReadOnlyFieldsTakeNoTabFocus)
{
    struct Case {
        const char* face;
        int points;
    };
    const Case cases[] = {{"DejaVu Sans", 12}, {"MS Shell Dlg", 8}, {"No Such Face At All", 10}};
    const QStringList installed = QFontDatabase::families();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        DialogTemplate t;
        t.id = 77;
        t.width = 120;
        t.height = 60;
        t.fontName = c.face;
        t.fontPointSize = c.points;
        t.controls = {MakeControl(20, ControlKind::Edit, "", {5, 5, 50, 12}),
                      MakeControl(21, ControlKind::Edit, "", {5, 20, 50, 12}, kStyleReadOnly),
                      MakeControl(22, ControlKind::Edit, "", {5, 35, 50, 12}, kStyleReadOnly | kStyleMultiline),
                      MakeControl(23, ControlKind::Edit, "", {60, 5, 50, 12})};
        Dialog d(t);
        WhenModal([&](QWidget* w) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->font().pointSize(), c.points);
            const QFontInfo info(w->font());
            EXPECT_TRUE(installed.contains(info.family())) << info.family().toStdString();
            // An installed face is used as named; another becomes an installed one.
            if (installed.contains(QString::fromUtf8(c.face))) {
                EXPECT_EQ(info.family(), QString::fromUtf8(c.face));
            }
            auto* plain = Find<QLineEdit>(w, 20);
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(plain->font().pointSize(), c.points);
            EXPECT_TRUE(plain->focusPolicy() & Qt::TabFocus);
            EXPECT_FALSE(Find<QLineEdit>(w, 21)->focusPolicy() & Qt::TabFocus);
            EXPECT_FALSE(Find<QPlainTextEdit>(w, 22)->focusPolicy() & Qt::TabFocus);
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(d.DoModal(), IDCANCEL);
    }
}

TEST_F(QtDialogTest, PopupMenuReturnsTheChosenCommandWithStates)
{
    CommandTarget doc;
    doc.OnCommand(33120, [] {});
    doc.OnUpdate(33120, [](CmdUI& ui) { ui.SetCheck(1); });
    CommandRouter router;
    router.SetChain({&doc});
    Menu menu = {MenuItem::Command(33120, "Zoom &In"), MenuItem::Command(33122, "&Nothing")};
    bool seen = false;
    QTimer::singleShot(0, [&] {
        const CloseOnFatalFailure guard(QApplication::activePopupWidget());
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        seen = true;
        EXPECT_EQ(popup->actions().size(), 2);
        EXPECT_TRUE(popup->actions().value(0)->isChecked());
        EXPECT_FALSE(popup->actions().value(1)->isEnabled()); // nobody handles it
        // Choose the first item with the keyboard, as a user would.
        popup->setActiveAction(popup->actions().value(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(popup, &enter);
        if (popup->isVisible()) popup->close();
    });
    EXPECT_EQ(TrackPopupMenu(menu, 5, 5, &router), 33120);
    EXPECT_TRUE(seen);
}

// A window with a label, a progress bar and an extended-selection list box.
DialogTemplate StatusTemplate()
{
    DialogTemplate t;
    t.id = 901;
    t.caption = "Working";
    t.width = 120;
    t.height = 90;
    ControlTemplate label;
    label.id = 20;
    label.caption = "start";
    label.rect = {5, 5, 100, 8};
    ControlTemplate bar;
    bar.id = 21;
    bar.kind = ControlKind::Progress;
    bar.rect = {5, 15, 100, 10};
    ControlTemplate list;
    list.id = 22;
    list.kind = ControlKind::ListBox;
    list.style = kStyleExtendedSel;
    list.items = {"a", "b", "c"};
    list.rect = {5, 30, 100, 50};
    t.controls = {label, bar, list};
    return t;
}

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(QtDialogTest, ModelessWindowShowsAtOnceAndRepaintsAtEveryPump)
{
    Dialog d(StatusTemplate());
    ASSERT_TRUE(d.Create());
    QtUiDialog* w = host.ModelessWindow(d);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(w->windowTitle(), "Working");
    auto* bar = Find<QProgressBar>(w, 21);
    auto* label = Find<QLabel>(w, 20);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(label, nullptr);
    PaintCounter counter;
    bar->installEventFilter(&counter);
    for (int n = 1; n <= 3; ++n) {
        const int before = counter.paints;
        d.Item(21).SetRange(1, 12);
        d.Item(21).SetPos(n);
        d.SetItemText(20, "port " + std::to_string(n));
        PumpEvents();
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), 12);
        EXPECT_EQ(bar->value(), n);
        EXPECT_EQ(label->text().toStdString(), "port " + std::to_string(n));
        EXPECT_GT(counter.paints, before) << "painted at pump " << n;
    }
    // The close box reaches the dialog's OnCancel, which ends it: the window hides and
    // stays the host's until DestroyWindow.
    w->close();
    EXPECT_FALSE(d.IsOpen());
    EXPECT_TRUE(d.IsModeless());
    EXPECT_TRUE(d.DestroyWindow());
    EXPECT_EQ(host.ModelessWindow(d), nullptr);
    PumpEvents();
}

// A horizontal scroll bar: the dialog sets its range and position; a line step of the user
// reaches the dialog's handler as LineRight and then EndScroll, and the bar shows what the
// handler set.
TEST_F(QtDialogTest, ScrollBarActionsReachTheHandlerFollowedByEndScroll)
{
    DialogTemplate t;
    t.id = 902;
    t.caption = "Scroll";
    t.width = 120;
    t.height = 40;
    ControlTemplate bar;
    bar.id = 31;
    bar.kind = ControlKind::HScrollBar;
    bar.rect = {5, 5, 100, 10};
    t.controls = {bar};
    Dialog d(t);
    std::vector<std::pair<ScrollCode, int>> seen;
    d.OnHScroll([&](int id, ScrollCode code, int pos) {
        EXPECT_EQ(id, 31);
        seen.emplace_back(code, pos);
        if (code == ScrollCode::LineRight) d.Item(31).SetPos(d.Item(31).GetPos() + 250);
    });
    ASSERT_TRUE(d.Create());
    QtUiDialog* w = host.ModelessWindow(d);
    ASSERT_NE(w, nullptr);
    d.Item(31).SetRange(0, 25000);
    d.Item(31).SetPos(1000);
    PumpEvents();
    auto* sb = Find<QScrollBar>(w, 31);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->maximum(), 25000);
    EXPECT_EQ(sb->value(), 1000);
    sb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    PumpEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, ScrollCode::LineRight);
    EXPECT_EQ(seen[1].first, ScrollCode::EndScroll);
    EXPECT_EQ(d.Item(31).GetPos(), 1250);
    EXPECT_EQ(sb->value(), 1250);
    EXPECT_TRUE(d.DestroyWindow());
    PumpEvents();
}

TEST_F(QtDialogTest, ExtendedListSelectionGoesBothWays)
{
    Dialog d(StatusTemplate());
    int changes = 0;
    d.OnChange(22, [&] { ++changes; });
    ASSERT_TRUE(d.Create());
    auto* list = Find<QListWidget>(host.ModelessWindow(d), 22);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The user selects two items: the dialog hears the whole selection.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_EQ(d.Item(22).GetSelectedIndices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(changes, 2);
    // The program's selection shows in the widget without a change notice.
    d.Item(22).SetSelected(1);
    d.Item(22).SetSelected(0, false);
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_EQ(changes, 2);
    d.Item(22).SetCurSel(0);
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_TRUE(list->item(0)->isSelected());
}

TEST_F(QtDialogTest, PrintPreviewOpensLargeEnoughToShowThePage)
{
    QSize shown;
    int pages = 0;
    WhenModal([&](QWidget* w) {
        if (!w) return;
        // The page is drawn while the dialog lays out its preview.
        QTimer::singleShot(50, [&shown, w] {
            shown = w->size();
            w->close();
        });
    });
    PrintSettings settings;
    settings.landscape = true;
    const bool ok = host.RunPrintPreview(settings, [&](PrintTarget& target, const PrintSettings&) {
        ++pages;
        return target.PageWidthDots() > 0;
    });
    EXPECT_TRUE(ok);
    EXPECT_GE(pages, 1);
    EXPECT_GE(shown.width(), 640);
    EXPECT_GE(shown.height(), 480);
}

// Qt's own file dialog lists the files in detail with every column whole: once the folder
// is read and its entries described, each column is as wide as its label and its entries, and
// the columns fit the list without scrolling sideways.
TEST_F(QtDialogTest, FileDialogShowsItsColumnsWhole)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) / "qt_files";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a_rather_long_data_file_name_of_a_cv_run.bin") << "x";
    std::ofstream(dir / "cv2.bin") << "y";
    // With `report`, every shortfall is a failure; without, the answer is only whether the
    // list is whole yet.
    const auto whole = [&](QFileDialog* dialog, bool report) {
        QTreeView* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (report) {
            EXPECT_NE(tree, nullptr);
        }
        if (tree == nullptr) return false;
        if (report) {
            EXPECT_TRUE(tree->isVisible());
        }
        bool ok = tree->isVisible();
        const QHeaderView* header = tree->header();
        const QAbstractItemModel* m = tree->model();
        int shown = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            ++shown;
            if (report) {
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
            }
            ok = ok && header->sectionSize(c) >= header->sectionSizeHint(c);
            // Every entry's text fits (the name beside its icon).
            for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r) {
                const QString text = m->index(r, c, tree->rootIndex()).data().toString();
                const int need = tree->fontMetrics().horizontalAdvance(text) + (c == 0 ? tree->iconSize().width() : 0);
                if (report) {
                    EXPECT_GE(header->sectionSize(c), need) << c << " " << text.toStdString();
                }
                // The entry is judged once it is described (size, type and date come later).
                ok = ok && !text.isEmpty() && header->sectionSize(c) >= need;
            }
        }
        if (report) {
            EXPECT_GE(shown, 4); // name, size, type, date
            EXPECT_LE(header->length(), tree->viewport()->width());
        }
        return ok && shown >= 4 && header->length() <= tree->viewport()->width() &&
               m->rowCount(tree->rootIndex()) >= 2;
    };
    bool checked = false;
    const auto check = [&](QFileDialog* dialog) {
        if (checked) return;
        checked = true;
        whole(dialog, true);
        if (const char* shot = std::getenv("QRX_SHOT")) dialog->grab().save(QString::fromUtf8(shot));
        dialog->reject();
    };
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The folder is read and its entries described in the background, and the columns
        // follow in later layout passes: the list is looked at after every pass of the event
        // loop until it is whole, however long a loaded machine takes to describe them. A list
        // that never becomes whole keeps the dialog up until ctest's time-out ends the test.
        auto* watch = new QTimer(dialog);
        watch->setInterval(5);
        QObject::connect(watch, &QTimer::timeout, dialog, [&, dialog] {
            if (whole(dialog, false)) check(dialog);
        });
        watch->start();
    });
    FileDialogRequest request;
    request.title = "Open";
    request.initialFolder = dir.string();
    request.filters = {{"Data files (*.bin)", "*.bin"}};
    const FileDialogResult r = host.ShowFileDialog(request);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(checked);
}

// The installed host prints: File > Print to a PDF file gets a device context on the host's
// printer and writes the page (without one the command ends silently with nothing printed).
TEST_F(QtDialogTest, PrintToAFileDrawsThroughTheInstalledHost)
{
    SetPrinterDcFactory(nullptr);
    host.Install();
    const char* base = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) / "qt_print";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "page.pdf").string();
    std::filesystem::remove(path);
    PrintSettings settings;
    settings.outputFile = path;
    const bool ok = PrintDocument(settings, [](PrintTarget& target, const PrintSettings&) {
        std::unique_ptr<DeviceContext> dc = CreatePrinterDC(target.NativePrinter());
        if (!dc) return false;
        dc->MoveTo(0, 0);
        return dc->LineTo(target.PageWidthDots() / 2, target.PageHeightDots() / 2);
    });
    EXPECT_TRUE(ok);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    char head[5] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head), "%PDF");
}

TEST(QtKeys, ScanCodesOfTheKeysThePlotUses)
{
    EnsureQtApp(); // a key event needs the application's input device
    const std::pair<int, int> table[] = {
        {Qt::Key_Escape, 1},  {Qt::Key_Up, 72},     {Qt::Key_Left, 75},   {Qt::Key_Right, 77}, {Qt::Key_Down, 80},
        {Qt::Key_Delete, 83}, {Qt::Key_PageUp, 73}, {Qt::Key_Return, 28}, {Qt::Key_F1, 0},     {Qt::Key_A, 0}};
    for (auto [qt, scan] : table) EXPECT_EQ(ScanCodeFromQtKey(qt), scan) << qt;
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    KeyEvent k = KeyEventFromQt(ev);
    EXPECT_EQ(k.scanCode, kScanLeft);
    EXPECT_TRUE(k.shift);
    EXPECT_FALSE(k.ctrl);
}

TEST(QtFilters, FilterListsBecomeQtFilterText)
{
    EXPECT_EQ(QtFilterString(ParseFilterString("Data Files (*.bin)|*.bin|Text|*.txt;*.csv||")),
              "Data Files (*.bin);;Text (*.txt *.csv)");
    EXPECT_EQ(QtFilterString({}), "");
}

// A dialog whose first control is a button that runs something (as "Run Macro" stands before
// the macro editor) opens with the keyboard in the text: a space and letters typed at once go
// into the text, none presses the button, and the text is not replaced.
TEST_F(QtDialogTest, KeysTypedOnOpeningGoIntoTheTextNotTheButtonBeforeIt)
{
    DialogTemplate t;
    t.id = 9004;
    t.caption = "Runs";
    t.width = 200;
    t.height = 120;
    t.controls.push_back(MakeControl(20, ControlKind::PushButton, "Run", {150, 5, 45, 14}, kStyleTabStop));
    t.controls.push_back(MakeControl(21, ControlKind::Edit, "", {5, 5, 140, 100}, kStyleMultiline | kStyleTabStop));
    t.controls.push_back(MakeControl(IDOK, ControlKind::PushButton, "OK", {150, 25, 45, 14}, kStyleDefault | kStyleTabStop));
    Dialog d(t);
    int runs = 0;
    d.OnCommand(20, [&runs] { ++runs; });
    std::string text;
    WhenModal([&](QWidget* w) {
        d.SetItemText(21, "line one\nline two");
        auto* edit = Find<QPlainTextEdit>(w, 21);
        ASSERT_NE(edit, nullptr);
        for (const auto& [key, typed] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_X, "x"}}) {
            QWidget* target = w->focusWidget() ? w->focusWidget() : w; // the window's focus child
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
        text = edit->toPlainText().toStdString();
        d.EndDialog(IDCANCEL);
    });
    d.DoModal();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(text, " xline one\nline two");
}

} // namespace
