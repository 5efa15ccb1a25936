#pragma once

// The OpenGL widget that shows one device's live image and turns Qt's mouse, wheel, key and
// resize events into live-view events.

#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include <QOpenGLWidget>

#include "app_core/live_view.h"
#include "base/vec2.h"
#include "zorgx/keys.h"

namespace zorgx {
class GraphicsDriver;
}

namespace app {

namespace QtView {
class QtGraphicsContext;
}

// The OpenGL widget that shows one device's live image. It holds no image logic: it owns the
// drawing objects of the view (graphics context, OpenGL driver, Graphics and a toolkit
// instance), turns Qt's mouse, wheel and resize events into ILiveView events with positions in
// physical pixels, paints by clearing, firing onDraw (the live-view controller draws there) and
// drawing its border, and after each paint reports the keys that went down, up or were hit
// since the previous paint.
class QtLiveView : public QOpenGLWidget, public ILiveView {
public:
    static constexpr int keyCount = 512;
    static constexpr int selectedBorderColor = static_cast<int>(0xff007acc);
    static constexpr int borderColor = static_cast<int>(0xff3f3f46);

    explicit QtLiveView(QWidget* parent);
    ~QtLiveView() override;

    // Schedules a repaint; the main loop calls it on every tick.
    void onPaint();

    zorgx::Vec2<float> displaySize() override { return displaySize_; }
    void setSelected(bool selected) override { selected_ = selected; }
    bool isSelected() const { return selected_; }
    zorgx::gui* gui_instance() override { return gui_.get(); }
    zorgx::Graphics* graphics() override { return graphics_.get(); }
    float displayScale() override { return displayScale_; }
    std::shared_ptr<zorgx::graphics_context> graphicsContext() override;

    // Called with the view on every mouse press, before anything else; the main window selects
    // the view there.
    std::function<void(QtLiveView*)> press_callback;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Releases the drawing objects and the toolkit with the view's context current.
    void releaseDrawing();
    void updateMouseState(QMouseEvent* event);
    zorgx::Vec2<float> physical(const QPointF& position) const;
    void paintBorder(int width, int height);
    void fireKeyEvents();

    std::unique_ptr<zorgx::gui> gui_;
    std::array<bool, keyCount> keyTable_{}; // the key-down state the previous paint saw
    std::shared_ptr<QtView::QtGraphicsContext> context_;
    std::shared_ptr<zorgx::GraphicsDriver> driver_;
    std::shared_ptr<zorgx::Graphics> graphics_;
    // Guards the drawing objects: a paint against the destructor releasing them.
    std::mutex mutex_;
    bool rightDrag_ = false;
    bool selected_ = false;
    bool initialized_ = false;
    float displayScale_ = 1.0f;
    zorgx::Vec2<float> displaySize_{0.0f, 0.0f};
    zorgx::Vec2<float> lastDragPoint_{0.0f, 0.0f};
    zorgx::Vec2<float> cursor_{0.0f, 0.0f};
    zorgx::MouseState mouse_ = zorgx::MouseState::released();
    QMetaObject::Connection contextDestroyed_;
};

} // namespace app
