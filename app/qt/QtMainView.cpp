// The main window's frame: construction, the tick, the input filter and the window events.
#include "app/qt/QtMainView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGridLayout>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/qt/QtGraphicsContext.h"
#include "app/qt/QtLiveView.h"
#include "app/window_settings.h"

namespace app {

QtMainView::QtMainView(int x, int y, int width, int height, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint) {
    resizer_ = std::make_unique<QtFrameResizer>(*this);

    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    installEventFilter(this);
    setContentsMargins(6, 0, 6, 0);

    centralWidget_ = new QWidget(this);
    centralWidget_->installEventFilter(this);

    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::ForceTabbedDocks);
    setDockNestingEnabled(true);

    titleBar_ = new QtView::QTitleBar(this);
    setMenuWidget(titleBar_);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);

    grid_ = std::make_unique<QtLiveViewGrid>(centralWidget_);
    docks_ = std::make_unique<QtDockArea>(*this, this, [this] { updateLiveViewLayout(); });

    mainLoopTimer_ = new QTimer(this);
    connect(mainLoopTimer_, &QTimer::timeout, this, &QtMainView::main_loop);
    mainLoopTimer_->start(mainLoopInterval);

    status_ = std::make_unique<QtStatusLine>(*this);
    menu_ = std::make_unique<QtRibbonMenu>(*this, *this, *titleBar_);

    setCentralWidget(centralWidget_);
    placeOnScreen({x, y}, {width, height});
    installEventFilter(this);
}

QtMainView::~QtMainView() {
    mainLoopTimer_->stop();
    docks_->release();
    // A view still shared by a controller leaves the widget tree, so that only its last owner
    // destroys it; the others go here, before the child widgets.
    grid_->release();
    selectedLiveView_ = nullptr;
    menu_->release();
}

// --- Frame operations ---

void QtMainView::setTitle(const std::wstring& title) {
    setWindowTitle(QString::fromStdWString(title));
}

void QtMainView::setPositionSize(zorgx::Vec2<int> position, zorgx::Vec2<int> size) {
    placeOnScreen(position, size);
}

void QtMainView::placeOnScreen(zorgx::Vec2<int> position, zorgx::Vec2<int> size) {
    // The rectangle comes from the settings file and may be anything: a window much larger than
    // the screen cannot even be drawn (its backing store would need gigabytes), and one beside
    // every screen cannot be reached.
    const auto edge = [](std::int64_t value) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    };
    zorgx::Rect wanted{position.x, position.y, edge(std::int64_t{position.x} + size.x),
                       edge(std::int64_t{position.y} + size.y)};
    const QScreen* screen = QGuiApplication::screenAt(QPoint(position.x, position.y));
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        wanted = fit_within(wanted, {area.left(), area.top(), area.left() + area.width(),
                                     area.top() + area.height()});
    }
    resize(wanted.right - wanted.left, wanted.bottom - wanted.top);
    move(wanted.left, wanted.top);
}

bool QtMainView::isMinimized() {
    return minimised_;
}

void QtMainView::updateMinimised() {
    // Qt records the minimised state as soon as it asks the window system for it. Without a
    // window manager nobody honours the request and the window stays on the screen: its live
    // views must go on showing their cameras then. A window manager takes a minimised window
    // off the screen (it is no longer exposed) and puts it back when it is restored.
    const QWindow* handle = windowHandle();
    const bool offScreen = handle == nullptr || !handle->isExposed();
    minimised_ = windowState_ == Qt::WindowMinimized && offScreen;
}

void QtMainView::main_loop() {
    if (mainLoopBusy_.exchange(true)) {
        return;
    }
    updateMinimised(); // the exposure changes without a window-state event
    if (!isMinimized()) {
        const auto& views = grid_->views();
        for (std::size_t i = 0; i < views.size(); ++i) {
            const std::shared_ptr<QtLiveView> view = views[i];
            view->onPaint();
        }
    }
    onUpdate(this);
    mainLoopBusy_ = false;
}

// --- Edge resizing ---

void QtMainView::calculateCursorPosition(const QPoint& point, const QRect& frame,
                                         Edge& edge) const {
    resizer_->calculateCursorPosition(point, frame, edge);
}

void QtMainView::updateCursorShape(const QPoint& global) {
    resizer_->updateCursorShape(global);
}

void QtMainView::mousePress(QMouseEvent* event) {
    resizer_->mousePress(event);
}

void QtMainView::mouseMove(QMouseEvent* event) {
    resizer_->mouseMove(event);
}

void QtMainView::mouseRealese(QMouseEvent* event) {
    resizer_->mouseRelease(event);
}

void QtMainView::mouseHover(QHoverEvent* event) {
    resizer_->mouseHover(event);
}

void QtMainView::mouseLeave(QEvent* event) {
    resizer_->mouseLeave(event);
}

// --- Status line ---

void QtMainView::updateDeviceInfo(const MainViewDeviceInfo& info) {
    status_->updateDeviceInfo(info);
}

void QtMainView::updateStatusInfo(helper::ParameterContainer& parameters) {
    status_->updateStatusInfo(parameters);
}

bool QtMainView::eventFilter(QObject* object, QEvent* event) {
    if (object == centralWidget_ && event->type() == QEvent::Resize) {
        updateLiveViewLayout();
    }
    switch (event->type()) {
    // A key event nobody takes travels from the focused widget (a live view) through its
    // parents, each of which this filter watches, up to the window: it counts once, there.
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (object == this && !key->isAutoRepeat()) {
            onKeyPress(this, static_cast<zorgx::Keys>(
                                 QtView::convertKey(static_cast<Qt::Key>(key->key()))));
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (object == this && !key->isAutoRepeat()) {
            onKeyRelease(this, static_cast<zorgx::Keys>(
                                   QtView::convertKey(static_cast<Qt::Key>(key->key()))));
        }
        break;
    }
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        mouseRealese(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Leave:
        mouseLeave(event);
        break;
    case QEvent::HoverMove:
        mouseHover(static_cast<QHoverEvent*>(event));
        break;
    default:
        break;
    }
    return false;
}

// --- Window events ---

void QtMainView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        windowState_ = static_cast<int>(windowState());
        updateMinimised();
    }
    QMainWindow::changeEvent(event);
}

void QtMainView::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    onLocationChanged(this, zorgx::Vec2<int>{event->pos().x(), event->pos().y()});
}

void QtMainView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    onSizeChanged(this, zorgx::Vec2<int>{event->size().width(), event->size().height()});
}

void QtMainView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !loaded_) {
        QTimer::singleShot(0, this, [this] { onLoad(this); });
        loaded_ = true;
    }
}

void QtMainView::closeEvent(QCloseEvent* event) {
    docks_->closeAll();
    onClose(this);
    event->accept();
}

void QtMainView::paintEvent(QPaintEvent* event) {
    // The tab bars of tabbed docks draw no base line.
    for (QTabBar* bar : findChildren<QTabBar*>()) {
        bar->setDrawBase(false);
    }
    QMainWindow::paintEvent(event);
}

} // namespace app
