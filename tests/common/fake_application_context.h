/*
 * Stands in for the application context in model tests. Graphics made over an image in memory draw
 * through a driver that logs every call and fills rectangles straight into the image's own pixel
 * bytes, so overlays burned into saved images can be checked in the files. Every dialog answers as
 * cancelled. graphicsFromImageDesc counts the surfaces it makes and records the colour order it
 * was asked for.
 */
#pragma once

// An application context for model tests: drawing over an image in memory goes through a driver
// that logs every call and fills rectangles straight into the image's RGBA pixels, so overlays
// burned into saved images can be checked in the files.

#include <algorithm>
#include <atomic>
#include <memory>

#include "app_core/application_context.h"
#include "recording_driver.h"

namespace app_test {

class PixelDriver : public zorgx_test::RecordingDriver {
public:
    // Keeps a copy of the descriptor, whose data pointer still points into the caller's pixels, so
    // drawing lands in the caller's image.
    explicit PixelDriver(zor_imagesource::image_descriptor image_) : image(image_) {}

    void setColor(float r, float g, float b) override {
        RecordingDriver::setColor(r, g, b);
        // Each float is truncated to a byte, so colours are taken in 0 to 255, not 0 to 1: 200.7
        // becomes 200.
        colour = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                  static_cast<std::uint8_t>(b)};
    }
    // Axis-aligned rectangles under a translation, in red, green, blue, alpha pixels.
    void drawRectangle(float x, float y, float w, float h) override {
        RecordingDriver::drawRectangle(x, y, w, h);
        // Only the translation of the matrix is applied, and the edges are clipped to the image.
        // With tx 10, x 5 and w 20 on a 32-pixel-wide image, columns 15 to 31 are filled, since
        // right is min(32, 35).
        const int left = std::max(0, static_cast<int>(matrix.tx + x));
        const int top = std::max(0, static_cast<int>(matrix.ty + y));
        const int right = std::min<int>(image.width, static_cast<int>(matrix.tx + x + w));
        const int bottom = std::min<int>(image.height, static_cast<int>(matrix.ty + y + h));
        // The descriptor holds its pixels as const, but the driver writes into them so a test can
        // read the overlay back.
        auto* pixels = const_cast<std::uint8_t*>(image.data);
        for (int row = top; row < bottom; ++row) {
            for (int column = left; column < right; ++column) {
                // Four bytes per pixel. A row starts at a multiple of the pitch, which may be
                // wider than width times 4.
                std::uint8_t* p = pixels + static_cast<std::size_t>(row) * image.pitch + column * 4;
                p[0] = colour[0];
                p[1] = colour[1];
                // Only the red, green and blue bytes are written. The fourth byte of each pixel
                // keeps whatever it held.
                p[2] = colour[2];
            }
        }
    }

    zor_imagesource::image_descriptor image;
    std::array<std::uint8_t, 3> colour{};
};

class FakeApplicationContext : public application::IApplicationContext {
public:
    void init(const std::string&) override {}
    void run(int, char**) override {}
    void exit() override {}
    std::pair<float, float> DPI() override { return {96.0f, 96.0f}; }
    bool highDpiScalingEnabled() override { return false; }
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int, int, int,
                                                             zorgx::PixelFormat) override {
        return nullptr;
    }
    std::shared_ptr<zorgx::Graphics> graphicsFromImageDesc(zor_imagesource::image_descriptor& image,
                                                           bool blue_first) override {
        ++surfaces;
        last_blue_first = blue_first;
        auto driver = std::make_shared<PixelDriver>(image);
        return std::make_shared<zorgx::Graphics>(
            driver, std::make_shared<zorgx_test::FakeContext>(static_cast<int>(image.width),
                                                              static_cast<int>(image.height)));
    }
    bool loadFileDialog(const std::wstring&, const std::wstring&, application::FileFilters,
                        std::wstring&, std::wstring&) override {
        return false;
    }
    bool saveFileDialog(const std::wstring&, const std::wstring&, application::FileFilters,
                        std::wstring&, std::wstring&) override {
        return false;
    }
    bool filename_dialog(const std::wstring&, std::wstring&, std::wstring&) override {
        return false;
    }
    bool folderDialog(const std::wstring&, std::wstring&) override { return false; }
    bool showInputDialog(std::wstring, std::wstring, std::wstring&) override { return false; }
    bool openFile(const std::wstring&) override { return true; }
    void closeApplication(int) override {}
    void restartApplication(int, char**) override {}

    // Atomic, so the test thread can read these counters without a data race while another thread
    // makes surfaces.
    std::atomic<int> surfaces{0};
    std::atomic<bool> last_blue_first{true};
};

} // namespace app_test
