// The plot view's mouse in the program's real window under an X server: a saved CV is
// opened, the pointer moved over the plot writes the readout into the view, and a right
// click opens the context menu of the plot. The screen is grabbed into
// $QRX_TEST_TMP/qrx-plot-mouse-menu.png while the menu is open.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cv_file_fixture.h"
#include "app/lb_app.h"
#include "app/main_frame.h"
#include "app/window_app.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_view_host.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

class PlotMouseWindow : public test::WindowTest {};

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(PlotMouseWindow, ReadoutFollowsThePointerAndARightClickOpensThePlotMenu)
{
    const int result = test::RunQtProgram([&](CLbApp& app) {
        test::WriteCurrentCv(Path("cv.bin"), 400, app.GetActiveLbDoc()->m_nModel);
        EXPECT_NE(app.OpenDocumentFile(Path("cv.bin")), nullptr);
        platform::MainFrame& frame = app.MainFrame()->Frame();
        frame.SetSize(1000, 700);
        const auto settle = [] {
            for (int i = 0; i < 20; ++i) platform::PumpEvents();
        };
        settle();
        auto* view = dynamic_cast<CLbView*>(frame.Router().Chain().front());
        auto* host = dynamic_cast<platform::QtViewHost*>(frame.ActiveChild()->View());
        EXPECT_NE(view, nullptr);
        EXPECT_NE(host, nullptr);
        if (!view || !host) return 1;
        EXPECT_TRUE(view->m_lastPaint.drewPlot);

        // A client point of a logical plot point (the mapping of the last paint).
        const auto client = [&](int lx, int ly) {
            return QPoint(view->m_ptPlotOrg.x + lx * view->m_szPlotExt.cx / 10000,
                          view->m_ptPlotOrg.y - ly * view->m_szPlotExt.cy / 10000);
        };
        // Over the plot: the readout is written into the view's picture.
        const QImage before = host->BackingImage().copy();
        SendMouse(host, QEvent::MouseMove, client(5200, 6000), Qt::NoButton, Qt::NoButton);
        SendMouse(host, QEvent::MouseMove, client(5300, 6000), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(view->m_bCursorInFrame, 1);
        EXPECT_GT(view->m_nReadoutLength, 10);
        EXPECT_TRUE(host->HasCapture());
        EXPECT_NE(host->BackingImage(), before);
        const QImage withReadout = host->BackingImage().copy();
        settle();

        // A right click opens the plot's menu; it is photographed and closed.
        std::vector<std::string> items;
        bool grabbed = false;
        bool readoutKept = false;
        // Looked for every 50 ms until it is up, however late a loaded machine shows it.
        QTimer menuWatch;
        menuWatch.setInterval(50);
        QObject::connect(&menuWatch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            menuWatch.stop();
            // The readout stays in the picture while the menu is open.
            readoutKept = host->BackingImage() == withReadout;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) items.push_back(a->text().toStdString());
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            grabbed = screen.save(QString::fromStdString(shots_ + "/qrx-plot-mouse-menu.png"));
            menu->close();
        });
        menuWatch.start();
        const QPoint at = client(5300, 6000);
        SendMouse(host, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        SendMouse(host, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        settle();
        EXPECT_TRUE(grabbed);
        EXPECT_TRUE(readoutKept);
        const std::vector<std::string> expected = {"File", "Graph Options...", "&Insert Text...", "Help\tF1"};
        EXPECT_EQ(items, expected);
        EXPECT_EQ(view->m_nMenuHelpId, 32807);

        // Leaving the plot releases the capture and blanks the readout.
        SendMouse(host, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
        EXPECT_FALSE(host->HasCapture());
        EXPECT_EQ(view->m_nReadoutLength, 0);

        EXPECT_TRUE(frame.RequestClose());
        return app.ExitInstance(0);
    });
    EXPECT_EQ(result, 0);
    emu_.Stop();
}

} // namespace
} // namespace qrx
