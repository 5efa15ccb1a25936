#pragma once

// Drawing with QPainter: the QImage format of each pixel format, images held in a QImage, and the
// graphics driver that paints on a widget or on an image in memory.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include "zorgx/graphics_driver.h"
#include "zorgx/image.h"

namespace app::QtView {

// The QImage format of a pixel format. blueFirst chooses the byte order of 24- and 32-bit
// pixels (blue, green, red [, alpha] when true; red first when false). Throws
// std::runtime_error "PixelFormatToQImageFormat: 16Bit formats not supported in QT < 5.13" for
// the 16-bit formats and "PixelFormatToQImageFormat: Pixelformat not supported." for NONE,
// YUV422 and unknown values.
QImage::Format PixelFormatToQImageFormat(zorgx::PixelFormat format, bool blueFirst);

// An image of the QPainter driver. Pixels live in a QImage only (never a QPixmap), so images
// can be made and drawn on any thread that paints into memory.
class QtImage : public zorgx::Image {
public:
    // Pixels not cleared. Throws like PixelFormatToQImageFormat (red-first byte order).
    QtImage(int width, int height, zorgx::PixelFormat format);

    unsigned getInternal(unsigned index) const override;
    zorgx::PixelFormat getFormat() const override { return format_; }
    zorgx::TextureFlags getFlags() const override { return zorgx::TX_DEFAULT; }
    zorgx::Vec2<int> size() const override;
    // Stored truncated toward zero.
    void setHandle(float x, float y) override;
    zorgx::Vec2<float> handle() const override;
    // Copies the memory (blue-first byte order); throws like PixelFormatToQImageFormat.
    void updateContent(void* data, int width, int height, int bytesPerLine,
                       zorgx::PixelFormat format, unsigned index) override;
    // Only a zorgx::Pixmap is taken; an unsupported format keeps the old content.
    void updateContent(const zorgx::IImageBuffer& buffer, unsigned index) override;

    // The pixels in the format QPainter draws fastest, converted after each content change.
    const QImage& drawable() const;
    // Identifies this image and its content: the pair changes with every content update and
    // is never reused by another image, unlike an address.
    std::uint64_t serial() const { return serial_; }
    std::uint64_t version() const { return version_; }

private:
    zorgx::PixelFormat format_;
    std::shared_ptr<QImage> image_;
    mutable bool dirty_ = true;
    mutable QImage drawable_;
    std::int32_t handleX_ = 0;
    std::int32_t handleY_ = 0;
    std::uint64_t serial_;
    std::uint64_t version_ = 0;
};

// A graphics driver that draws with a QPainter on whatever device it paints: a widget during
// its paint event, or an image in memory when overlays are burned into saved images and video
// frames. The painter must be painting already; the driver never ends it. Every image handed
// to this driver must be a QtImage.
//
// Alpha is applied once, through the painter's opacity: colours in pen and brush stay opaque,
// so a white rectangle at alpha 0.5 over black gives half intensity, as on the live view.
class QtGraphicsDriver : public zorgx::GraphicsDriver {
public:
    QtGraphicsDriver(QPainter* painter, QRect target);

    std::unique_ptr<zorgx::Image> createImage_unique(int width, int height,
                                                     zorgx::PixelFormat format,
                                                     zorgx::TextureFlags flags) override;
    std::shared_ptr<zorgx::Image> createImage(int width, int height, zorgx::PixelFormat format,
                                              zorgx::TextureFlags flags) override;
    bool isValid() override { return true; }
    void flush() override {}
    void flip() override {}
    void clear(float red, float green, float blue) override;
    void setTarget(zorgx::Image*) override {}
    void setViewport(int x, int y, int width, int height) override;
    void setScissor(int x, int y, int width, int height) override;
    void setMatrix(const zorgx::Transform2d& transform) override;
    void setFilter(zorgx::FilterMode mode) override;
    void setBlend(zorgx::BlendMode mode) override;
    void setAlpha(float alpha) override;
    void setColor(float red, float green, float blue) override;
    void drawImage(const zorgx::Image* image, float x, float y) override;
    void drawImage(const zorgx::Image* image, float x, float y, float sourceX, float sourceY,
                   float sourceWidth, float sourceHeight) override;
    void drawLine(float x1, float y1, float x2, float y2, float width) override;
    void drawRectangle(float x, float y, float width, float height) override;
    std::string deviceName() override { return "QPainter Driver"; }

    // How many tinted copies were made.
    int tintCount() const { return tintCount_; }

private:
    const QImage& tinted(const QtImage& image, const QColor& color);
    void setClip(int x, int y, int width, int height);

    QPainter* painter_; // not owned
    QRect targetRect_;
    QBrush colorBrush_;
    QPen pen_;
    // Tinted copies of the last images drawn tinted, keyed by the image's identity, its content
    // version and the colour, so new content or a new colour is never drawn stale. A few
    // entries, since labels in several colours alternate within one frame.
    struct Tint {
        std::uint64_t serial;
        std::uint64_t version;
        QRgb rgb;
        QImage image;
    };
    static constexpr std::size_t max_tints = 4;
    std::deque<Tint> tints_;
    int tintCount_ = 0;
};

} // namespace app::QtView
