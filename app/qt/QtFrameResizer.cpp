// Resizing the frameless main window by its edges and corners.
#include "app/qt/QtFrameResizer.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

namespace app {

// Lets a frameless window be resized by dragging its edges and corners. Hover and button-free
// mouse moves feed updateCursorShape, which picks the resize cursor from the edge under the
// pointer. mousePress records the edge where the left button went down and copies the frame into
// resizeRectangle_, the running rectangle of the drag. Each move while pressed shifts that edge's
// sides to the pointer and applies the result to the window, until mouseRelease ends the drag. No
// resize cursor is shown while the window is maximized or full screen.
QtFrameResizer::QtFrameResizer(QWidget& window)
    : window_(window), resizeRectangle_(std::make_unique<QRubberBand>(QRubberBand::Rectangle)) {}

QtFrameResizer::~QtFrameResizer() = default;

// Sides are tested before corners and bounds are inclusive. Example with x0 = 100, w = 400, b = 5:
// x = 102, y = y0 + 50 gives Left, while x = 102, y = y0 + 2 misses Left's y range (from y0 + 5)
// and ends as TopLeft.
void QtFrameResizer::calculateCursorPosition(const QPoint& point, const QRect& frame,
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

void QtFrameResizer::updateCursorShape(const QPoint& global) {
    // In maximized or full-screen state, a cursor set earlier is cleared and no edge is computed.
    if (window_.isFullScreen() || window_.isMaximized()) {
        if (cursorChanged_) {
            window_.unsetCursor();
        }
        return;
    }
    // During a drag the cursor chosen before the press stays, even when the pointer leaves the
    // band.
    if (leftButtonPressed_) {
        return;
    }
    calculateCursorPosition(global, window_.frameGeometry(), hoverEdge_);
    // Records that this resizer set the cursor; the None case clears it again.
    cursorChanged_ = true;
    switch (hoverEdge_) {
    case Edge::Left:
    case Edge::Right:
        window_.setCursor(Qt::SizeHorCursor);
        break;
    case Edge::Top:
    case Edge::Bottom:
        window_.setCursor(Qt::SizeVerCursor);
        break;
    case Edge::TopLeft:
    case Edge::BottomRight:
        window_.setCursor(Qt::SizeFDiagCursor);
        break;
    case Edge::TopRight:
    case Edge::BottomLeft:
        window_.setCursor(Qt::SizeBDiagCursor);
        break;
    case Edge::None:
        window_.unsetCursor();
        cursorChanged_ = false;
        break;
    }
}

void QtFrameResizer::mousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    leftButtonPressed_ = true;
    // The press edge holds for the whole drag; a press away from the border (None) makes later
    // moves do nothing.
    calculateCursorPosition(event->globalPos(), window_.frameGeometry(), pressEdge_);
    if (pressEdge_ != Edge::None) {
        resizeRectangle_->setGeometry(window_.frameGeometry());
    }
}

void QtFrameResizer::mouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftButtonPressed_ = false;
    }
}

void QtFrameResizer::mouseMove(QMouseEvent* event) {
    if (!leftButtonPressed_) {
        updateCursorShape(event->globalPos());
        return;
    }
    if (pressEdge_ == Edge::None) {
        return;
    }
    // QRect's right() and bottom() are inclusive, hence the + 1 below. Example: dragging Left from
    // left 100, right 499 to x = 150 gives width 499 - 150 + 1 = 350.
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
    if (right - left + 1 < window_.minimumWidth()) {
        left = window_.frameGeometry().left();
    } else if (bottom - top + 1 < window_.minimumHeight()) {
        top = window_.frameGeometry().top();
    }
    const QRect next(QPoint(left, top), QPoint(right, bottom));
    // Both get the same rectangle, so the next move starts from where this one ended.
    window_.setGeometry(next);
    resizeRectangle_->setGeometry(next);
}

void QtFrameResizer::mouseHover(QHoverEvent* event) {
    // Hover positions are widget-relative; mapping them to global matches the global frameGeometry
    // used by the edge test.
    updateCursorShape(window_.mapToGlobal(event->pos()));
}

void QtFrameResizer::mouseLeave(QEvent*) {
    // Keeps the resize cursor while a drag carries the pointer outside the window.
    if (!leftButtonPressed_) {
        window_.unsetCursor();
    }
}

} // namespace app
