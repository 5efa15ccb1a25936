#pragma once

// ILiveView, the view that shows one device's live image and reports mouse and wheel input.

#include <memory>
#include <stdexcept>

#include "app_core/event.h"
#include "base/vec2.h"
#include "helper/device_id.h"
#include "zorgx/keys.h"

namespace zorgx {
class Graphics;
class gui;
class graphics_context;
} // namespace zorgx

namespace app {

// The view that shows one device's live image. It turns the user's mouse and wheel input into
// events with positions in physical pixels (logical pixels times displayScale()) and fires
// onDraw inside every paint, where the device's live-view controller draws the image and the
// overlays. The Qt live view implements it; tests use fakes.
class ILiveView : public IViewBase {
public:
    // The device whose image the view shows; set by the main view controller right after the
    // view was made.
    zor_imagesource::DeviceID deviceID;

    Event<zorgx::MouseState> onMouseMove;
    // Not fired by the Qt live view, which reports presses as onMouseClick.
    Event<zorgx::MouseState> onMouseDown;
    Event<zorgx::MouseState> onMouseUp;
    Event<zorgx::MouseState> onMouseClick;
    // Fired after a paint from the key state the view collected, with its graphics context.
    Event<zorgx::IKeys*> onKeyDown;
    Event<zorgx::IKeys*> onKeyUp;
    Event<zorgx::IKeys*> onKeyHit;
    // The cursor position.
    Event<zorgx::Vec2<float>> onWheelUp;
    Event<zorgx::Vec2<float>> onWheelDown;
    // The movement since the previous drag step.
    Event<zorgx::Vec2<float>> onRightButtonDrag;
    // The new width and height in logical pixels.
    Event<int, int> onResize;
    Event<zorgx::Graphics&> onDraw;

    // The drawable size in physical pixels.
    virtual zorgx::Vec2<float> displaySize() = 0;
    virtual void setSelected(bool selected) = 0;
    // The view's widget toolkit instance; null before the view was first initialised. GUI
    // thread only: the view replaces it (and destroys the old one) whenever its drawing surface
    // is made anew, and its controls are built and drawn on that thread.
    virtual zorgx::gui* gui_instance() = 0;
    // The view's drawing object; null before the view was first initialised.
    virtual zorgx::Graphics* graphics() { return nullptr; }
    // Physical pixels per logical pixel.
    virtual float displayScale() { return 1.0f; }
    virtual std::shared_ptr<zorgx::graphics_context> graphicsContext() {
        throw std::runtime_error("ILiveView::graphicsContext -> Not implemented");
    }
};

} // namespace app
