// glImage: the texture layout of each pixel format, texture and framebuffer creation, and uploads
// from memory, Pixmaps and pixel buffers.

#include "zorgx/opengl/gl_image.h"

#include <stdexcept>

#include <GL/glew.h>

#include "base/pixmap.h"
#include "zorgx/opengl/gl_error.h"
#include "zorgx/opengl/pixelbuffer.h"

namespace zorgx::OpenGL {

// The last value is the type of each channel. The value before it is the bytes per texel, for
// example 8 for RGB64's four 16-bit channels. Bayer and mono formats become one-channel luminance
// textures that the texture program decodes. Any other format throws.
TextureLayout texture_layout(PixelFormat format) {
    switch (format) {
    case PixelFormat::RGB24:
        return {GL_RGB, GL_RGB, 3, 3, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB32:
        return {GL_RGBA, GL_RGBA, 4, 4, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB64:
        return {GL_RGBA, GL_RGBA, 4, 8, GL_UNSIGNED_SHORT};
    case PixelFormat::MONO8:
    case PixelFormat::RGGB8:
    case PixelFormat::GRBG8:
    case PixelFormat::GBRG8:
    case PixelFormat::BGGR8:
        return {GL_LUMINANCE, GL_LUMINANCE, 1, 1, GL_UNSIGNED_BYTE};
    case PixelFormat::MONO16:
    case PixelFormat::RGGB16:
    case PixelFormat::GRBG16:
    case PixelFormat::GBRG16:
    case PixelFormat::BGGR16:
        return {GL_LUMINANCE, GL_LUMINANCE, 1, 2, GL_UNSIGNED_SHORT};
    case PixelFormat::YUV422: // one RGBA texel holds Y0 U Y1 V of two pixels
        return {GL_RGBA, GL_RGBA, 4, 4, GL_UNSIGNED_BYTE};
    default:
        // Packed 12-bit formats upload their raw bytes as one byte per texel, 1.5 texels per
        // pixel.
        if (is_packed12(format)) { // the raw bytes, 1.5 a pixel
            return {GL_LUMINANCE, GL_LUMINANCE, 1, 1, GL_UNSIGNED_BYTE};
        }
        throw std::runtime_error("Unknown texture format.");
    }
}

// Gives the width in texels. For a 640-pixel width, YUV422 gives 320 and packed 12-bit gives 960.
// Both use integer division, so a YUV422 width of 641 also gives 320.
int texture_width(PixelFormat format, int width) {
    if (format == PixelFormat::YUV422) {
        return width / 2;
    }
    if (is_packed12(format)) {
        return width * 3 / 2;
    }
    return width;
}

glImage::glImage(int width, int height, PixelFormat format, TextureFlags flags)
    : format_(format), flags_(flags), width_(width), height_(height) {
    // createInternal throws for an unknown format or an incomplete framebuffer. release frees
    // whatever it had already made.
    try {
        createInternal();
    } catch (...) {
        release(); // no destructor runs for a constructor that throws
        throw;
    }
}

glImage::~glImage() {
    release();
}

void glImage::release() {
    // After release the ids are empty and 0, so a second call deletes nothing.
    if (!textures_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    }
    textures_.clear();
    // The framebuffer goes with its texture.
    if (framebuffer_ != 0) {
        glDeleteFramebuffers(1, &framebuffer_);
    }
    framebuffer_ = 0;
}

unsigned glImage::getInternal(unsigned index) const {
    // An index past the last texture yields 0, which binds no texture.
    return index < textures_.size() ? textures_[index] : 0;
}

void glImage::createInternal() {
    // The layout is computed before release, so an unknown format leaves the old texture in place.
    const TextureLayout layout = texture_layout(format_); // throws before anything is released
    release();
    layout_ = layout;
    textureWidth_ = texture_width(format_, width_);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    textures_.push_back(texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Storage is allocated with no data, so contents are undefined until updateContent. The
    // texture is left bound to the active unit.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout_.internalFormat), textureWidth_,
                 height_, 0, layout_.format, layout_.type, nullptr);
    DEBUG_GL_ERROR();

    // Only an exact TX_RENDERTARGET value gets a framebuffer. The binding is reset to 0
    // afterwards, whatever was bound before.
    if (flags_ == TX_RENDERTARGET) {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            throw std::runtime_error("error creating framebuffer");
        }
    }

    const auto w = static_cast<float>(width_);
    const auto h = static_cast<float>(height_);
    corners_ = {Vec2<float>{0.0f, 0.0f}, Vec2<float>{w, 0.0f}, Vec2<float>{w, h},
                Vec2<float>{0.0f, h}};
    s0_ = 0.0f;
    t0_ = 0.0f;
    s1_ = 1.0f;
    t1_ = 1.0f;
    // invWidth and invHeight let drawImage turn source pixels into texture coordinates.
    invWidth_ = 1.0f / w;
    invHeight_ = 1.0f / h;
}

// Sets the drawn quad size and the texture sub-rectangle. For a 200-wide image, x 50 with width
// 100 gives s0 = 0.25 and s1 = 0.75. The next createInternal resets them to the whole image.
void glImage::UpdateCoords(float x, float y, float width, float height) {
    corners_ = {Vec2<float>{0.0f, 0.0f}, Vec2<float>{width, 0.0f}, Vec2<float>{width, height},
                Vec2<float>{0.0f, height}};
    s0_ = x / static_cast<float>(width_);
    s1_ = (x + width) / static_cast<float>(width_);
    t0_ = y / static_cast<float>(height_);
    t1_ = (y + height) / static_cast<float>(height_);
}

void glImage::updateContent(void* data, int width, int height, int bytesPerLine, PixelFormat format,
                            unsigned index) {
    // A change of size or format reallocates the texture. texture_layout is called first so an
    // unknown format throws before any field changes.
    if (width != width_ || height != height_ || format != format_) {
        texture_layout(format); // an unknown format throws before anything changes
        width_ = width;
        height_ = height;
        format_ = format;
        createInternal();
    }
    // createInternal makes one texture, so any index but 0 uploads nothing.
    if (index >= textures_.size()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, textures_[index]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int bpp = layout_.bytesPerPixel;
    // The row length is counted in texels. For RGB24, 1920 bytes per line gives 640. A pitch such
    // as 1922 is not a multiple of 3, so the rows are sent one at a time from their own byte
    // offsets.
    if (bytesPerLine % bpp == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerLine / bpp);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth_, height_, layout_.format,
                        layout_.type, data);
    } else {
        // A row pitch that is no whole number of texels cannot be given to GL: line by line.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (int y = 0; y < height_; ++y) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, textureWidth_, 1, layout_.format, layout_.type,
                            bytes + static_cast<std::size_t>(y) * bytesPerLine);
        }
    }
    // Resets the row length so later uploads in the context start from the default.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    DEBUG_GL_ERROR();
}

void glImage::updateContent(const IImageBuffer& buffer, unsigned index) {
    // A locked Pixelbuffer throws. The null data pointer in the upload below means offset 0 in the
    // unpack buffer bound just before it.
    if (const auto* pbo = dynamic_cast<const Pixelbuffer*>(&buffer)) {
        if (pbo->locked()) {
            throw std::runtime_error("glImage: Buffer is locked.");
        }
        if (pbo->format() != format_ || pbo->width() != width_ || pbo->height() != height_) {
            texture_layout(pbo->format());
            format_ = pbo->format();
            width_ = pbo->width();
            height_ = pbo->height();
            createInternal();
        }
        if (index >= textures_.size()) {
            return;
        }
        glBindTexture(GL_TEXTURE_2D, textures_[index]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pbo->stride() / layout_.bytesPerPixel);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo->getInternal());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth_, height_, layout_.format,
                        layout_.type, nullptr);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        // Leave no row length behind for other users of the context (Qt's own uploads).
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        DEBUG_GL_ERROR();
        return;
    }
    // A Pixmap is uploaded through the memory overload. Any other buffer type is ignored.
    if (const auto* pixmap = dynamic_cast<const Pixmap*>(&buffer)) {
        updateContent(pixmap->data(), pixmap->width(), pixmap->height(), pixmap->stride(),
                      pixmap->format(), index);
    }
}

} // namespace zorgx::OpenGL
