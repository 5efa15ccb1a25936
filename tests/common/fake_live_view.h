#pragma once

// Live views without a display, for the live-view controller and for everything that maps
// points or draws through one (plug-ins, the measurement workspace):
//
//   auto view = std::make_shared<app_test::FakeLiveView>(800, 600);
//   auto controller = std::make_shared<app::LiveViewController>(view);
//   view->wheelUp({100, 100});            // fires the view's events like the Qt view does
//
//   app_test::DrawingLiveView drawing;   // also a Graphics over a recording driver and an
//   drawing.paint();                     // initialised toolkit, from the build's data folder
//   drawing.driver->callsNamed("drawString");

#include <memory>
#include <string>

#include <fmt/format.h>

#include "app_core/live_view.h"
#include "recording_driver.h"
#include "resource_folder.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/gui.h"
#include "zorgx/utils.h"

namespace app_test {

class FakeLiveView : public app::ILiveView {
public:
    FakeLiveView(float width = 800.0f, float height = 600.0f) : size{width, height} {}

    zorgx::Vec2<float> displaySize() override { return size; }
    void setSelected(bool selected_) override { selected = selected_; }
    zorgx::gui* gui_instance() override { return ui; }
    zorgx::Graphics* graphics() override { return g; }
    float displayScale() override { return scale; }

    // The view's events, fired as the Qt live view fires them.
    void resize(float width, float height) {
        size = {width, height};
        onResize(this, static_cast<int>(width / scale), static_cast<int>(height / scale));
    }
    void wheelUp(zorgx::Vec2<float> cursor) { onWheelUp(this, cursor); }
    void wheelDown(zorgx::Vec2<float> cursor) { onWheelDown(this, cursor); }
    void rightDrag(zorgx::Vec2<float> step) { onRightButtonDrag(this, step); }
    void mouseMove(int x, int y) {
        zorgx::MouseState mouse = zorgx::MouseState::released();
        mouse.x = x;
        mouse.y = y;
        onMouseMove(this, mouse);
    }
    void draw(zorgx::Graphics& graphics) { onDraw(this, graphics); }

    zorgx::Vec2<float> size;
    bool selected = false;
    float scale = 1.0f;
    zorgx::gui* ui = nullptr;
    zorgx::Graphics* g = nullptr;
};

// The recording driver with texts handed over whole: each drawString becomes one
// "drawString(text,x,y)" line instead of one image per glyph.
class TextRecordingDriver : public zorgx_test::RecordingDriver {
public:
    bool customStringRenderingAvailAble() override { return true; }
    void drawString(const std::wstring& text, float x, float y, const std::string&, int) override {
        calls.push_back(fmt::format("drawString({},{},{})", zorgx::wstring_to_utf8(text), x, y));
    }
};

// A fake live view that draws: a Graphics over the text-recording driver and a toolkit
// initialised on it with the build's resources (fonts, cursor, style sheet).
class DrawingLiveView : public FakeLiveView {
public:
    DrawingLiveView(float width = 800.0f, float height = 600.0f)
        : FakeLiveView(width, height), context(std::make_shared<zorgx_test::FakeContext>(
                                           static_cast<int>(width), static_cast<int>(height))),
          graphics_(driver, context) {
        g = &graphics_;
        toolkit.initialize(graphics_);
        ui = &toolkit;
        driver->clearCalls();
    }
    ~DrawingLiveView() override { toolkit.deinitialize(); }

    // One paint as the Qt view does it: the draw event with the view's graphics.
    void paint() { draw(graphics_); }

    ScopedResourceFolder resources{build_data_folder()};
    std::shared_ptr<TextRecordingDriver> driver = std::make_shared<TextRecordingDriver>();
    std::shared_ptr<zorgx_test::FakeContext> context;
    zorgx::Graphics graphics_;
    zorgx::gui toolkit;
};

} // namespace app_test
