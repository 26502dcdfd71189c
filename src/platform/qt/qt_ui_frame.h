// The main frame shown with Qt: QMainWindow with a menu bar, toolbars, a status bar and a
// tabbed QMdiArea, all built from the MainFrame model and kept in step with it. Command
// states are asked from the frame's router when a menu opens and on every idle pass.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/frame.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace qrx::platform {

class QtUiMainWindow : public QMainWindow, public FrameSurface {
    Q_OBJECT
public:
    // Makes the widget a child shows; the default makes a QtViewHost and hands it to the
    // child as its view surface.
    using ChildWidgetFactory = std::function<QWidget*(ChildFrame& child, QWidget* parent)>;

    explicit QtUiMainWindow(MainFrame& frame, ChildWidgetFactory factory = {});
    ~QtUiMainWindow() override;

    MainFrame& Frame() { return frame_; }
    QMdiArea* MdiArea() const { return mdi_; }
    QToolBar* ToolbarWidget(int id) const;
    QAction* CommandAction(int id) const; // the menu action of a command
    QWidget* ChildWidget(const ChildFrame* child) const;
    // Runs the idle pass now: the frame's idle hook, then toolbar states.
    void IdleNow();
    // Holds the window within the free area of its screen again, the window system's frame
    // around it included: once the window is shown that frame is known, before it is not.
    void HoldOnScreen();

    // FrameSurface.
    void FrameChanged(FrameChange what) override;
    void UpdateCommandStates() override;
    void InvalidateChild(ChildFrame& child) override;
    void ReportToolbarDocks() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void FillMenu(QMenu* menu, const Menu& items);
    void BuildToolbars();
    void BuildStatusBar();
    void SyncChildren();
    void SyncActiveChild();
    void UpdateActions(const std::vector<QAction*>& actions);
    ChildFrame* ChildOf(QObject* object) const;

    MainFrame& frame_;
    ChildWidgetFactory factory_;
    QMdiArea* mdi_ = nullptr;
    std::map<int, QAction*> menuActions_;
    std::vector<QAction*> accelActions_;
    std::map<int, QToolBar*> toolbars_;
    std::vector<QAction*> toolbarActions_;
    std::vector<QLabel*> panes_;
    std::map<const ChildFrame*, QPointer<QMdiSubWindow>> subWindows_;
    std::map<QObject*, ChildFrame*> contentOwners_;
    QTimer idleTimer_;
    bool syncing_ = false;
};

} // namespace qrx::platform
