#pragma once

// The application context of the capture tests: the Qt views' test context with OpenGL pixel
// buffers for the live views and an image-save dialog that answers with a prepared file.

#include <memory>
#include <string>

#include "app_core/application_context.h"
#include "fake_qt_context.h"
#include "zorgx/opengl/pixelbuffer.h"

namespace capture_test {

class CaptureContext : public app_test::FakeQtContext {
public:
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height, int stride,
                                                             zorgx::PixelFormat format) override {
        return std::make_shared<zorgx::OpenGL::Pixelbuffer>(
            static_cast<unsigned>(width), static_cast<unsigned>(height),
            static_cast<unsigned>(stride), format, 0u);
    }
    bool filename_dialog(const std::wstring&, std::wstring& path, std::wstring&) override {
        path = nextFile;
        return !path.empty();
    }

    std::wstring nextFile; // what the image-save dialog answers; empty: cancelled
};

inline std::shared_ptr<CaptureContext>& context() {
    static std::shared_ptr<CaptureContext> instance;
    return instance;
}

inline void installContext() {
    context() = std::make_shared<CaptureContext>();
    application::set_context(context());
}

} // namespace capture_test
