#pragma once

// An application interface for scripts whose answers the test sets, and which treats one chosen
// Graphics as the live view.

#include <string>

#include "controllers/histogram.h"
#include "scripting/app_interface.h"
#include "zorgx/graphics_context.h"

namespace scripting_test {

// Image point p is shown at window point 2·p + (10, 20).
class FakeAppInterface : public LuaContext::IAppInterface {
public:
    float liveViewZoomFactor() override { return zoom; }
    int liveViewAngle() override { return angle; }
    bool liveViewVFlip() override { return vflip; }
    bool liveViewHFlip() override { return hflip; }
    zorgx::Vec2<float> windowPointFromDataPoint(zorgx::Vec2<float> p) override {
        return {2.0f * p.x + 10.0f, 2.0f * p.y + 20.0f};
    }
    zorgx::Vec2<float> dataPointFromWindowPoint(zorgx::Vec2<float> p) override {
        return {(p.x - 10.0f) / 2.0f, (p.y - 20.0f) / 2.0f};
    }
    zorgx::Vec2<int> mousePosition() override { return {mouse.x, mouse.y}; }
    bool mouseDown(int) override { return false; }
    bool keyDown(int) override { return false; }
    zorgx::MouseState mouseState() override { return mouse; }
    std::wstring deviceName() override { return name; }
    std::wstring deviceSerial() override { return serial; }
    std::wstring deviceVideoformat() override { return format; }
    zorgx::Vec2<int> deviceVideoformatSize() override { return formatSize; }
    app::Histogram* histogram() override { return deviceHistogram; }
    bool isLiveViewTarget(const zorgx::Graphics& g) override { return &g == liveView; }

    float zoom = 1.5f;
    int angle = 0;
    bool vflip = false;
    bool hflip = true;
    zorgx::MouseState mouse = zorgx::MouseState::released();
    std::wstring name = L"Cam\u00e9ra";
    std::wstring serial = L"12345";
    std::wstring format = L"RGB32 (640x480)";
    zorgx::Vec2<int> formatSize{640, 480};
    app::Histogram ownHistogram;
    // The device's histogram; null for a device without one.
    app::Histogram* deviceHistogram = &ownHistogram;
    // The Graphics that stands for the live view; any other is a saved image or a frame.
    const zorgx::Graphics* liveView = nullptr;
};

} // namespace scripting_test
