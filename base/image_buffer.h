#pragma once

// IImageBuffer: a lockable pixel buffer that frames are written into and images are updated
// from.

#include <cstdint>

#include "base/pixel_format.h"
#include "base/vec2.h"

namespace zorgx {

// A lockable pixel buffer, shared through std::shared_ptr.
//
// While locked, data() points at writable pixel memory of stride() * height() bytes.
// Implementations that live in graphics memory are only locked and unlocked on the thread
// that owns the graphics context; other threads write through data() of a locked buffer.
class IImageBuffer {
public:
    virtual ~IImageBuffer() = default;

    virtual int stride() const = 0; // bytes per line
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelFormat format() const = 0;
    virtual std::uint8_t* data() const = 0;
    virtual std::uint8_t* lock() = 0;
    virtual void unlock() = 0;
    virtual Vec2<float> sizeF() const = 0;
};

} // namespace zorgx
