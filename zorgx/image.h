#pragma once

// Image, a drawable image of one driver, and the flags a driver creates it with.

#include "base/image_buffer.h"
#include "base/pixel_format.h"
#include "base/vec2.h"

namespace zorgx {

// How a driver creates an image. Only an image made with exactly TX_RENDERTARGET can become a
// drawing target.
enum TextureFlags : int {
    TX_NONE = 0,
    TX_RENDERTARGET = 1,
    // What loaded images and glyph pages ask for; every QPainter image reports it. It is not a
    // render target.
    TX_DEFAULT = 3,
};

// A drawable image of one driver: made by a driver's createImage and drawn only by it.
class Image {
public:
    virtual ~Image() = default;

    // The back end's handle of the index-th internal texture (0 where it keeps none).
    virtual unsigned getInternal(unsigned index) const = 0;
    virtual PixelFormat getFormat() const = 0;
    virtual TextureFlags getFlags() const = 0;
    virtual Vec2<int> size() const = 0;
    // The pivot point: drawing places this point of the image at the given position.
    virtual void setHandle(float x, float y) = 0;
    // Replaces the content of the index-th plane from memory.
    virtual void updateContent(void* data, int width, int height, int bytesPerLine,
                               PixelFormat format, unsigned index) = 0;
    // Replaces the content from a pixel buffer.
    virtual void updateContent(const IImageBuffer& buffer, unsigned index) = 0;
    virtual Vec2<float> handle() const = 0;
};

} // namespace zorgx
