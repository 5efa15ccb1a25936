#pragma once

// ScriptAppInterface, the overlay plug-in's answers to what a device's scripts ask about the
// device, its live view, the mouse and the keys.

#include <memory>
#include <string>

#include "controllers/histogram.h"
#include "scripting/app_interface.h"

namespace zorgx {
class graphics_context;
}
namespace app {
class Histogram;
class LiveViewController;
class VideoDeviceController;
} // namespace app

namespace ScriptImpl {

// What one device's scripts learn about their device and its live view. The overlay plug-in
// refills it (under the device's script-manager lock) before the scripts draw and before the
// overlay dock initialises a script; between refills it keeps the last answers. Nothing here
// keeps the device, its live view or its input context alive: once one is gone, the questions
// about it get neutral answers (zero, false, the point unchanged, an empty text).
class ScriptAppInterface : public LuaContext::IAppInterface {
public:
    // Sets every answer source at once; the input context is the live view's.
    void refill(const std::shared_ptr<app::LiveViewController>& liveView,
                const std::shared_ptr<app::VideoDeviceController>& device,
                app::Histogram* histogram);

    app::Histogram* histogram() override;
    float liveViewZoomFactor() override;
    // Truncated toward zero.
    int liveViewAngle() override;
    bool liveViewVFlip() override;
    bool liveViewHFlip() override;
    zorgx::Vec2<float> windowPointFromDataPoint(zorgx::Vec2<float> point) override;
    zorgx::Vec2<float> dataPointFromWindowPoint(zorgx::Vec2<float> point) override;
    zorgx::Vec2<int> mousePosition() override;
    bool mouseDown(int button) override;
    bool keyDown(int key) override;
    zorgx::MouseState mouseState() override;
    std::wstring deviceName() override;
    std::wstring deviceSerial() override;
    std::wstring deviceVideoformat() override;
    zorgx::Vec2<int> deviceVideoformatSize() override;
    // The live views draw through the OpenGL back end; saved images and recorded frames do not.
    bool isLiveViewTarget(const zorgx::Graphics& graphics) override;

    std::weak_ptr<app::LiveViewController> liveViewController;
    std::weak_ptr<app::VideoDeviceController> deviceController;
    // The histogram of the device's instance in the model; not owned, null without one.
    app::Histogram* deviceHistogram = nullptr;
    // The keyboard and mouse state of the device's live view.
    std::weak_ptr<zorgx::graphics_context> liveViewContext;
};

} // namespace ScriptImpl
