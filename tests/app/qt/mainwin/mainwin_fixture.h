#pragma once

// Shared by the window tests: the application context they run with. The Qt view tests'
// helpers (running the event loop, pictures for review) come with it.

#include <memory>
#include <string>

#include "app_core/application_context.h"
#include "fake_qt_context.h"
#include "qt_test_support.h"
#include "zorgx/opengl/pixelbuffer.h"

namespace mainwin_test {

// The Qt views' test context (pictures from the build's resource folder), with OpenGL pixel
// buffers for the live views' display buffers (made on the GUI thread inside a paint) and a
// switch for high-DPI scaling.
class WindowContext : public app_test::FakeQtContext {
public:
    bool highDpiScalingEnabled() override { return highDpi; }
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height, int stride,
                                                             zorgx::PixelFormat format) override {
        return std::make_shared<zorgx::OpenGL::Pixelbuffer>(
            static_cast<unsigned>(width), static_cast<unsigned>(height),
            static_cast<unsigned>(stride), format, 0u);
    }

    bool highDpi = true;
};

inline std::shared_ptr<WindowContext>& context() {
    static std::shared_ptr<WindowContext> instance;
    return instance;
}

inline void installContext() {
    context() = std::make_shared<WindowContext>();
    application::set_context(context());
}

} // namespace mainwin_test
