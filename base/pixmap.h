#pragma once

// Pixmap, a pixel buffer in ordinary memory, for buffers that need no graphics memory.

#include <cstdint>
#include <vector>

#include "base/image_buffer.h"

namespace zorgx {

// A pixel buffer in ordinary memory. It owns stride * height zero-filled bytes; locking
// is a no-op and data() and lock() both return the first byte (null for an empty buffer).
class Pixmap : public IImageBuffer {
public:
    Pixmap(int width, int height, int stride, PixelFormat format);

    int stride() const override { return stride_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    PixelFormat format() const override { return format_; }
    std::uint8_t* data() const override { return bufferData_; }
    std::uint8_t* lock() override { return bufferData_; }
    void unlock() override {}
    Vec2<float> sizeF() const override {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }

private:
    std::int32_t height_;
    std::int32_t width_;
    std::int32_t stride_;
    PixelFormat format_;
    std::vector<std::uint8_t> buffer_;
    std::uint8_t* bufferData_ = nullptr;
};

} // namespace zorgx
