#pragma once

// glImage, an image of the OpenGL back end (a texture, and a framebuffer for render targets), and
// the texture layout of each pixel format.

#include <array>
#include <vector>

#include "zorgx/image.h"

namespace zorgx::OpenGL {

// How the pixels of a pixel format are laid out in a texture.
struct TextureLayout {
    unsigned internalFormat = 0; // GL internal format (equal to the GL format)
    unsigned format = 0;         // GL pixel format
    int channels = 0;
    int bytesPerPixel = 0; // bytes per texel
    unsigned type = 0;     // GL component type
};

// The layout of a pixel format and the texture width for an image width. Every format of
// zorgx::PixelFormat but NONE has one; others throw std::runtime_error "Unknown texture format.".
TextureLayout texture_layout(PixelFormat format);
int texture_width(PixelFormat format, int width);

// An image of the OpenGL back end: one texture in the layout of its pixel format and, for a
// render target, a framebuffer around it. Made and used only on the thread that has the GL
// context current.
class glImage : public Image {
public:
    // Throws std::runtime_error "Unknown texture format." or "error creating framebuffer".
    glImage(int width, int height, PixelFormat format, TextureFlags flags);
    ~glImage() override;
    glImage(const glImage&) = delete;
    glImage& operator=(const glImage&) = delete;

    unsigned getInternal(unsigned index) const override;
    PixelFormat getFormat() const override { return format_; }
    TextureFlags getFlags() const override { return flags_; }
    Vec2<int> size() const override { return {width_, height_}; }
    void setHandle(float x, float y) override { handle_ = {x, y}; }
    Vec2<float> handle() const override { return handle_; }
    // A new size or format re-creates the texture first.
    void updateContent(void* data, int width, int height, int bytesPerLine, PixelFormat format,
                       unsigned index) override;
    // From a locked Pixelbuffer: std::runtime_error "glImage: Buffer is locked.". A Pixmap is
    // uploaded from memory; other buffers are ignored.
    void updateContent(const IImageBuffer& buffer, unsigned index) override;

    // (Re)creates the texture (and framebuffer) for the current format and size.
    void createInternal();
    // Draw only the source rectangle (x, y, width, height) of the pixels.
    void UpdateCoords(float x, float y, float width, float height);
    void UpdateCoordsAbs(float x, float y, float width, float height) {
        UpdateCoords(x, y, width, height);
    }

    unsigned framebuffer() const { return framebuffer_; }
    std::size_t textureCount() const { return textures_.size(); }
    int textureWidth() const { return textureWidth_; }
    const TextureLayout& layout() const { return layout_; }
    // Corners of the drawn quad: top-left, top-right, bottom-right, bottom-left.
    const std::array<Vec2<float>, 4>& corners() const { return corners_; }
    float s0() const { return s0_; }
    float t0() const { return t0_; }
    float s1() const { return s1_; }
    float t1() const { return t1_; }
    float invWidth() const { return invWidth_; }
    float invHeight() const { return invHeight_; }

private:
    void release();

    PixelFormat format_;
    TextureFlags flags_;
    int width_;
    int height_;
    float invWidth_ = 0.0f;
    float invHeight_ = 0.0f;
    Vec2<float> handle_{};
    unsigned framebuffer_ = 0;
    std::vector<unsigned> textures_;
    TextureLayout layout_;
    int textureWidth_ = 0;
    std::array<Vec2<float>, 4> corners_{};
    float s0_ = 0.0f;
    float t0_ = 0.0f;
    float s1_ = 1.0f;
    float t1_ = 1.0f;
};

} // namespace zorgx::OpenGL
