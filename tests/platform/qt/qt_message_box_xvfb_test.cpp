// Message boxes of the Qt host on a real X server: a long text with a device path breaks only
// at blanks and after the path's folders, every line fits the label (so the label breaks
// none again), and a box with a short text is still wide enough for its title bar. The
// pictures go to the test folder (qt_message_box/*.png) to be looked at.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

std::string ShotPath(const char* name)
{
    const char* base = std::getenv("QRX_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / "qt_message_box";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// What a shown box looked like.
struct ShownBox {
    QString title, labelText;
    int boxWidth = 0, labelWidth = 0, lineHeight = 0, widestLine = 0, boldTitleWidth = 0;
};

// Shows the box through the host, records it and saves its picture.
ShownBox Show(const std::string& text, const std::string& caption, MbIcon icon, const char* shot)
{
    ShownBox seen;
    WhenModal([&seen, shot](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QFontMetrics fm(label->font());
        QFont bold = label->font();
        bold.setBold(true);
        seen.title = box->windowTitle();
        seen.labelText = label->text();
        seen.boxWidth = box->width();
        seen.labelWidth = label->contentsRect().width();
        seen.lineHeight = fm.height();
        seen.boldTitleWidth = QFontMetrics(bold).horizontalAdvance(seen.title);
        for (const QString& line : seen.labelText.split('\n'))
            seen.widestLine = std::max(seen.widestLine, fm.horizontalAdvance(line));
        EXPECT_TRUE(box->grab().save(QString::fromStdString(ShotPath(shot)), "PNG"));
        box->defaultButton()->click();
    });
    EXPECT_EQ(MessageBox(text, caption, MbButtons::Ok, icon), MbResult::Ok);
    return seen;
}

// The text as words: breaks at blanks read as blanks, breaks after a folder as nothing.
QString Joined(QString text)
{
    text.replace(QStringLiteral("/\n"), QStringLiteral("/"));
    text.replace('\n', ' ');
    return text;
}

class QtMessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApp();
        host.Install();
        SetApplicationTitle("QRX");
    }
    void TearDown() override { SetMessageBoxHost(GetUiHost()); }
    QtUiHost host;
};

TEST_F(QtMessageBox, ALongTextBreaksOnlyAtBlanksAndAfterFoldersOfItsPath)
{
    const std::string path = "/home/someone/.config/qrx/emulator-tty-of-the-bench";
    const std::string text = "Link failed.\n\nThe instrument did not answer on COM1 (" + path +
                             ").\nCheck that the instrument is switched on and its cable or USB adapter is plugged "
                             "in, and that Setup > System names its port. The next run tries the port again.";
    const ShownBox seen = Show(text, "Error", MbIcon::Error, "link_failed.png");

    EXPECT_EQ(Joined(seen.labelText), Joined(QString::fromStdString(text))) << seen.labelText.toStdString();
    EXPECT_TRUE(seen.labelText.startsWith("Link failed.\n"));
    // The long lines were broken here, not left to the label.
    EXPECT_GT(seen.labelText.count('\n'), QString::fromStdString(text).count('\n'));
    EXPECT_TRUE(seen.labelText.contains("emulator-tty-of-the-bench)."));
    // Every line fits the label as shown, so the label breaks none of them again.
    EXPECT_LE(seen.widestLine, seen.labelWidth);
}

TEST_F(QtMessageBox, AShortTextLeavesTheTitleBarRoomForItsTitle)
{
    const ShownBox seen = Show("Upload successful.", "Information", MbIcon::None, "upload_successful.png");
    EXPECT_EQ(seen.labelText, "Upload successful.");
    // The title in a bold title font, and beside it three buttons and a window icon, each at
    // least a line of text square.
    EXPECT_GE(seen.boxWidth, seen.boldTitleWidth + 4 * seen.lineHeight);
    EXPECT_LE(seen.widestLine, seen.labelWidth);
}

} // namespace
