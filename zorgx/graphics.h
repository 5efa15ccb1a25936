#pragma once

// Graphics, the one drawing interface every view, overlay, tool and script draws through, over a
// driver and a context.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/vec2.h"
#include "zorgx/color.h"
#include "zorgx/draw_modes.h"
#include "zorgx/graphics_context.h"
#include "zorgx/graphics_driver.h"
#include "zorgx/image.h"
#include "zorgx/rect.h"
#include "zorgx/transform2d.h"

namespace zorgx {

class ImageFont;

// The one drawing interface: live views, plug-in overlays, measurement tools, the histogram,
// the widget toolkit, Lua scripts and the overlays burned into saved images and recorded frames
// all draw through it. It keeps the drawing state (transform with a stack of saved transforms,
// colour, alpha, line width, blend and filter mode, viewport, scissor, font), turns every call
// into calls of its driver, draws texts glyph by glyph and caches the fonts it made.
//
// A Graphics has no lock: it is used only on the thread that paints its context. Everything it
// owns (its fonts and their page images) stays with it, so Graphics objects on different
// threads share nothing but the process-wide font loader, which locks itself.
class Graphics {
public:
    Graphics(std::shared_ptr<GraphicsDriver> driver, std::shared_ptr<graphics_context> context);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Counts the Graphics objects made in this process, on any thread (the GUI thread paints,
    // streaming threads draw into saved images and recorded frames).
    static std::atomic<int> CNT;

    // Queries.
    bool isValid() const;
    int width() const { return width_; }
    int height() const { return height_; }
    Transform2d transform() const { return transform_; }
    // {x, y, x + width, y + height} of the scissor.
    Rect scissor() const;
    Color color() const { return color_; }
    float lineWidth() const { return lineWidth_; }
    BlendMode blend() const { return blend_; }
    FilterMode filter() const { return filter_; }
    ImageFont* getFont() const { return font_; }
    // Not owned; the caller keeps it alive (normally through createFont's cache). May be null.
    void setFont(ImageFont* font) { font_ = font; }
    std::string deviceName() const;
    int instanceNumber() const { return instance_; }
    const std::shared_ptr<GraphicsDriver>& driver() const { return driver_; }
    const std::shared_ptr<graphics_context>& context() const { return context_; }

    // Images of the driver.
    std::shared_ptr<Image> createImage(int width, int height, PixelFormat format,
                                       TextureFlags flags);
    std::unique_ptr<Image> createImage_unique(int width, int height, PixelFormat format,
                                              TextureFlags flags);
    // An image file from the resource folder, decoded to RGB32 (blue, green, red, alpha).
    // Throws std::runtime_error "File does not exist: <path>" or, for a file that cannot be
    // decoded, "Graphics::loadImage: cannot decode <path>".
    std::shared_ptr<Image> loadImage(const std::wstring& fileName);
    // Only an image made with exactly TX_RENDERTARGET; otherwise std::runtime_error
    // "Graphics::setTarget: Image is not TX_RENDERTARGET.". Null returns to the context's own
    // target.
    void setTarget(Image* image);
    Image* target() const { return target_; }

    // State; each setter passes the value to the driver at once.
    void setViewport(int x, int y, int width, int height);
    void setScissor(int x, int y, int width, int height);
    void setBlend(BlendMode mode);
    void setFilter(FilterMode mode);
    void setLineWidth(float width) { lineWidth_ = width; }
    // 0 to 1; stored clamped as a byte, passed on unclamped.
    void setAlpha(float alpha);
    // Channels 0 to 255; stored clamped as bytes, passed on unclamped; alpha unchanged.
    void setColor(float red, float green, float blue);
    // Colour and alpha (a / 255) from the bytes.
    void setColor(Color color);
    // Colour and alpha from 0xAARRGGBB.
    void setColor(int argb);

    // Clears the whole target to the opaque colour (alpha is not used).
    void clear(Color color);
    void clear(int red, int green, int blue);
    void clear(float red, float green, float blue);
    void flush();
    void flip();

    // Drawing, through the current transform.
    void drawLine(float x1, float y1, float x2, float y2);
    void drawRectangle(float x, float y, float width, float height);
    void drawRectangle(int x, int y, int width, int height);
    void drawRectangle(Rect rect);
    // Unscaled, with the image's handle at (x, y).
    void drawImage(const Image& image, float x, float y);
    void drawImage(const Image& image, float x, float y, float srcX, float srcY, float srcWidth,
                   float srcHeight);
    // Scaled and then turned by angle degrees (clockwise on screen) about the image's handle,
    // which lands on (x, y). The transform is unchanged afterwards.
    void drawImage(const Image& image, float x, float y, float scaleX, float scaleY, float angle);
    // The text in the current font, colour and alpha, its top-left at (x, y); a glyph too large
    // to rasterise at its size is drawn scaled up to it (Glyph::scale). Without a font
    // it draws with the default font when one can be loaded; when none can, it throws
    // std::runtime_error "Invalid font.".
    void drawString(const std::wstring& text, float x, float y);
    void drawString(const std::wstring& text, int x, int y);
    void drawString(const std::wstring& text, Vec2<float> position);

    // The font of a file in the resource folder at a pixel size, cached for the life of this
    // Graphics under "<file>_<size>". The file is a name inside the resource folder: an
    // absolute name, or one that leads out of the folder ("../x.ttf", "a/../../x.ttf"), is
    // refused, and only a regular file is opened. When the file cannot be loaded the default
    // font at that size is used instead; only when that fails too does the loader's error come
    // through.
    ImageFont* createFont(const std::string& fileName, unsigned size);
    // As createFont, for a caller that holds the font only as the current font: an overlay
    // script, which may name any file and size at every frame. Such fonts are cached among the
    // last max_transient_fonts asked for, whose page images together take at most
    // max_transient_font_bytes besides the current font's (which holds at most
    // ImageFont::max_page_bytes); the least recently used go first (never the current font, and
    // never one that createFont handed out, which stays for good). Every size is made as asked,
    // up to ImageFont::max_pixel_size: what a large size costs is bounded by the bytes of the
    // images, not by the size. Why a file could not be loaded goes to failure (empty when it
    // could) rather than to the log, for the caller to report; a name too long for a file is
    // not tried and not cached.
    ImageFont* createTransientFont(const std::string& fileName, unsigned size,
                                   std::string& failure);
    static constexpr std::size_t max_transient_fonts = 32;
    static constexpr std::size_t max_transient_font_bytes = std::size_t{32} << 20;
    // Fonts cached now, of both kinds.
    std::size_t cachedFonts() const { return fonts_.size() + transientFonts_.size(); }
    // Bytes of the page and glyph images that the fonts cached now hold together.
    std::size_t fontPageBytes() const;
    // The font used when a call names no usable one.
    static constexpr const char* default_font_file = "arial.ttf";

    // Transform stack. Saved transforms are restored last-in, first-out.
    void pushTransform();
    // Restores the last saved transform; with nothing saved the transform becomes the identity.
    void popTransform();
    void setTransform(const Transform2d& transform) { transform_ = transform; }
    void resetTransform() { transform_ = Transform2d{}; }
    std::size_t transformDepth() const { return stack_.size(); }
    void translate(float dx, float dy) { transform_.translate(dx, dy); }
    void rotate(float degrees) { transform_.rotate(degrees); }
    void scale(float sx, float sy) { transform_.scale(sx, sy); }

    // Called after a resize of the context was adopted, with the new size.
    std::function<void(int, int)> onResize;
    // Called with the context's second notification.
    std::function<void(int, int)> onContextNotify;

private:
    void adoptSize(int width, int height);
    ImageFont* loadFont(const std::string& key, const std::string& fileName, unsigned size);
    ImageFont* defaultFont();
    // The transient font of that key, made the most recently used; null when not cached.
    std::shared_ptr<ImageFont> usedTransientFont(const std::string& key);
    // Caches the font as the most recently used transient one.
    void keepTransientFont(const std::string& key, std::shared_ptr<ImageFont> font);
    // Drops the least recently used transient fonts beyond the limits.
    void trimTransientFonts();

    Transform2d transform_;
    std::deque<Transform2d> stack_;
    int instance_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<graphics_context> context_;
    std::shared_ptr<GraphicsDriver> driver_;
    ImageFont* font_ = nullptr;
    std::map<std::string, std::shared_ptr<ImageFont>> fonts_;
    // Fonts of createTransientFont, the most recently used first.
    std::list<std::pair<std::string, std::shared_ptr<ImageFont>>> transientFonts_;
    Image* target_ = nullptr;
    Color color_{255, 255, 255, 255};
    BlendMode blend_ = BLEND_ALPHA;
    FilterMode filter_ = FILTER_LINEAR;
    Rect viewport_{};   // x, y, width, height
    Rect scissorBox_{}; // x, y, width, height
    float lineWidth_ = 1.0f;
    // Handed to the context's callbacks as a weak reference; dies with this object.
    std::shared_ptr<Graphics*> self_;
};

} // namespace zorgx
