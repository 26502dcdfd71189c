#include "platform/qt/qt_app_main.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/qt/qt_ui_host.h"
#include "platform/qt/qt_vtk_render_widget.h"
#include "platform/ui/termination.h"

namespace qrx::platform {

namespace {

QtUiHost* g_host = nullptr;

// A termination request (SIGTERM from the session or `kill`, SIGINT from a terminal) closes
// the program as File > Exit does: a signal handler may only write to a descriptor, so it
// wakes the event loop through a socket pair and the loop does the closing.
int g_termFds[2] = {-1, -1};
QSocketNotifier* g_termNotifier = nullptr;

void OnTerminationSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    if (g_termFds[0] >= 0) (void)!::write(g_termFds[0], &byte, 1);
}

// Ends open modal dialogs and boxes (as their Cancel or close button would), then asks the
// main window to close; its close rule decides, as for the user's own close.
void CloseForTermination()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        // The dialog's own loop returns first; the next round closes what is left.
        QTimer::singleShot(0, [] { CloseForTermination(); });
        return;
    }
    // A request during start-up, before the main window is shown, waits for it.
    if (!g_host || !g_host->MainWindow() || !g_host->MainWindow()->isVisible()) {
        QTimer::singleShot(100, [] { CloseForTermination(); });
        return;
    }
    g_host->MainWindow()->close();
}

void InstallTerminationHandler(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termFds) != 0) return;
    auto* notifier = new QSocketNotifier(g_termFds[1], QSocketNotifier::Read, owner);
    g_termNotifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char buffer[16];
        const ssize_t got = ::read(g_termFds[1], buffer, sizeof buffer);
        // A part of the program that is winding down (a macro) may take the request over.
        if (got > 0 && OfferTermination(buffer[got - 1])) return;
        CloseForTermination();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void RemoveTerminationHandler()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete g_termNotifier;
    g_termNotifier = nullptr;
    for (int& fd : g_termFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

QTabBar* MdiTabBar()
{
    if (!g_host || !g_host->MainWindow()) return nullptr;
    QMdiArea* mdi = g_host->MainWindow()->MdiArea();
    return mdi ? mdi->findChild<QTabBar*>() : nullptr;
}

} // namespace

int RunQtApplication(int argc, char** argv, const std::function<int()>& program)
{
    // OpenGL surfaces (the VTK render child) need their format before the application exists.
    SetVtkDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QRX"));
    // The event loop ends once the main window has closed (its close rule let it); the
    // program then runs its exit steps.
    QApplication::setQuitOnLastWindowClosed(true);
    QtUiHost host;
    host.Install();
    g_host = &host;
    InstallTerminationHandler(&app);
    // A middle click on a tab of the MDI area sends that window a close request (the tab bar
    // of a tabbed QMdiArea does this itself), so the window's close rule decides.
    const int result = program ? program() : 0;
    RemoveTerminationHandler();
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
            if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
            else w->close();
        }
        if (done) done(saved);
    });
}

bool MiddleClickMdiTab(int tabIndex)
{
    QTabBar* tabs = MdiTabBar();
    if (!tabs || tabIndex < 0 || tabIndex >= tabs->count()) return false;
    const QPoint at = tabs->tabRect(tabIndex).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), tabs->mapToGlobal(QPointF(at)), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &press);
    return true;
}

} // namespace qrx::platform
