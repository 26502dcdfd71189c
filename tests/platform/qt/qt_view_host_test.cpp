#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/qt/qt_view_host.h"

namespace qrx::platform {
namespace {

void EnsureApp()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qt_view_host_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

void Pump()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(QtViewHost, ZeroSizeResizeKeepsLastSize)
{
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

TEST(QtViewHost, PaintDrawsIntoBackingImage)
{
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
TEST(QtViewHost, DeferredOperationRunsAfterPaint)
{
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

TEST(QtViewHost, CopyToClipboardNeedsAnImage)
{
    EnsureApp();
    QtViewHost host;
    host.resize(1, 1);
    EXPECT_FALSE(host.CopyToClipboard());
}

// Marks drawn outside a paint stay on screen through paints nobody asked for (a parent
// repainted, the window uncovered); a paint asked for draws everything again.
TEST(QtViewHost, UnaskedPaintsKeepMarksAndAskedPaintsRedraw)
{
    EnsureApp();
    QtViewHost host;
    host.resize(100, 80);
    int paints = 0;
    host.SetPaintHandler([&](DeviceContext&) { ++paints; });
    host.show();
    host.repaint();
    Pump();
    const int first = paints;
    EXPECT_GE(first, 1);
    {
        auto dc = host.GetDC();
        dc->SelectObject(Pen(PS_SOLID, 1, RGB(0, 0, 255)));
        dc->MoveTo(0, 30);
        dc->LineTo(100, 30);
    }
    host.ShowDrawing();
    host.repaint();
    host.update();
    Pump();
    EXPECT_EQ(paints, first);
    EXPECT_EQ(QColor(host.grab().toImage().pixel(50, 30)), QColor(0, 0, 255));
    host.Invalidate();
    host.repaint();
    EXPECT_EQ(paints, first + 1);
    EXPECT_EQ(QColor(host.BackingImage().pixel(50, 30)), QColor(255, 255, 255));
}

// Mouse events reach the handler as mouse messages in client pixels with their key flags;
// a right release the handler leaves alone raises the context menu at its screen point,
// and the menu key raises it at (-1, -1).
TEST(QtViewHost, MouseEventsBecomeMouseMessages)
{
    EnsureApp();
    QtViewHost host;
    host.resize(200, 150);
    host.show();
    Pump();
    std::vector<MouseEvent> got;
    bool takeRightRelease = false;
    host.SetMouseHandler([&](const MouseEvent& e) {
        got.push_back(e);
        return e.message == MouseMessage::RButtonUp ? takeRightRelease : true;
    });
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held,
                          Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(at), QPointF(host.mapToGlobal(at)), b, held, mods);
        QCoreApplication::sendEvent(&host, &e);
    };
    send(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseMove, {11, 21}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {12, 22}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, {12, 22}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, {12, 22}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonPress, {30, 40}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {30, 40}, Qt::RightButton, Qt::NoButton);
    takeRightRelease = true;
    send(QEvent::MouseButtonRelease, {31, 41}, Qt::RightButton, Qt::NoButton);
    QWheelEvent wheel(QPointF(5, 6), QPointF(host.mapToGlobal(QPoint(5, 6))), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&host, &wheel);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), host.mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(&host, &key);

    const QPoint screen = host.mapToGlobal(QPoint(30, 40));
    struct Want {
        MouseMessage m;
        Point p;
        unsigned keys;
    } want[] = {
        {MouseMessage::LButtonDown, {10, 20}, MK_LBUTTON | MK_SHIFT},
        {MouseMessage::MouseMove, {11, 21}, MK_LBUTTON},
        {MouseMessage::LButtonUp, {12, 22}, 0},
        {MouseMessage::LButtonDblClk, {12, 22}, MK_LBUTTON},
        {MouseMessage::RButtonDblClk, {12, 22}, MK_RBUTTON},
        {MouseMessage::RButtonDown, {30, 40}, MK_RBUTTON},
        {MouseMessage::RButtonUp, {30, 40}, 0},
        {MouseMessage::ContextMenu, {screen.x(), screen.y()}, 0},
        {MouseMessage::RButtonUp, {31, 41}, 0},
        {MouseMessage::MouseWheel, {5, 6}, 0},
        {MouseMessage::ContextMenu, {-1, -1}, 0},
    };
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].m) << i;
        EXPECT_EQ(got[i].point, want[i].p) << i;
        EXPECT_EQ(got[i].keys, want[i].keys) << i;
    }
    EXPECT_EQ(got[9].wheelDelta, -120);
    EXPECT_EQ(host.ClientToScreen({30, 40}), (Point{screen.x(), screen.y()}));
    EXPECT_EQ(host.ScreenToClient({screen.x(), screen.y()}), (Point{30, 40}));
}

} // namespace
} // namespace qrx::platform
