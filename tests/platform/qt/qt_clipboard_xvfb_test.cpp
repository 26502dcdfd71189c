// A copy from the line view of a long text reaches another program through the X server's
// clipboard: that program asks for it several times and gets it whole every time, served
// from the one text the copy made. The other program is this test program started again.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/qt_ui_dialog.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_ui_test_support.h"
#include "platform/ui/dialog.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

// Set to the number of requests, it makes the program the other program of the test.
constexpr const char* kAskerEnv = "QRX_CLIPBOARD_ASKS";
constexpr int kAsks = 4;

// The other program: asks for the clipboard's text as often as it is told, and prints for
// each answer its size and checksum.
TEST(QtClipboardAsker, AsksForTheClipboardsText)
{
    const char* asks = std::getenv(kAskerEnv);
    if (asks == nullptr) GTEST_SKIP() << "the other program of a clipboard test";
    EnsureQtApp();
    for (int i = 0, n = std::atoi(asks); i < n; ++i) {
        const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
        std::printf("%lld %u\n", static_cast<long long>(text.size()), unsigned(qChecksum(text)));
        std::fflush(stdout);
    }
}

TEST(QtClipboardXvfb, AnotherProgramGetsTheCopiedLinesAsOftenAsItAsks)
{
    EnsureQtApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    QtUiHost host;
    host.Install();
    DialogTemplate t;
    t.id = 9003;
    t.width = 200;
    t.height = 120;
    t.controls.push_back(MakeControl(10, ControlKind::Edit, "", {5, 5, 190, 100}, kStyleMultiline | kStyleReadOnly));
    Dialog d(t);
    // 1,000,000 lines in CR LF, 8.9 MB: pasted with LF line ends.
    std::string text, pasted;
    for (int i = 0; i < 1000000; ++i) {
        text.append("r").append(std::to_string(i)).append("\r\n");
        pasted.append("r").append(std::to_string(i)).append("\n");
    }
    const QByteArray expected = QByteArray::fromStdString(pasted);
    const std::string answer =
        std::to_string(expected.size()) + " " + std::to_string(unsigned(qChecksum(expected)));
    bool ran = false;
    WhenModal([&](QWidget* w) {
        ran = true;
        d.SetItemText(10, std::move(text));
        auto* edit = w ? w->findChild<QPlainTextEdit*>(QStringLiteral("10")) : nullptr;
        ASSERT_NE(edit, nullptr);
        auto* view = edit->findChild<QListView*>("text-lines");
        ASSERT_NE(view, nullptr);
        view->selectAll();
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(view, &copy);
        ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());

        // The other program runs while this one's events are served, until it ends.
        QProcess asker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kAskerEnv, QString::number(kAsks));
        asker.setProcessEnvironment(env);
        asker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        QObject::connect(&asker, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&asker, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        asker.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QtClipboardAsker.*"), QStringLiteral("--gtest_brief=1")});
        loop.exec();
        EXPECT_EQ(asker.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(asker.exitCode(), 0);
        // Its answers are the lines of two numbers; the rest is the test framework's.
        std::vector<std::string> answers;
        for (const QByteArray& line : asker.readAllStandardOutput().split('\n'))
            if (!line.isEmpty() && line.front() >= '0' && line.front() <= '9') answers.push_back(line.toStdString());
        EXPECT_EQ(answers, std::vector<std::string>(kAsks, answer));
        d.EndDialog(IDOK);
    });
    d.DoModal();
    EXPECT_TRUE(ran);
}

} // namespace
