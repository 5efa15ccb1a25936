#pragma once

// IAppInterface, what the overlay scripts of one device may ask of the application: the device,
// its live view, the mouse over the view and the histogram.

#include <string>

#include "base/vec2.h"
#include "zorgx/keys.h"

namespace zorgx {
class Graphics;
}
namespace app {
class IHistogramCounts;
}

namespace LuaContext {

// What the scripts of one device may ask of the application: the device, its live view, the
// mouse over that view and the device's histogram. The overlay plug-in implements it per device
// and refreshes its answers before every drawing of the device's overlay; the host functions
// only read it.
//
// Every operation must answer without failing, also before the plug-in has filled in the device
// or the view (a script may ask from "onLoad" while its device is being opened): neutral answers
// (zero, false, the point unchanged, an empty text) serve then.
class IAppInterface {
public:
    virtual ~IAppInterface() = default;

    // The live view's zoom factor.
    virtual float liveViewZoomFactor() = 0;
    // The live view's rotation in whole degrees (0, 90, 180 or 270).
    virtual int liveViewAngle() = 0;
    virtual bool liveViewVFlip() = 0;
    virtual bool liveViewHFlip() = 0;
    // Image point to live-view window point, with the zoom, pan, rotation and flips shown now.
    virtual zorgx::Vec2<float> windowPointFromDataPoint(zorgx::Vec2<float> point) = 0;
    // Live-view window point to image point.
    virtual zorgx::Vec2<float> dataPointFromWindowPoint(zorgx::Vec2<float> point) = 0;
    // The mouse position in live-view window pixels.
    virtual zorgx::Vec2<int> mousePosition() = 0;
    // Button 1 left, 2 middle, 3 right: true while pressed; false for other numbers.
    virtual bool mouseDown(int button) = 0;
    // Whether the key (zorgx::Keys) is held over the live view.
    virtual bool keyDown(int key) = 0;
    // The live view's mouse snapshot; all zero when the view is gone.
    virtual zorgx::MouseState mouseState() = 0;
    virtual std::wstring deviceName() = 0;
    virtual std::wstring deviceSerial() = 0;
    // The name of the device's current video format.
    virtual std::wstring deviceVideoformat() = 0;
    // Width and height of the device's current video format.
    virtual zorgx::Vec2<int> deviceVideoformatSize() = 0;

    // The device's histogram; null when the device has none.
    virtual app::IHistogramCounts* histogram() = 0;

    // Whether the scripts draw on the device's live view through this Graphics (and not into a
    // saved image or a recorded frame). Only the live view maps image points to window points,
    // and only there do scripts draw while they have switched their overlay off.
    virtual bool isLiveViewTarget(const zorgx::Graphics& graphics) = 0;
};

} // namespace LuaContext
