#pragma once

// A graphics driver that logs every call, an image type for it and a graphics context with a
// settable size, so code that draws through zorgx::Graphics can be tested without a display:
//
//   auto driver = std::make_shared<zorgx_test::RecordingDriver>();
//   auto context = std::make_shared<zorgx_test::FakeContext>(640, 480);
//   zorgx::Graphics g(driver, context);
//   driver->clearCalls();
//   ... draw ...
//   EXPECT_EQ(driver->calls, (std::vector<std::string>{"setMatrix(1,0,0,1,0,0)", ...}));
//
// Each call is one line "name(arg,arg,...)" with numbers in their shortest form (255, 0.5).
// Images are written as #<id>, the order of creation by this driver starting at 1.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zorgx/graphics_context.h"
#include "zorgx/graphics_driver.h"
#include "zorgx/image.h"
#include "zorgx/mouse_event_queue.h"

namespace zorgx_test {

// An image of the recording driver: keeps its size, format, flags, handle and the bytes last
// uploaded (tightly packed lines).
class RecordingImage : public zorgx::Image {
public:
    RecordingImage(int id, int width, int height, zorgx::PixelFormat format,
                   zorgx::TextureFlags flags)
        : id(id), width(width), height(height), format(format), flags(flags) {}

    unsigned getInternal(unsigned) const override { return static_cast<unsigned>(id); }
    zorgx::PixelFormat getFormat() const override { return format; }
    zorgx::TextureFlags getFlags() const override { return flags; }
    zorgx::Vec2<int> size() const override { return {width, height}; }
    void setHandle(float x, float y) override { handlePoint = {x, y}; }
    zorgx::Vec2<float> handle() const override { return handlePoint; }
    void updateContent(void* data, int w, int h, int bytesPerLine, zorgx::PixelFormat f,
                       unsigned) override {
        width = w;
        height = h;
        format = f;
        ++uploads;
        const int line = std::min(bytesPerLine, w * bytes_per_pixel(f));
        pixels.resize(static_cast<std::size_t>(std::max(line, 0) * std::max(h, 0)));
        const auto* src = static_cast<const std::uint8_t*>(data);
        for (int row = 0; row < h && line > 0; ++row) {
            std::memcpy(pixels.data() + static_cast<std::size_t>(row) * line,
                        src + static_cast<std::size_t>(row) * bytesPerLine, line);
        }
        lineBytes = line;
    }
    void updateContent(const zorgx::IImageBuffer& buffer, unsigned index) override {
        updateContent(buffer.data(), buffer.width(), buffer.height(), buffer.stride(),
                      buffer.format(), index);
    }

    // Byte k of pixel (x, y) of the last upload.
    std::uint8_t byte(int x, int y, int k) const {
        return pixels[static_cast<std::size_t>(y) * lineBytes +
                      static_cast<std::size_t>(x) * bytes_per_pixel(format) + k];
    }

    static int bytes_per_pixel(zorgx::PixelFormat f) {
        switch (f) {
        case zorgx::PixelFormat::RGB24:
            return 3;
        case zorgx::PixelFormat::RGB32:
            return 4;
        case zorgx::PixelFormat::RGB64:
            return 8;
        case zorgx::PixelFormat::MONO16:
        case zorgx::PixelFormat::RGGB16:
        case zorgx::PixelFormat::GRBG16:
        case zorgx::PixelFormat::GBRG16:
        case zorgx::PixelFormat::BGGR16:
        case zorgx::PixelFormat::YUV422:
            return 2;
        default:
            return 1;
        }
    }

    int id;
    int width;
    int height;
    zorgx::PixelFormat format;
    zorgx::TextureFlags flags;
    zorgx::Vec2<float> handlePoint{};
    std::vector<std::uint8_t> pixels;
    int lineBytes = 0;
    int uploads = 0;
};

class RecordingDriver : public zorgx::GraphicsDriver {
public:
    // Every call, in order.
    std::vector<std::string> calls;
    // Images made by this driver, in order of creation. Images made by createImage_unique are
    // not kept alive here: look at them only while their owner holds them.
    std::vector<std::shared_ptr<RecordingImage>> images;
    // The last matrix given to setMatrix.
    zorgx::Transform2d matrix;

    void clearCalls() { calls.clear(); }
    // The calls whose name is name (the text before "(").
    std::vector<std::string> callsNamed(const std::string& name) const {
        std::vector<std::string> result;
        for (const auto& c : calls) {
            if (c.compare(0, name.size() + 1, name + "(") == 0) {
                result.push_back(c);
            }
        }
        return result;
    }
    std::size_t count(const std::string& name) const { return callsNamed(name).size(); }
    // The numeric arguments of every call named name, in order.
    std::vector<std::vector<float>> argumentsOf(const std::string& name) const {
        std::vector<std::vector<float>> result;
        for (const auto& call : callsNamed(name)) {
            std::vector<float> values;
            std::string inner = call.substr(call.find('(') + 1);
            inner.pop_back();
            std::stringstream stream(inner);
            std::string item;
            while (std::getline(stream, item, ',')) {
                // Images (#<id>, null) are not numbers.
                if (item.empty() || item[0] == '#' || item == "null") {
                    continue;
                }
                values.push_back(std::stof(item));
            }
            result.push_back(values);
        }
        return result;
    }

    std::unique_ptr<zorgx::Image> createImage_unique(int width, int height,
                                                     zorgx::PixelFormat format,
                                                     zorgx::TextureFlags flags) override {
        const int id = static_cast<int>(images.size()) + 1;
        log("createImage_unique", width, height, static_cast<int>(format), static_cast<int>(flags));
        auto image = std::make_unique<RecordingImage>(id, width, height, format, flags);
        // The owner holds the unique pointer; keep a non-owning alias for inspection.
        images.push_back(
            std::shared_ptr<RecordingImage>(std::shared_ptr<RecordingImage>{}, image.get()));
        return image;
    }
    std::shared_ptr<zorgx::Image> createImage(int width, int height, zorgx::PixelFormat format,
                                              zorgx::TextureFlags flags) override {
        const int id = static_cast<int>(images.size()) + 1;
        log("createImage", width, height, static_cast<int>(format), static_cast<int>(flags));
        auto image = std::make_shared<RecordingImage>(id, width, height, format, flags);
        images.push_back(image);
        return image;
    }
    bool isValid() override {
        log("isValid");
        return true;
    }
    void flush() override { log("flush"); }
    void flip() override { log("flip"); }
    void clear(float r, float g, float b) override { log("clear", r, g, b); }
    void setTarget(zorgx::Image* image) override { log("setTarget", name(image)); }
    void setViewport(int x, int y, int w, int h) override { log("setViewport", x, y, w, h); }
    void setScissor(int x, int y, int w, int h) override { log("setScissor", x, y, w, h); }
    void setMatrix(const zorgx::Transform2d& t) override {
        matrix = t;
        log("setMatrix", t.a, t.b, t.c, t.d, t.tx, t.ty);
    }
    void setFilter(zorgx::FilterMode mode) override { log("setFilter", static_cast<int>(mode)); }
    void setBlend(zorgx::BlendMode mode) override { log("setBlend", static_cast<int>(mode)); }
    void setAlpha(float alpha) override { log("setAlpha", alpha); }
    void setColor(float r, float g, float b) override { log("setColor", r, g, b); }
    void drawImage(const zorgx::Image* image, float x, float y) override {
        log("drawImage", name(image), x, y);
    }
    void drawImage(const zorgx::Image* image, float x, float y, float sx, float sy, float sw,
                   float sh) override {
        log("drawImage", name(image), x, y, sx, sy, sw, sh);
    }
    void drawLine(float x1, float y1, float x2, float y2, float width) override {
        log("drawLine", x1, y1, x2, y2, width);
    }
    void drawRectangle(float x, float y, float w, float h) override {
        log("drawRectangle", x, y, w, h);
    }
    std::string deviceName() override {
        log("deviceName");
        return "Recording Driver";
    }

private:
    static std::string name(const zorgx::Image* image) {
        if (!image) {
            return "null";
        }
        return "#" + std::to_string(image->getInternal(0));
    }

    template <typename... Args>
    void log(const char* call, const Args&... args) {
        std::string line = call;
        line += "(";
        bool first = true;
        ((line += (first ? "" : ","), line += fmt::format("{}", args), first = false), ...);
        line += ")";
        calls.push_back(std::move(line));
    }
};

// A context with a size set by the test, key and mouse state as the Qt context keeps them, and
// resize() to raise the resize notification.
class FakeContext : public zorgx::graphics_context {
public:
    FakeContext(int width, int height) : w(width), h(height) {}

    void resize(int width, int height) {
        w = width;
        h = height;
        if (resize_callback) {
            resize_callback(width, height);
        }
    }

    bool keyDown(int key) override { return keys[index(key)] != 0; }
    int keyHit(int key) override { return static_cast<int>(hits[index(key)]); }
    void initialize(int, int, bool, bool) override {}
    void terminate() override {}
    void update_events() override {
        hits.fill(0);
        mouse.wheel = 0.0f;
        events.clear();
    }
    void swap_buffers(bool) override {}
    bool is_valid() override { return true; }
    zorgx::MouseState get_mouse_state() override { return mouse; }
    std::vector<zorgx::MouseState> take_mouse_events() override { return events.take(); }
    // The mouse after one event, recorded for the next update as a live view's context records
    // it. A test that only sets `mouse` has a context that records no events.
    void mouse_event(const zorgx::MouseState& state) {
        mouse = state;
        events.push(state);
    }
    std::vector<zorgx::GfxMode> get_gfx_modes() override { return {}; }
    void set_title(const std::string&) override {}
    void set_window_pos(int, int) override {}
    void set_window_size(int, int) override {}
    int width() override { return w; }
    int height() override { return h; }
    bool begin(std::uint8_t*, unsigned, unsigned, unsigned, zorgx::PixelFormat, bool) override {
        return true;
    }
    void end() override {}
    void onKeyPress(int code) override {
        if (code >= 0 && code < zorgx::key_code_count) {
            keys[code] = 1;
        }
    }
    void onKeyReleased(int code) override {
        if (code >= 0 && code < zorgx::key_code_count) {
            keys[code] = 0;
            ++hits[code];
        }
    }

    int w;
    int h;
    zorgx::MouseState mouse = zorgx::MouseState::released();
    zorgx::MouseEventQueue events;
    std::array<std::uint8_t, zorgx::key_code_count> keys{};
    std::array<std::uint32_t, zorgx::key_code_count> hits{};

private:
    static std::size_t index(int key) {
        return static_cast<std::size_t>(std::clamp(key, 0, zorgx::key_code_count - 1));
    }
};

} // namespace zorgx_test
