// Refilling ScriptAppInterface from the device and its live view, and the neutral answers once
// either is gone.

#include "app/plugins/overlay/script_app_interface.h"

#include <exception>

#include "app_core/live_view.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "zorgx/graphics.h"
#include "zorgx/graphics_context.h"
#include "zorgx/opengl/gl_graphics.h"

namespace ScriptImpl {

namespace {

// The live view's input context; none for a view without one.
std::shared_ptr<zorgx::graphics_context>
inputContextOf(const std::shared_ptr<app::LiveViewController>& liveView) {
    // A null controller and a controller without a view both end here with no context, so refill
    // can always store the result.
    const auto view = liveView ? liveView->view() : nullptr;
    if (!view) {
        return nullptr;
    }
    // A view whose graphicsContext throws a std::exception counts as having no input context, so
    // refill itself does not fail on it.
    try {
        return view->graphicsContext();
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

// Only weak references and a raw histogram pointer are kept, so later calls go through lock() and
// fall back to neutral answers once an object is destroyed.
void ScriptAppInterface::refill(const std::shared_ptr<app::LiveViewController>& liveView,
                                const std::shared_ptr<app::VideoDeviceController>& device,
                                app::Histogram* histogram) {
    liveViewController = liveView;
    deviceController = device;
    deviceHistogram = histogram;
    // The context is looked up once per refill: a context the view gets afterwards is not seen
    // until the next refill.
    liveViewContext = inputContextOf(liveView);
}

app::Histogram* ScriptAppInterface::histogram() {
    return deviceHistogram;
}

float ScriptAppInterface::liveViewZoomFactor() {
    // Each call locks afresh, so a live view destroyed between refills gives 0.0f from then on.
    const auto view = liveViewController.lock();
    return view ? view->zoomValue() : 0.0f;
}

int ScriptAppInterface::liveViewAngle() {
    const auto view = liveViewController.lock();
    return view ? static_cast<int>(view->rotationValue()) : 0;
}

bool ScriptAppInterface::liveViewVFlip() {
    const auto view = liveViewController.lock();
    return view && view->verticalFlipValue();
}

bool ScriptAppInterface::liveViewHFlip() {
    const auto view = liveViewController.lock();
    return view && view->horizontalFlipValue();
}

zorgx::Vec2<float> ScriptAppInterface::windowPointFromDataPoint(zorgx::Vec2<float> point) {
    const auto view = liveViewController.lock();
    // Without a live view the mapping is the identity, so a script's coordinates pass through
    // unchanged rather than collapsing to a fixed point.
    return view ? view->WindowPointFromDataPoint(point) : point;
}

zorgx::Vec2<float> ScriptAppInterface::dataPointFromWindowPoint(zorgx::Vec2<float> point) {
    const auto view = liveViewController.lock();
    return view ? view->DataPointFromWindowPoint(point) : point;
}

zorgx::Vec2<int> ScriptAppInterface::mousePosition() {
    // Goes through mouseState, so without a context this is the x and y of a default-constructed
    // MouseState.
    const zorgx::MouseState mouse = mouseState();
    return {mouse.x, mouse.y};
}

bool ScriptAppInterface::mouseDown(int button) {
    const auto context = liveViewContext.lock();
    if (!context) {
        return false;
    }
    const zorgx::MouseState mouse = context->get_mouse_state();
    // Buttons read 0 while pressed.
    switch (button) {
    // Button numbers map 1 to left, 2 to middle and 3 to right; any other number, such as 0 or 4,
    // reads as not pressed.
    case 1:
        return mouse.left == 0;
    case 2:
        return mouse.middle == 0;
    case 3:
        return mouse.right == 0;
    default:
        return false;
    }
}

bool ScriptAppInterface::keyDown(int key) {
    const auto context = liveViewContext.lock();
    // The key test only runs on a locked context; without one every key reads as up.
    return context && context->keyDown(key);
}

zorgx::MouseState ScriptAppInterface::mouseState() {
    const auto context = liveViewContext.lock();
    // A value-initialized MouseState is the neutral answer when the live view's context is gone.
    return context ? context->get_mouse_state() : zorgx::MouseState{};
}

std::wstring ScriptAppInterface::deviceName() {
    const auto device = deviceController.lock();
    return device ? device->device_id.name : std::wstring();
}

std::wstring ScriptAppInterface::deviceSerial() {
    const auto device = deviceController.lock();
    return device ? device->device_id.serial : std::wstring();
}

std::wstring ScriptAppInterface::deviceVideoformat() {
    const auto device = deviceController.lock();
    return device ? device->videoformat() : std::wstring();
}

zorgx::Vec2<int> ScriptAppInterface::deviceVideoformatSize() {
    const auto device = deviceController.lock();
    if (!device) {
        return {0, 0};
    }
    const auto format = device->videoformatCurrent();
    // The current format's width and height are cast to int for the script side.
    return {static_cast<int>(format.width), static_cast<int>(format.height)};
}

bool ScriptAppInterface::isLiveViewTarget(const zorgx::Graphics& graphics) {
    // Decided by the type of the graphics' back end alone: only a driver that is a glGraphics
    // counts, and a null driver gives false because dynamic_cast of a null pointer is null.
    return dynamic_cast<zorgx::OpenGL::glGraphics*>(graphics.driver().get()) != nullptr;
}

} // namespace ScriptImpl
