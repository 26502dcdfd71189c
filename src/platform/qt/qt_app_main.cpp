#include "platform/qt/qt_app_main.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QDialog>
#include <QTabBar>
#include <QTimer>

#include "platform/qt/qt_ui_host.h"

namespace qrx::platform {

namespace {

QtUiHost* g_host = nullptr;

QTabBar* MdiTabBar()
{
    if (!g_host || !g_host->MainWindow()) return nullptr;
    QMdiArea* mdi = g_host->MainWindow()->MdiArea();
    return mdi ? mdi->findChild<QTabBar*>() : nullptr;
}

} // namespace

int RunQtApplication(int argc, char** argv, const std::function<int()>& program)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRX"));
    // The event loop ends once the main window has closed (its close rule let it); the
    // program then runs its exit steps.
    QApplication::setQuitOnLastWindowClosed(true);
    QtUiHost host;
    host.Install();
    g_host = &host;
    // A middle click on a tab of the MDI area sends that window a close request (the tab bar
    // of a tabbed QMdiArea does this itself), so the window's close rule decides.
    const int result = program ? program() : 0;
    g_host = nullptr;
    return result;
}

bool SaveMainWindowImage(const std::string& path)
{
    if (!g_host || !g_host->MainWindow()) return false;
    QApplication::processEvents();
    const QPixmap image = g_host->MainWindow()->grab();
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

void GrabNextModalDialog(const std::string& path, std::function<void(bool saved)> done, int delayMs)
{
    QTimer::singleShot(delayMs, [path, done = std::move(done)] {
        QWidget* w = QApplication::activeModalWidget();
        bool saved = false;
        if (w) {
            const QPixmap image = w->grab();
            saved = !image.isNull() && image.save(QString::fromStdString(path), "PNG");
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        }
        if (done) done(saved);
    });
}

bool MiddleClickMdiTab(int tabIndex)
{
    QTabBar* tabs = MdiTabBar();
    if (!tabs || tabIndex < 0 || tabIndex >= tabs->count()) return false;
    const QPoint at = tabs->tabRect(tabIndex).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), tabs->mapToGlobal(QPointF(at)),
                      Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &press);
    return true;
}

} // namespace qrx::platform
