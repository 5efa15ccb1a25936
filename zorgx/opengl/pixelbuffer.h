#pragma once

// Pixelbuffer, a pixel buffer in graphics memory that a camera thread fills while it is mapped
// and a glImage uploads from without a client copy.

#include <cstdint>

#include "base/image_buffer.h"

namespace zorgx::OpenGL {

// A pixel buffer in graphics memory (a GL pixel-unpack buffer). While locked it is mapped for
// writing: a camera thread may fill data(); unlocked, a glImage uploads from it without a copy
// through client memory. lock, unlock, construction and destruction run on the thread that has
// the GL context current; the hand-over of a locked buffer between threads is ordered by its
// owner (the display-buffer pool's lock).
class Pixelbuffer : public IImageBuffer {
public:
    // Allocates max(stride x height, minimumSize) bytes with streaming usage.
    Pixelbuffer(unsigned width, unsigned height, unsigned stride, PixelFormat format,
                unsigned minimumSize);
    // Unmaps a locked buffer first.
    ~Pixelbuffer() override;
    Pixelbuffer(const Pixelbuffer&) = delete;
    Pixelbuffer& operator=(const Pixelbuffer&) = delete;

    int stride() const override { return static_cast<int>(stride_); }
    int width() const override { return static_cast<int>(width_); }
    int height() const override { return static_cast<int>(height_); }
    PixelFormat format() const override { return format_; }
    Vec2<float> sizeF() const override {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    // The mapped memory; std::runtime_error "Pixelbuffer::data(): Pixelbuffer is not locked."
    // when not locked.
    std::uint8_t* data() const override;
    // Maps the buffer for writing. std::runtime_error "Pixelbuffer already locked." or
    // "glMapBuffer failed.".
    std::uint8_t* lock() override;
    // std::runtime_error "Pixelbuffer::unlock(): Pixelbuffer not locked." when not locked.
    void unlock() override;

    unsigned getInternal() const { return buffer_; }
    unsigned sizeInBytes() const { return size_; }
    bool locked() const { return locked_; }

private:
    unsigned buffer_ = 0;
    unsigned size_ = 0;
    unsigned width_;
    unsigned height_;
    unsigned stride_;
    PixelFormat format_;
    std::uint8_t* mapped_ = nullptr;
    bool locked_ = false;
};

} // namespace zorgx::OpenGL
