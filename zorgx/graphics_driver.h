#pragma once

// GraphicsDriver: the back end (OpenGL or QPainter) a Graphics turns its drawing calls into.

#include <memory>
#include <string>

#include "base/pixel_format.h"
#include "zorgx/draw_modes.h"
#include "zorgx/image.h"
#include "zorgx/transform2d.h"

namespace zorgx {

// The back end a Graphics draws through (OpenGL for live views, QPainter for widgets and for
// overlays burned into images in memory). Coordinates of drawing calls are in the space of the
// matrix given to setMatrix, which maps them to target pixels: origin top-left, y down.
// Colour channels are floats 0 to 255, alpha a float 0 to 1.
class GraphicsDriver {
public:
    virtual ~GraphicsDriver() = default;

    virtual std::unique_ptr<Image> createImage_unique(int width, int height, PixelFormat format,
                                                      TextureFlags flags) = 0;
    virtual std::shared_ptr<Image> createImage(int width, int height, PixelFormat format,
                                               TextureFlags flags) = 0;
    virtual bool isValid() = 0;
    // Draws everything batched.
    virtual void flush() = 0;
    // Finishes the frame.
    virtual void flip() = 0;
    // Clears the target to the opaque colour.
    virtual void clear(float red, float green, float blue) = 0;
    // Draws into this image from now on; null is the context's own target.
    virtual void setTarget(Image* image) = 0;
    virtual void setViewport(int x, int y, int width, int height) = 0;
    // Clip rectangle in target pixels, y down, not transformed.
    virtual void setScissor(int x, int y, int width, int height) = 0;
    virtual void setMatrix(const Transform2d& transform) = 0;
    virtual void setFilter(FilterMode mode) = 0;
    virtual void setBlend(BlendMode mode) = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual void setColor(float red, float green, float blue) = 0;
    // The whole image with its top-left corner at (x, y).
    virtual void drawImage(const Image* image, float x, float y) = 0;
    // The source rectangle of the image, at its pixel size, with its top-left corner at (x, y).
    virtual void drawImage(const Image* image, float x, float y, float sourceX, float sourceY,
                           float sourceWidth, float sourceHeight) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2, float width) = 0;
    // Filled in the current colour and alpha, no outline.
    virtual void drawRectangle(float x, float y, float width, float height) = 0;
    virtual std::string deviceName() = 0;
    // Drivers that lay out whole strings themselves answer true; the application's drivers
    // draw texts glyph by glyph through Graphics.
    virtual bool customStringRenderingAvailAble() { return false; }
    virtual void drawString(const std::wstring& text, float x, float y, const std::string& fontName,
                            int size) {
        (void)text;
        (void)x;
        (void)y;
        (void)fontName;
        (void)size;
    }
};

} // namespace zorgx
