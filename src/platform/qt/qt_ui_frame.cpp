/*
 * Shows a frame model as a Qt main window with menus, toolbars, a status bar and tabbed child
 * windows, and passes the user's actions back to it. The model leads: its changes arrive through
 * FrameChanged, which rebuilds or syncs the part concerned, while Qt signals and events go to the
 * model as commands, activations, sizes and close requests. The syncing_ flag keeps activations
 * caused by the window's own syncing from being reported as the user's. Command states are pulled,
 * not pushed: a menu asks when it opens, toolbars and panes on a timer. The model must outlive the
 * window, whose destructor still calls it.
 */
#include "platform/qt/qt_ui_frame.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/qt/qt_ui_keys.h"
#include "platform/qt/qt_view_host.h"
#include "platform/text/checked_number.h"

namespace qrx::platform {

namespace {

// fromStdString reads the bytes as UTF-8, so a string passed here has to be UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// How often the idle pass runs while the program waits for input.
constexpr int kIdleIntervalMs = 200;

// Qt shows what follows a tab in a menu text as the shortcut column, so "Open" with "Ctrl+O"
// becomes "Open\tCtrl+O". A text that already has a tab keeps its own. This only displays the key;
// the working shortcut is made in BuildMenus.
QString ActionText(const MenuItem& m)
{
    QString text = Q(m.text);
    if (!m.accelerator.empty() && !text.contains('\t')) text += '\t' + Q(m.accelerator);
    return text;
}

// A window's title on its sub-window and on its tab. The tab bar reads an '&' as the mark of
// a shortcut letter, so the tab gets the title with each '&' doubled: a file named "R&D.bin"
// shows as it is. The area sets the tab from the title whenever the title changes, so the
// tab's text is put right after it.
void SetSubWindowTitle(QMdiArea* area, QMdiSubWindow* sub, const std::string& title)
{
    sub->setWindowTitle(Q(title));
    QTabBar* tabs = area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!tabs) return;
    const int index = int(area->subWindowList(QMdiArea::CreationOrder).indexOf(sub));
    if (index < 0 || index >= tabs->count()) return;
    QString shown = sub->windowTitle();
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    tabs->setTabText(index, shown);
}

// Sizes the window as the program asks, but never past the free area of its screen: a size
// the screen cannot hold is scaled down in proportion (an 8:5 window stays 8:5), and a window
// that would reach past an edge moves back onto the screen.
void ResizeOnScreen(QWidget& window, int width, int height)
{
    // Held to 1 at least, since both values are divisors below.
    width = std::max(1, width);
    height = std::max(1, height);
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(width, height);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The window manager's frame around the client area, when there is one.
    const int frameW = std::max(0, window.frameGeometry().width() - window.width());
    const int frameH = std::max(0, window.frameGeometry().height() - window.height());
    const int roomW = std::max(1, area.width() - frameW), roomH = std::max(1, area.height() - frameH);
    // The smaller of the two ratios serves both sides, so both fit. With room for 1000x700, a
    // request for 1600x1000 gives min(0.625, 0.7) = 0.625 and the window becomes 1000x625.
    if (width > roomW || height > roomH) {
        const double k = std::min(double(roomW) / width, double(roomH) / height);
        width = std::max(1, platform::TruncHeld<int>(width * k));
        height = std::max(1, platform::TruncHeld<int>(height * k));
    }
    window.resize(width, height);
    // Read again after the resize, with the frame included, because move() places the frame's
    // corner. On an area from 0 to 1920, a window 800 wide at x = 1500 goes to min(1500, 1120) =
    // 1120. The outer max lets the left and top edges win if the window is still larger than the
    // area, which keeps the title bar within reach.
    const QRect g = window.frameGeometry();
    const int x = std::max(area.left(), std::min(g.x(), area.left() + area.width() - g.width()));
    const int y = std::max(area.top(), std::min(g.y(), area.top() + area.height() - g.height()));
    if (x != g.x() || y != g.y()) window.move(x, y);
}

} // namespace

QtUiMainWindow::QtUiMainWindow(MainFrame& frame, ChildWidgetFactory factory)
    : frame_(frame), factory_(std::move(factory))
{
    setObjectName(QStringLiteral("main-frame"));
    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setTabsMovable(true);
    mdi_->setTabsClosable(false);
    mdi_->setTabPosition(QTabWidget::North);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // The signal carries null when no sub-window is active; the model then keeps its active
        // child.
        if (syncing_ || !w) return;
        for (auto& [child, sub] : subWindows_)
            if (sub == w) frame_.Activate(const_cast<ChildFrame*>(child));
    });

    // The model gets its surface before anything is built, and SyncChildren comes last because it
    // needs mdi_ and factory_ ready and may report activations and sizes back.
    frame_.AttachSurface(this);
    setWindowTitle(Q(frame_.Title()));
    ResizeOnScreen(*this, frame_.Width(), frame_.Height());
    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    SyncChildren();

    idleTimer_.setInterval(kIdleIntervalMs);
    connect(&idleTimer_, &QTimer::timeout, this, &QtUiMainWindow::IdleNow);
    idleTimer_.start();
}

QtUiMainWindow::~QtUiMainWindow()
{
    idleTimer_.stop();
    // The widgets below are torn down after this object: they must not call back into it.
    disconnect(mdi_, nullptr, this, nullptr);
    for (auto& [object, child] : contentOwners_) object->removeEventFilter(this);
    for (auto& [child, sub] : subWindows_)
        if (sub) sub->removeEventFilter(this);
    // Detaches only itself: a different surface attached in the meantime stays in place.
    if (frame_.Surface() == this) frame_.AttachSurface(nullptr);
    // The views are widgets of this window and die with it, so no child may keep a pointer to one.
    for (auto& c : frame_.Children()) c->HostSetView(nullptr);
}

QToolBar* QtUiMainWindow::ToolbarWidget(int id) const
{
    auto it = toolbars_.find(id);
    return it == toolbars_.end() ? nullptr : it->second;
}

QAction* QtUiMainWindow::CommandAction(int id) const
{
    auto it = menuActions_.find(id);
    return it == menuActions_.end() ? nullptr : it->second;
}

QWidget* QtUiMainWindow::ChildWidget(const ChildFrame* child) const
{
    auto it = subWindows_.find(child);
    return (it == subWindows_.end() || !it->second) ? nullptr : it->second->widget();
}

// Calls itself for submenus, and each menu refreshes only its own direct commands when it opens.
// If an id occurs twice, menuActions_ holds the later action, but both are still refreshed, since
// each menu captures its own list.
void QtUiMainWindow::FillMenu(QMenu* menu, const Menu& items)
{
    std::vector<QAction*> actions;
    for (const MenuItem& m : items) {
        switch (m.type) {
        case MenuItem::Type::Separator: menu->addSeparator(); break;
        case MenuItem::Type::Popup: FillMenu(menu->addMenu(Q(m.text)), m.items); break;
        case MenuItem::Type::Command: {
            QAction* a = menu->addAction(ActionText(m));
            // The handler captures the id by value rather than the item, because the model's menu
            // may be replaced before the action is triggered.
            const int id = m.id;
            a->setData(id);
            a->setStatusTip(Q(m.prompt));
            connect(a, &QAction::triggered, this, [this, id] { frame_.ExecuteCommand(id); });
            menuActions_[id] = a;
            actions.push_back(a);
            break;
        }
        }
    }
    // The states are asked for whenever the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, actions] { UpdateActions(actions); });
}

void QtUiMainWindow::BuildMenus()
{
    menuBar()->clear();
    menuActions_.clear();
    // Accelerator actions belong to the window and not to the menu bar, so clear() does not reach
    // them; left in place, the old and new actions would claim the same key. deleteLater lets an
    // action whose own handler led to this rebuild finish first.
    for (QAction* a : accelActions_) {
        removeAction(a);
        a->deleteLater();
    }
    accelActions_.clear();
    for (const MenuItem& m : frame_.MenuBar()) {
        if (m.type == MenuItem::Type::Popup) {
            FillMenu(menuBar()->addMenu(Q(m.text)), m.items);
        } else if (m.type == MenuItem::Type::Command) {
            QAction* a = menuBar()->addAction(Q(m.text));
            const int id = m.id;
            connect(a, &QAction::triggered, this, [this, id] { frame_.ExecuteCommand(id); });
            menuActions_[id] = a;
        }
    }
    // Accelerators work whether or not a menu shows them; a disabled command ignores its key.
    for (const Accelerator& acc : frame_.Accelerators()) {
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(Q(acc.key)));
        a->setShortcutContext(Qt::WindowShortcut);
        const int id = acc.command;
        connect(a, &QAction::triggered, this, [this, id] {
            // The state is asked for at the key press, because these actions are never passed to
            // UpdateActions and stay enabled as far as Qt knows.
            if (frame_.CommandState(id).Enabled()) frame_.ExecuteCommand(id);
        });
        addAction(a);
        accelActions_.push_back(a);
    }
}

namespace {

Qt::ToolBarArea ToolBarAreaOf(DockSide side)
{
    switch (side) {
    case DockSide::Bottom: return Qt::BottomToolBarArea;
    case DockSide::Left: return Qt::LeftToolBarArea;
    case DockSide::Right: return Qt::RightToolBarArea;
    case DockSide::Top: break;
    }
    return Qt::TopToolBarArea;
}

} // namespace

// The reverse of ToolBarAreaOf: tells the model on which side each docked bar now sits. An area
// other than bottom, left or right counts as top.
void QtUiMainWindow::ReportToolbarDocks()
{
    for (const auto& [id, tb] : toolbars_) {
        if (!tb || tb->isFloating()) continue; // a floating bar keeps its last side
        DockSide side = DockSide::Top;
        switch (toolBarArea(tb)) {
        case Qt::BottomToolBarArea: side = DockSide::Bottom; break;
        case Qt::LeftToolBarArea: side = DockSide::Left; break;
        case Qt::RightToolBarArea: side = DockSide::Right; break;
        default: break;
        }
        frame_.NoteToolbarDock(id, side);
    }
}

void QtUiMainWindow::BuildToolbars()
{
    for (auto& [id, tb] : toolbars_) {
        removeToolBar(tb);
        tb->deleteLater();
    }
    toolbars_.clear();
    // The actions are children of the bars being deleted, so the list must be emptied here, or the
    // next idle pass would touch freed actions.
    toolbarActions_.clear();
    for (const Toolbar& model : frame_.Toolbars()) {
        auto* tb = new QToolBar(Q(model.title), this);
        tb->setObjectName(QStringLiteral("toolbar-%1").arg(model.id));
        tb->setIconSize(QSize(model.imageWidth, model.imageHeight));
        QPixmap strip;
        if (!model.imageStrip.empty()) strip.load(Q(model.imageStrip));
        for (const ToolbarButton& b : model.buttons) {
            // An id of 0 marks a separator, so it cannot serve as a command id on a toolbar.
            if (b.id == 0) {
                tb->addSeparator();
                continue;
            }
            const int id = b.id;
            auto* a = new QAction(Q(b.textButton ? b.text : b.tooltip), tb);
            a->setData(id);
            a->setToolTip(Q(b.tooltip));
            a->setStatusTip(Q(b.prompt));
            // The strip holds the images side by side. With 16-pixel images, image 3 is cut from x
            // = 48 and needs a strip at least 64 wide; a shorter strip gives no icon, and the
            // button falls back to its text, which is then the tooltip.
            if (!b.textButton && b.image >= 0 && !strip.isNull() && (b.image + 1) * model.imageWidth <= strip.width())
                a->setIcon(QIcon(strip.copy(b.image * model.imageWidth, 0, model.imageWidth, model.imageHeight)));
            connect(a, &QAction::triggered, this, [this, id] { frame_.ExecuteCommand(id); });
            if (!b.dropDown.empty()) {
                auto* menu = new QMenu(tb);
                FillMenu(menu, b.dropDown);
                a->setMenu(menu);
            }
            tb->addAction(a);
            // The button exists only once the action has been added to the bar. With
            // MenuButtonPopup the arrow opens the menu while the button itself still runs its
            // command.
            if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a))) {
                // Buttons without an image show their text, as text buttons do.
                bool textOnly = b.textButton || a->icon().isNull();
                button->setToolButtonStyle(textOnly ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
                if (!b.dropDown.empty()) button->setPopupMode(QToolButton::MenuButtonPopup);
            }
            toolbarActions_.push_back(a);
        }
        addToolBar(ToolBarAreaOf(model.dock), tb);
        tb->setVisible(model.visible);
        toolbars_[model.id] = tb;
    }
}

void QtUiMainWindow::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    for (QLabel* l : panes_) {
        bar->removeWidget(l);
        l->deleteLater();
    }
    panes_.clear();
    for (int i = 0; i < frame_.StatusPaneCount(); ++i) {
        auto* l = new QLabel(Q(frame_.PaneText(i)), bar);
        l->setObjectName(QStringLiteral("pane-%1").arg(i));
        // Pane 0 takes the spare width. Qt's temporary messages, such as the status tips set on
        // the actions, cover ordinary widgets but not permanent ones, so only pane 0 is hidden
        // while a tip shows.
        if (i == 0) bar->addWidget(l, 1);
        else bar->addPermanentWidget(l);
        panes_.push_back(l);
    }
    bar->setVisible(frame_.StatusBarVisible());
}

// Brings the sub-windows in line with the model in two passes, first removing and then adding or
// updating. Closing and adding windows makes the area activate others, so syncing_ stays set
// throughout, and the model's active child is applied at the end.
void QtUiMainWindow::SyncChildren()
{
    syncing_ = true;
    // Windows of children that the model no longer has go away without asking.
    for (auto it = subWindows_.begin(); it != subWindows_.end();) {
        bool alive = false;
        // The key may point to a child already destroyed, so it is only compared and never
        // dereferenced.
        for (const auto& c : frame_.Children()) alive |= c.get() == it->first;
        if (!alive) {
            if (it->second) {
                // Forgotten before the window closes, so that late events of the content no longer
                // lead to the removed child.
                if (QWidget* content = it->second->widget()) contentOwners_.erase(content);
                // Tells eventFilter to let this close through; otherwise it would be turned into a
                // close request for a child the model has already dropped.
                it->second->setProperty("qrxClosing", true);
                it->second->close();
                mdi_->removeSubWindow(it->second);
                // Deleted from the event loop (the request may come from the window's own
                // handler); until then the main window owns it, so a program that ends
                // without another turn of the loop frees it all the same.
                it->second->hide();
                it->second->setParent(this);
                it->second->deleteLater();
            }
            it = subWindows_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& c : frame_.Children()) {
        ChildFrame* child = c.get();
        auto it = subWindows_.find(child);
        if (it == subWindows_.end()) {
            QWidget* content = nullptr;
            // A factory supplies its own widget and HostSetView is not called here; without one, a
            // QtViewHost becomes the child's view. A factory that returns null gets an empty
            // widget, so the child still has a tab.
            if (factory_) {
                content = factory_(*child, nullptr);
            } else {
                auto* view = new QtViewHost();
                child->HostSetView(view);
                content = view;
            }
            if (!content) content = new QWidget();
            // The content must be able to take the focus, or its key presses would never reach
            // eventFilter. Filter and owner are set before addSubWindow so that resizes during the
            // first layout already find their child.
            content->setFocusPolicy(Qt::StrongFocus);
            content->installEventFilter(this);
            contentOwners_[content] = child;
            QMdiSubWindow* sub = mdi_->addSubWindow(content);
            // Sub-windows made by addSubWindow delete themselves on close by default; here the
            // removal pass above decides when they are deleted.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->installEventFilter(this);
            SetSubWindowTitle(mdi_, sub, child->Title());
            if (child->Maximized()) sub->showMaximized();
            else sub->show();
            subWindows_[child] = sub;
        } else if (it->second) {
            SetSubWindowTitle(mdi_, it->second, child->Title());
            if (child->Maximized() && !it->second->isMaximized()) it->second->showMaximized();
        }
    }
    syncing_ = false;
    SyncActiveChild();
}

// With no active child, or one without a window, the area is left as it is. When the user picks a
// tab and the model answers with ActiveChild, the window is already active and the exchange ends
// here.
void QtUiMainWindow::SyncActiveChild()
{
    auto it = subWindows_.find(frame_.ActiveChild());
    if (it == subWindows_.end() || !it->second) return;
    syncing_ = true;
    if (mdi_->activeSubWindow() != it->second) mdi_->setActiveSubWindow(it->second);
    syncing_ = false;
}

// Accepts either the content widget or the sub-window around it; gives nullptr for other objects.
ChildFrame* QtUiMainWindow::ChildOf(QObject* object) const
{
    auto it = contentOwners_.find(object);
    if (it != contentOwners_.end()) return it->second;
    for (const auto& [child, sub] : subWindows_)
        if (sub == object) return const_cast<ChildFrame*>(child);
    return nullptr;
}

bool QtUiMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    ChildFrame* child = ChildOf(watched);
    if (child) {
        const bool isContent = contentOwners_.count(watched) != 0;
        if (event->type() == QEvent::Close && !isContent && !watched->property("qrxClosing").toBool()) {
            // The user closes a child window: its close rule decides.
            event->ignore();
            // The sub-window stays open for now; it goes when SyncChildren finds the child missing
            // from the model. The child may be gone after this call, so it is not used again.
            frame_.RequestCloseChild(child);
            return true;
        }
        // Only reported, not consumed: the content still handles its own resize below.
        if (event->type() == QEvent::Resize && isContent) {
            auto* w = static_cast<QWidget*>(watched);
            child->HostResized(w->width(), w->height());
        }
        if (event->type() == QEvent::KeyPress && isContent && child->onKeyDown) {
            KeyEvent k = KeyEventFromQt(*static_cast<QKeyEvent*>(event));
            // A key that yields no scan code goes on to Qt's normal handling; the others stop here
            // and the widget does not see them.
            if (k.scanCode != 0) {
                child->onKeyDown(k);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Each action must carry its command id as its data, as FillMenu and BuildToolbars set it.
void QtUiMainWindow::UpdateActions(const std::vector<QAction*>& actions)
{
    for (QAction* a : actions) {
        const int id = a->data().toInt();
        CmdUI ui = frame_.CommandState(id);
        a->setEnabled(ui.Enabled());
        // Set before setChecked, which Qt ignores on an action that is not checkable. Once
        // checkable, an action stays so: when Check() goes from 1 to 0, the mark is cleared but
        // the action remains a toggle.
        a->setCheckable(ui.Check() != 0 || ui.Radio() || a->isCheckable());
        a->setChecked(ui.Check() != 0);
        if (ui.Text()) {
            // A text from the model replaces the whole caption, so the accelerator is put back
            // from the menu item with this id. An id that is not in the menu bar gets the text
            // alone.
            const MenuItem* m = FindMenuItem(frame_.MenuBar(), id);
            QString text = Q(*ui.Text());
            if (m && !m->accelerator.empty() && !text.contains('\t')) text += '\t' + Q(m->accelerator);
            a->setText(text);
        }
    }
}

void QtUiMainWindow::UpdateCommandStates()
{
    UpdateActions(toolbarActions_);
    for (int i = 0; i < int(panes_.size()); ++i) {
        QString t = Q(frame_.PaneText(i));
        // Runs on every idle pass, five times a second, so a label is touched only when its text
        // differs.
        if (panes_[i]->text() != t) panes_[i]->setText(t);
    }
}

void QtUiMainWindow::IdleNow()
{
    // The model's idle work comes first, so that what it changes shows in this same pass.
    frame_.HostIdle();
    UpdateCommandStates();
}

void QtUiMainWindow::FrameChanged(FrameChange what)
{
    switch (what) {
    case FrameChange::Title: setWindowTitle(Q(frame_.Title())); break;
    case FrameChange::Menus: BuildMenus(); break;
    case FrameChange::Toolbars: BuildToolbars(); break;
    case FrameChange::StatusBar:
        // Labels are rebuilt only when the number of panes changes; otherwise their texts are
        // replaced in place.
        if (int(panes_.size()) != frame_.StatusPaneCount()) {
            BuildStatusBar();
        } else {
            for (int i = 0; i < int(panes_.size()); ++i) panes_[i]->setText(Q(frame_.PaneText(i)));
            statusBar()->setVisible(frame_.StatusBarVisible());
        }
        break;
    case FrameChange::Children: SyncChildren(); break;
    case FrameChange::ActiveChild: SyncActiveChild(); break;
    case FrameChange::Geometry: ResizeOnScreen(*this, frame_.Width(), frame_.Height()); break;
    case FrameChange::Cursor: break;
    case FrameChange::WindowState:
        if (frame_.Minimized()) {
            showMinimized();
        } else if (isMinimized()) {
            // Clears only the minimized bit, so a window that was maximized before comes back
            // maximized. When the model and the window already agree, nothing happens, which also
            // stops the echo from changeEvent.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
        }
        break;
    }
}

void QtUiMainWindow::InvalidateChild(ChildFrame& child)
{
    if (QWidget* w = ChildWidget(&child)) {
        if (auto* view = qobject_cast<QtViewHost*>(w)) view->Invalidate();
        else w->update();
    }
}

void QtUiMainWindow::HoldOnScreen() { ResizeOnScreen(*this, frame_.Width(), frame_.Height()); }

void QtUiMainWindow::closeEvent(QCloseEvent* event)
{
    // The model decides; a refusal leaves the window open.
    if (frame_.RequestClose()) event->accept();
    else event->ignore();
}

void QtUiMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Reports the size the window really got, which can be smaller than the one asked for after
    // ResizeOnScreen has scaled it.
    frame_.HostResized(width(), height());
}

void QtUiMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // This event also comes for maximizing and restoring, so the present minimized state is sent,
    // not just the fact of a change.
    if (event->type() == QEvent::WindowStateChange) frame_.HostMinimized(isMinimized());
}

} // namespace qrx::platform
