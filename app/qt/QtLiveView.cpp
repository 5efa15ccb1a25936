// The OpenGL live-view widget: its drawing objects, the paint with its border, and mouse, wheel
// and key events in physical pixels.

#include "app/qt/QtLiveView.h"

#include <cmath>

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QWheelEvent>

#include "app/qt/QtGraphicsContext.h"
#include "app_core/application_context.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/gui.h"
#include "zorgx/opengl/gl_graphics.h"

namespace app {

QtLiveView::QtLiveView(QWidget* parent) : QOpenGLWidget(parent) {
    setStyleSheet(QStringLiteral("QOpenGLWidget {border: 1px solid  #3f3f46;}"));
    context_ = std::make_shared<QtView::QtGraphicsContext>(this);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MouseTracking);
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    setFocusPolicy(Qt::ClickFocus);
}

QtLiveView::~QtLiveView() {
    releaseDrawing();
    // The base class destroys the context after this part is gone: no call back into it.
    disconnect(contextDestroyed_);
}

void QtLiveView::releaseDrawing() {
    std::lock_guard lock(mutex_);
    initialized_ = false;
    if (!driver_ && !gui_) {
        return;
    }
    // GL objects go while the view's context is current; the toolkit's images are GL objects
    // too, so it goes here as well, after the drawing objects, without drawing.
    const bool current = context() != nullptr && context()->isValid();
    if (current) {
        makeCurrent();
    }
    graphics_.reset();
    driver_.reset();
    if (gui_) {
        gui_->deinitialize();
        gui_.reset();
    }
    if (current) {
        doneCurrent();
    }
}

std::shared_ptr<zorgx::graphics_context> QtLiveView::graphicsContext() {
    return context_;
}

void QtLiveView::onPaint() {
    update();
}

void QtLiveView::initializeGL() {
    // Qt drops the widget's context when the widget moves to another window; the GL objects of
    // the old context must go with it, not later in the new one, where their names may already
    // stand for new objects.
    disconnect(contextDestroyed_);
    contextDestroyed_ =
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { releaseDrawing(); });
    driver_ = std::make_shared<zorgx::OpenGL::glGraphics>();
    graphics_ = std::make_shared<zorgx::Graphics>(driver_, context_);
    auto gui = std::make_unique<zorgx::gui>();
    gui->initialize(*graphics_);
    gui_ = std::move(gui);
    initialized_ = true;
}

void QtLiveView::resizeGL(int width, int height) {
    displayScale_ = 1.0f;
    const auto application = application::context();
    // Without an application context the default of the Qt context holds: scaling on.
    if (!application || application->highDpiScalingEnabled()) {
        displayScale_ = static_cast<float>(devicePixelRatioF());
    }
    displaySize_ = {static_cast<float>(width) * displayScale_,
                    static_cast<float>(height) * displayScale_};
    context_->onResize(static_cast<int>(displaySize_.x), static_cast<int>(displaySize_.y));
}

void QtLiveView::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    onResize(this, event->size().width(), event->size().height());
}

void QtLiveView::paintGL() {
    std::lock_guard lock(mutex_);
    if (!initialized_) {
        return;
    }
    makeCurrent();
    // Qt renders the widget into a framebuffer object of its own, which changes with the size.
    static_cast<zorgx::OpenGL::glGraphics*>(driver_.get())
        ->setDefaultFramebuffer(defaultFramebufferObject());
    const int width = static_cast<int>(displaySize_.x);
    const int height = static_cast<int>(displaySize_.y);
    zorgx::Graphics& g = *graphics_;
    g.setViewport(0, 0, width, height);
    g.setScissor(0, 0, width, height);
    g.clear(37, 37, 38);
    g.setBlend(zorgx::BLEND_NONE);
    g.setColor(static_cast<int>(0xffffffff));

    g.pushTransform();
    onDraw(this, g);
    g.popTransform();

    paintBorder(width, height);
    g.flush();
    fireKeyEvents();
    context_->update_events();
}

void QtLiveView::paintBorder(int width, int height) {
    zorgx::Graphics& g = *graphics_;
    const int b = static_cast<int>(std::ceil(displayScale_)) + (selected_ ? 1 : 0);
    g.setBlend(zorgx::BLEND_NONE);
    g.setColor(selected_ ? selectedBorderColor : borderColor);
    g.drawRectangle(0, 0, width, b);
    g.drawRectangle(0, height - b, width, b);
    g.drawRectangle(width - b, 0, b, height);
    g.drawRectangle(0, 0, b, height);
}

void QtLiveView::fireKeyEvents() {
    zorgx::IKeys* keys = context_.get();
    for (int k = 0; k < keyCount; ++k) {
        const bool down = context_->keyDown(k);
        const bool before = keyTable_[static_cast<std::size_t>(k)];
        if (down && !before) {
            onKeyDown(this, keys);
        } else if (!down && before) {
            onKeyUp(this, keys);
        }
        keyTable_[static_cast<std::size_t>(k)] = down;
        const int hits = context_->keyHit(k);
        for (int i = 0; i < hits && !onKeyHit.empty(); ++i) {
            onKeyHit(this, keys);
        }
    }
}

zorgx::Vec2<float> QtLiveView::physical(const QPointF& position) const {
    return {static_cast<float>(position.x()) * displayScale_,
            static_cast<float>(position.y()) * displayScale_};
}

void QtLiveView::updateMouseState(QMouseEvent* event) {
    const std::int32_t state = event->type() == QEvent::MouseButtonPress ? 0 : 1;
    switch (event->button()) {
    case Qt::LeftButton:
        mouse_.left = state;
        break;
    case Qt::RightButton:
        mouse_.right = state;
        break;
    case Qt::MiddleButton:
        mouse_.middle = state;
        break;
    default:
        break;
    }
    const zorgx::Vec2<float> p = physical(event->localPos());
    mouse_.x = static_cast<std::int32_t>(p.x);
    mouse_.y = static_cast<std::int32_t>(p.y);
}

void QtLiveView::mousePressEvent(QMouseEvent* event) {
    if (press_callback) {
        press_callback(this);
    }
    // The toolkit takes the press where it happened, whatever moves came before it.
    const zorgx::Vec2<float> at = physical(event->localPos());
    context_->onMouseMove(static_cast<int>(at.x), static_cast<int>(at.y));
    context_->onMousePress(event);
    rightDrag_ = event->button() == Qt::RightButton;
    lastDragPoint_ = at;
    updateMouseState(event);
    onMouseClick(this, mouse_);
    event->accept();
}

void QtLiveView::mouseReleaseEvent(QMouseEvent* event) {
    const zorgx::Vec2<float> at = physical(event->localPos());
    context_->onMouseMove(static_cast<int>(at.x), static_cast<int>(at.y));
    context_->onMouseReleased(event);
    rightDrag_ = false;
    updateMouseState(event);
    onMouseUp(this, mouse_);
    event->accept();
}

void QtLiveView::mouseMoveEvent(QMouseEvent* event) {
    cursor_ = physical(event->localPos());
    updateMouseState(event);
    context_->onMouseMove(static_cast<int>(cursor_.x), static_cast<int>(cursor_.y));
    if (rightDrag_) {
        // A drag that began exactly at (0, 0) reports its first step as none.
        if (lastDragPoint_.x != 0.0f || lastDragPoint_.y != 0.0f) {
            onRightButtonDrag(this, zorgx::Vec2<float>{cursor_.x - lastDragPoint_.x,
                                                       cursor_.y - lastDragPoint_.y});
        }
        lastDragPoint_ = cursor_;
    }
    onMouseMove(this, mouse_);
    event->accept();
}

void QtLiveView::wheelEvent(QWheelEvent* event) {
    context_->onMouseScroll(event);
    if (event->angleDelta().y() < 0) {
        onWheelDown(this, cursor_);
    } else {
        onWheelUp(this, cursor_);
    }
    event->accept();
}

} // namespace app
