// The QPainter drawing back end: pixel-format mapping, QImage-backed images and the driver's
// drawing operations, with a few tinted copies of images kept for coloured labels.

#include "app/qt/QtGraphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include <QTransform>

#include "base/pixmap.h"
#include "zorgx/color.h"

namespace app::QtView {

namespace {

// Implements the zorgx graphics driver on a QPainter. QtImage holds its pixels in a shared QImage.
// It keeps a premultiplied ARGB32 copy in drawable_, rebuilt lazily after each content update
// marks it dirty, and a process-wide serial plus a version identify its content. QtGraphicsDriver
// turns the driver's state calls into painter state (clip, transform, smoothing, composition mode,
// opacity, pen and brush) and draws QtImages through drawable(). Sub-image draws with a non-white
// colour go through tinted, which keeps a few recoloured copies keyed by serial, version and
// colour.
std::uint64_t next_image_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Channels arrive as floats 0 to 255 and are passed on unclamped by Graphics; QColor refuses
// values outside 0..255.
int channel(float value) {
    return zorgx::channel_byte(value);
}

} // namespace

QImage::Format PixelFormatToQImageFormat(zorgx::PixelFormat format, bool blueFirst) {
    using zorgx::PixelFormat;
    switch (format) {
    case PixelFormat::RGB24:
        // updateContent asks for blue-first order and the constructor for red-first, so a new
        // RGB24 image is RGB888 while updated content is read as BGR888.
        return blueFirst ? QImage::Format_BGR888 : QImage::Format_RGB888;
    case PixelFormat::RGB32:
        // ARGB32 is stored as B, G, R, A bytes on little-endian machines.
        return blueFirst ? QImage::Format_ARGB32 : QImage::Format_RGBA8888;
    case PixelFormat::RGB64:
        return QImage::Format_RGBA64;
    case PixelFormat::MONO8:
    // Bayer layouts map to plain grayscale, so their mosaic is shown undecoded, one byte per
    // pixel.
    case PixelFormat::RGGB8:
    case PixelFormat::GRBG8:
    case PixelFormat::GBRG8:
    case PixelFormat::BGGR8:
        return QImage::Format_Grayscale8;
    case PixelFormat::MONO16:
    case PixelFormat::RGGB16:
    case PixelFormat::GRBG16:
    case PixelFormat::GBRG16:
    case PixelFormat::BGGR16:
        throw std::runtime_error(
            "PixelFormatToQImageFormat: 16Bit formats not supported in QT < 5.13");
    default:
        throw std::runtime_error("PixelFormatToQImageFormat: Pixelformat not supported.");
    }
}

// ---------------------------------------------------------------------------------------------
// QtImage

QtImage::QtImage(int width, int height, zorgx::PixelFormat format)
    : format_(format),
      image_(std::make_shared<QImage>(width, height, PixelFormatToQImageFormat(format, false))),
      serial_(next_image_serial()) {}

unsigned QtImage::getInternal(unsigned) const {
    // No native handle exists here; every index gives 0.
    return 0;
}

zorgx::Vec2<int> QtImage::size() const {
    return {image_->width(), image_->height()};
}

void QtImage::setHandle(float x, float y) {
    // Truncated toward zero: setHandle(2.7f, -1.5f) stores 2 and -1.
    handleX_ = static_cast<std::int32_t>(x);
    handleY_ = static_cast<std::int32_t>(y);
}

zorgx::Vec2<float> QtImage::handle() const {
    return {static_cast<float>(handleX_), static_cast<float>(handleY_)};
}

void QtImage::updateContent(void* data, int width, int height, int bytesPerLine,
                            zorgx::PixelFormat format, unsigned) {
    const QImage::Format qformat = PixelFormatToQImageFormat(format, true);
    // The wrapped QImage reads the caller's buffer in place, with bytesPerLine allowing padded
    // rows. Only the converted copy outlives this call, and its size may differ from the old
    // content's.
    const QImage wrapped(static_cast<const uchar*>(data), width, height, bytesPerLine, qformat);
    // One pass: the copy is made in the format QPainter draws fastest; the caller's memory is
    // not kept (no format here maps to premultiplied ARGB32, so this always copies).
    image_ = std::make_shared<QImage>(wrapped.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // dirty_ makes drawable() rebuild, and the new version_ changes the tint cache key, so old
    // tinted copies are not reused.
    dirty_ = true;
    ++version_;
}

void QtImage::updateContent(const zorgx::IImageBuffer& buffer, unsigned index) {
    // Any buffer other than a zorgx::Pixmap is ignored without error.
    const auto* pixmap = dynamic_cast<const zorgx::Pixmap*>(&buffer);
    if (!pixmap) {
        return;
    }
    try {
        updateContent(pixmap->data(), pixmap->width(), pixmap->height(), pixmap->stride(),
                      pixmap->format(), index);
    } catch (const std::exception&) {
        // A format QImage cannot hold keeps the old content.
    }
}

const QImage& QtImage::drawable() const {
    // Rebuilt at most once per content update, on first draw. The mutable members let const draw
    // paths do this.
    if (dirty_) {
        dirty_ = false;
        drawable_ = image_->format() == QImage::Format_ARGB32_Premultiplied
                        ? *image_ // shares the pixels
                        : image_->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return drawable_;
}

// ---------------------------------------------------------------------------------------------
// QtGraphicsDriver

QtGraphicsDriver::QtGraphicsDriver(QPainter* painter, QRect target)
    : painter_(painter), targetRect_(target), colorBrush_(Qt::SolidPattern) {
    painter_->setPen(pen_);
    painter_->setBrush(colorBrush_);
    painter_->setClipping(true);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Drops any transform the caller left on the painter, so the values given to setMatrix are
    // absolute.
    painter_->resetTransform();
}

std::unique_ptr<zorgx::Image> QtGraphicsDriver::createImage_unique(int width, int height,
                                                                   zorgx::PixelFormat format,
                                                                   zorgx::TextureFlags) {
    return std::make_unique<QtImage>(width, height, format);
}

std::shared_ptr<zorgx::Image> QtGraphicsDriver::createImage(int width, int height,
                                                            zorgx::PixelFormat format,
                                                            zorgx::TextureFlags) {
    return std::make_shared<QtImage>(width, height, format);
}

void QtGraphicsDriver::clear(float red, float green, float blue) {
    // A clear replaces the pixels inside the clip, whatever the drawing state is.
    painter_->save();
    painter_->resetTransform();
    painter_->setOpacity(1.0);
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(targetRect_, QColor(channel(red), channel(green), channel(blue), 255));
    painter_->restore();
}

void QtGraphicsDriver::setClip(int x, int y, int width, int height) {
    // The clip is in target pixels: set it without the drawing transform.
    const QTransform transform = painter_->transform();
    painter_->resetTransform();
    painter_->setClipRect(QRect(x, y, width, height), Qt::ReplaceClip);
    painter_->setTransform(transform);
}

void QtGraphicsDriver::setViewport(int x, int y, int width, int height) {
    // Viewport and scissor both only clip; neither maps coordinates.
    setClip(x, y, width, height);
}

void QtGraphicsDriver::setScissor(int x, int y, int width, int height) {
    setClip(x, y, width, height);
}

void QtGraphicsDriver::setMatrix(const zorgx::Transform2d& t) {
    // a, b, c, d, tx and ty go in order to QTransform's m11, m12, m21, m22, dx and dy.
    painter_->setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty));
}

void QtGraphicsDriver::setFilter(zorgx::FilterMode mode) {
    // Every mode other than FILTER_NEAREST smooths scaled images.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, mode != zorgx::FILTER_NEAREST);
}

void QtGraphicsDriver::setBlend(zorgx::BlendMode mode) {
    switch (mode) {
    case zorgx::BLEND_NONE:
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        break;
    case zorgx::BLEND_ALPHA:
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case zorgx::BLEND_ADDITIVE:
        painter_->setCompositionMode(QPainter::CompositionMode_Plus);
        break;
    case zorgx::BLEND_MULTIPLY:
        painter_->setCompositionMode(QPainter::CompositionMode_Multiply);
        break;
    default:
        break; // unknown modes leave the composition mode as it is
    }
}

void QtGraphicsDriver::setAlpha(float alpha) {
    // Out-of-range alpha is clamped: 1.5 draws opaque, and -0.2 draws nothing.
    painter_->setOpacity(std::clamp(alpha, 0.0f, 1.0f));
}

void QtGraphicsDriver::setColor(float red, float green, float blue) {
    const QColor color(channel(red), channel(green), channel(blue), 255);
    colorBrush_.setColor(color);
    // Pen and brush share the colour; the sub-image drawImage reads pen_'s colour to decide
    // whether to tint.
    pen_.setColor(color);
    painter_->setBrush(colorBrush_);
    painter_->setPen(pen_);
}

void QtGraphicsDriver::drawImage(const zorgx::Image* image, float x, float y) {
    const auto& qtImage = static_cast<const QtImage&>(*image);
    // Whole-image draws are never tinted, whatever colour is set.
    painter_->drawImage(QPointF(x, y), qtImage.drawable());
}

const QImage& QtGraphicsDriver::tinted(const QtImage& image, const QColor& color) {
    const QRgb rgb = color.rgb();
    // Linear search over at most max_tints entries. A hit needs the same image, the same content
    // version and the same RGB.
    for (auto& entry : tints_) {
        if (entry.serial == image.serial() && entry.version == image.version() &&
            entry.rgb == rgb) {
            return entry.image;
        }
    }
    // Every pixel takes the colour and keeps the image's alpha (premultiplied pixels).
    const QImage& source = image.drawable();
    // Source colours are ignored; only alpha is kept. Example: colour (255, 128, 0) over alpha 128
    // gives (128, 64, 0, 128), since (255*128+127)/255 = 128 and (128*128+127)/255 = 64.
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    const unsigned r = qRed(rgb);
    const unsigned g = qGreen(rgb);
    const unsigned b = qBlue(rgb);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const unsigned a = qAlpha(in[x]);
            out[x] = qRgba((r * a + 127) / 255, (g * a + 127) / 255, (b * a + 127) / 255, a);
        }
    }
    ++tintCount_;
    // Once the deque is full, the oldest copy is dropped first, so it never holds more than
    // max_tints.
    if (tints_.size() >= max_tints) {
        tints_.pop_front();
    }
    tints_.push_back({image.serial(), image.version(), rgb, std::move(result)});
    // Deque push_back keeps element references valid, so this stays usable until the entry is
    // evicted.
    return tints_.back().image;
}

void QtGraphicsDriver::drawImage(const zorgx::Image* image, float x, float y, float sourceX,
                                 float sourceY, float sourceWidth, float sourceHeight) {
    // The negated comparisons also reject NaN, which a plain <= 0 test would let through; a zero
    // or negative size draws nothing.
    if (!(sourceWidth > 0.0f) || !(sourceHeight > 0.0f)) {
        return;
    }
    const auto& qtImage = static_cast<const QtImage&>(*image);
    const QColor color = pen_.color();
    const QRectF source(sourceX, sourceY, sourceWidth, sourceHeight);
    // Pure white means untinted: the image is drawn as it is, and the cache is left untouched.
    if (color.red() == 255 && color.green() == 255 && color.blue() == 255) {
        painter_->drawImage(QPointF(x, y), qtImage.drawable(), source);
        return;
    }
    painter_->drawImage(QPointF(x, y), tinted(qtImage, color), source);
}

void QtGraphicsDriver::drawLine(float x1, float y1, float x2, float y2, float width) {
    // Widths round up: 0.3 gives a 1-pixel pen, and 2.1 gives 3.
    pen_.setWidthF(std::ceil(width));
    painter_->setPen(pen_);
    painter_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void QtGraphicsDriver::drawRectangle(float x, float y, float width, float height) {
    // normalized() flips negative sizes, so (10, 10, -5, -5) fills from 5 to 10 on each axis.
    painter_->fillRect(QRectF(x, y, width, height).normalized(), colorBrush_.color());
}

} // namespace app::QtView
