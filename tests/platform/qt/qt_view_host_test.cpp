#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/qt/qt_view_host.h"

namespace qrx::platform {
namespace {

void EnsureApp() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qt_view_host_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(QtViewHost, ZeroSizeResizeKeepsLastSize) {
    EnsureApp();
    QtViewHost host;
    host.resize(320, 200);
    host.show();
    Pump();
    EXPECT_EQ(host.ClientSize(), (Size{320, 200}));
    EXPECT_EQ(host.BackingImage().size(), QSize(320, 200));
    // What a minimised window reports.
    QResizeEvent collapse(QSize(0, 0), QSize(320, 200));
    QCoreApplication::sendEvent(&host, &collapse);
    host.resize(0, 0);
    Pump();
    EXPECT_EQ(host.ClientSize(), (Size{320, 200}));
    EXPECT_EQ(host.BackingImage().size(), QSize(320, 200));
    // A real new size is taken.
    host.resize(400, 300);
    Pump();
    EXPECT_EQ(host.ClientSize(), (Size{400, 300}));
    EXPECT_EQ(host.BackingImage().size(), QSize(400, 300));
}

TEST(QtViewHost, PaintDrawsIntoBackingImage) {
    EnsureApp();
    QtViewHost host;
    host.resize(100, 80);
    int paints = 0;
    host.SetPaintHandler([&](DeviceContext& dc) {
        ++paints;
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 100);
        dc.SelectObject(Pen(PS_SOLID, 1, RGB(255, 0, 0)));
        dc.MoveTo(0, 10);
        dc.LineTo(100, 10);
    });
    const QImage shot = host.grab().toImage();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(QColor(host.BackingImage().pixel(50, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(host.BackingImage().pixel(50, 40)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(shot.pixel(50, 10)), QColor(255, 0, 0));
}

// The long operation a paint asks for runs after that paint, draws into the backing image
// and puts it on screen; paints that arrive while it runs (through the event pump) call
// the handler again, which only notes that a redraw is wanted.
TEST(QtViewHost, DeferredOperationRunsAfterPaint) {
    EnsureApp();
    SetEventPump([] { QCoreApplication::processEvents(); });
    QtViewHost host;
    host.resize(120, 90);
    std::vector<std::string> log;
    bool requested = true;
    bool running = false;
    bool redrawRequest = false;
    host.SetPaintHandler([&](DeviceContext&) {
        log.push_back("paint");
        if (running) {
            redrawRequest = true;
            return;
        }
        if (requested) {
            requested = false;
            host.RequestDeferred([&] {
                log.push_back("run start");
                EXPECT_FALSE(host.InPaint());
                running = true;
                auto dc = host.GetDC();
                dc->SelectObject(Pen(PS_SOLID, 1, RGB(0, 0, 255)));
                dc->MoveTo(0, 20);
                dc->LineTo(120, 20);
                EXPECT_EQ(QColor(host.BackingImage().pixel(60, 20)), QColor(0, 0, 255));
                // Showing the drawing does not call the handler again.
                const auto paintsBefore = std::count(log.begin(), log.end(), "paint");
                host.ShowDrawing();
                host.repaint();
                EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), paintsBefore);
                // A paint asked for while the run holds its DC reaches the handler, which
                // only raises the redraw request; the window stays alive through the pump.
                host.Invalidate();
                host.repaint();
                PumpEvents();
                EXPECT_TRUE(redrawRequest);
                running = false;
                log.push_back("run end");
            });
            log.push_back("requested");
            EXPECT_EQ(host.PendingDeferred(), 1u);
        }
    });
    host.show();
    host.grab();
    // The operation has not run inside the paint.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "paint");
    EXPECT_EQ(log[1], "requested");
    EXPECT_EQ(std::count(log.begin(), log.end(), "run start"), 0);
    Pump();
    ASSERT_EQ(std::count(log.begin(), log.end(), "run start"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "run end"), 1);
    EXPECT_TRUE(redrawRequest);
    EXPECT_EQ(host.PendingDeferred(), 0u);
    SetEventPump(nullptr);
}

TEST(QtViewHost, CopyToClipboardNeedsAnImage) {
    EnsureApp();
    QtViewHost host;
    host.resize(1, 1);
    EXPECT_FALSE(host.CopyToClipboard());
}

} // namespace
} // namespace qrx::platform
