#include "app/qt/QtMainView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGridLayout>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTabBar>
#include <QWindow>

#include "app/qt/QtGraphicsContext.h"
#include "app/qt/QtLiveView.h"

namespace app {

QtMainView::QtMainView(int x, int y, int width, int height, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint) {
    resizedWidget_ = this;
    resizeRectangle_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);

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

    gridLayout_ = new QGridLayout(centralWidget_);
    gridLayout_->setSpacing(6);
    gridLayout_->setContentsMargins(0, 0, 0, 0);

    mainLoopTimer_ = new QTimer(this);
    connect(mainLoopTimer_, &QTimer::timeout, this, &QtMainView::main_loop);
    mainLoopTimer_->start(mainLoopInterval);

    buildStatusBar();
    buildMenu();

    setCentralWidget(centralWidget_);
    move(x, y);
    resize(width, height);
    installEventFilter(this);
}

QtMainView::~QtMainView() {
    mainLoopTimer_->stop();
    propertyDock_.reset();
    histogramDock_.reset();
    filterDock_.reset();
    sequenceSettingsDock_.reset();
    sequenceTimerDock_.reset();
    genericDocks_.clear();
    // A view still shared by a controller leaves the widget tree, so that only its last owner
    // destroys it; the others go here, before the child widgets.
    for (auto& view : liveViews_) {
        if (view.use_count() > 1) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    liveViews_.clear();
    selectedLiveView_ = nullptr;
    menuItems_.clear();
}

// --- Frame operations ---

void QtMainView::setTitle(const std::wstring& title) {
    setWindowTitle(QString::fromStdWString(title));
}

void QtMainView::setPositionSize(zorgx::Vec2<int> position, zorgx::Vec2<int> size) {
    resize(size.x, size.y);
    move(position.x, position.y);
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
        for (std::size_t i = 0; i < liveViews_.size(); ++i) {
            const std::shared_ptr<QtLiveView> view = liveViews_[i];
            view->onPaint();
        }
    }
    onUpdate(this);
    mainLoopBusy_ = false;
}

// --- Edge resizing ---

void QtMainView::calculateCursorPosition(const QPoint& point, const QRect& frame,
                                         Edge& edge) const {
    const int x = point.x();
    const int y = point.y();
    const int x0 = frame.x();
    const int y0 = frame.y();
    const int w = frame.width();
    const int h = frame.height();
    const int b = borderWidth_;
    auto in = [](int v, int low, int high) { return v >= low && v <= high; };

    if (in(x, x0 - b, x0 + b) && in(y, y0 + b, y0 + h - b)) {
        edge = Edge::Left;
    } else if (in(x, x0 + w - b, x0 + w) && in(y, y0 + b, y0 + h - b)) {
        edge = Edge::Right;
    } else if (in(x, x0 + b, x0 + w - b) && in(y, y0 + h - b, y0 + h)) {
        edge = Edge::Bottom;
    } else if (in(x, x0 + b, x0 + w - b) && in(y, y0, y0 + b)) {
        edge = Edge::Top;
    } else if (in(x, x0, x0 + b) && in(y, y0 + h - b, y0 + h)) {
        edge = Edge::BottomLeft;
    } else if (in(x, x0 + w - b, x0 + w) && in(y, y0 + h - b, y0 + h)) {
        edge = Edge::BottomRight;
    } else if (in(x, x0 + w - b, x0 + w) && in(y, y0, y0 + b)) {
        edge = Edge::TopRight;
    } else if (in(x, x0, x0 + b) && in(y, y0, y0 + b)) {
        edge = Edge::TopLeft;
    } else {
        edge = Edge::None;
    }
}

void QtMainView::updateCursorShape(const QPoint& global) {
    if (isFullScreen() || isMaximized()) {
        if (cursorChanged_) {
            unsetCursor();
        }
        return;
    }
    if (leftButtonPressed_) {
        return;
    }
    calculateCursorPosition(global, frameGeometry(), hoverEdge_);
    cursorChanged_ = true;
    switch (hoverEdge_) {
    case Edge::Left:
    case Edge::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Edge::Top:
    case Edge::Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case Edge::TopLeft:
    case Edge::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case Edge::TopRight:
    case Edge::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Edge::None:
        unsetCursor();
        cursorChanged_ = false;
        break;
    }
}

void QtMainView::mousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    leftButtonPressed_ = true;
    calculateCursorPosition(event->globalPos(), frameGeometry(), pressEdge_);
    if (pressEdge_ != Edge::None) {
        resizeRectangle_->setGeometry(frameGeometry());
    }
}

void QtMainView::mouseRealese(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftButtonPressed_ = false;
    }
}

void QtMainView::mouseMove(QMouseEvent* event) {
    if (!leftButtonPressed_) {
        updateCursorShape(event->globalPos());
        return;
    }
    if (pressEdge_ == Edge::None) {
        return;
    }
    const QRect previous = resizeRectangle_->geometry();
    int left = previous.left();
    int top = previous.top();
    int right = previous.right();
    int bottom = previous.bottom();
    const int x = event->globalPos().x();
    const int y = event->globalPos().y();
    switch (pressEdge_) {
    case Edge::Left:
        left = x;
        break;
    case Edge::Top:
        top = y;
        break;
    case Edge::Right:
        right = x;
        break;
    case Edge::Bottom:
        bottom = y;
        break;
    case Edge::TopLeft:
        left = x;
        top = y;
        break;
    case Edge::TopRight:
        right = x;
        top = y;
        break;
    case Edge::BottomLeft:
        left = x;
        bottom = y;
        break;
    case Edge::BottomRight:
        right = x;
        bottom = y;
        break;
    case Edge::None:
        break;
    }
    // The window can not grow narrower or lower than its minimum from the left or top side.
    if (right - left + 1 < minimumWidth()) {
        left = frameGeometry().left();
    } else if (bottom - top + 1 < minimumHeight()) {
        top = frameGeometry().top();
    }
    const QRect next(QPoint(left, top), QPoint(right, bottom));
    setGeometry(next);
    resizeRectangle_->setGeometry(next);
}

void QtMainView::mouseHover(QHoverEvent* event) {
    updateCursorShape(mapToGlobal(event->pos()));
}

void QtMainView::mouseLeave(QEvent*) {
    if (!leftButtonPressed_) {
        unsetCursor();
    }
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
    closeHistogramView();
    closeSequenceTimerView();
    closeSequenceSettingsView();
    closePropertyView();
    // The filter dock and the plug-ins' docks, once each, in the order they were opened.
    const std::vector<QDockWidget*> remaining = genericDocks_;
    for (QDockWidget* dock : remaining) {
        dock->close();
    }
    genericDocks_.clear();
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
