// Resizing a frameless window by its edges and corners: the edge under the cursor, the resize
// cursors and the drag.
#pragma once

#include <memory>

class QEvent;
class QHoverEvent;
class QMouseEvent;
class QPoint;
class QRect;
class QRubberBand;
class QWidget;

namespace app {

// Watches the mouse over a frameless window and resizes it when the user drags one of its edges
// or corners (a zone of borderWidth pixels along the frame). GUI thread only.
class QtFrameResizer {
public:
    // The part of the frame under the cursor; one value at a time.
    enum class Edge : int {
        None = 0,
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
        TopLeft = 16,
        TopRight = 32,
        BottomLeft = 64,
        BottomRight = 128,
    };

    // The window must outlive the resizer.
    explicit QtFrameResizer(QWidget& window);
    ~QtFrameResizer();
    QtFrameResizer(const QtFrameResizer&) = delete;
    QtFrameResizer& operator=(const QtFrameResizer&) = delete;

    void setBorderWidth(int width) { borderWidth_ = width; }
    int borderWidth() const { return borderWidth_; }
    // The edge of the frame rectangle that the global point lies on.
    void calculateCursorPosition(const QPoint& point, const QRect& frame, Edge& edge) const;
    void updateCursorShape(const QPoint& global);
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseHover(QHoverEvent* event);
    void mouseLeave(QEvent* event);

    Edge hoverEdge() const { return hoverEdge_; }
    Edge pressEdge() const { return pressEdge_; }

private:
    QWidget& window_;
    // Holds the rectangle of the resize in progress; never shown.
    std::unique_ptr<QRubberBand> resizeRectangle_;
    bool cursorChanged_ = false;
    bool leftButtonPressed_ = false;
    Edge pressEdge_ = Edge::None;
    Edge hoverEdge_ = Edge::None;
    int borderWidth_ = 5;
};

} // namespace app
