#pragma once

// glGraphics, the OpenGL drawing back end of the live view, which batches quads into indexed draw
// calls.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "zorgx/graphics.h"
#include "zorgx/graphics_driver.h"
#include "zorgx/shader.h"

namespace zorgx::OpenGL {

class glImage;
class glShader;

// The OpenGL 3.3 (compatibility profile) drawing back end of the live view. Quads (textured
// or plain) are collected in one vertex array of 1024 vertices, transformed on the processor,
// and drawn with one indexed draw call when something forces it: a change of texture,
// program, blend, filter, viewport, scissor or target, a full array, a clear, a flush, or the
// end of every whole-image draw. GL state is applied lazily from dirty flags just before a
// draw.
//
// Made on the thread that has the GL context current, and used only there with that context
// current.
class glGraphics : public GraphicsDriver {
public:
    enum PrimType : int { PRIM_TRIANGLES = 4 };

    static constexpr int max_vertices = 1024; // 256 quads
    static constexpr int max_indices = max_vertices / 4 * 6;

    // One vertex as GL reads it: position in target pixels, texture coordinates, colour.
    struct Vertex {
        float x, y;
        float u, v;
        std::uint8_t r, g, b, a;
    };
    static_assert(sizeof(Vertex) == 20, "the vertex layout handed to GL is 20 bytes");

    // Draw calls made so far and the index count of the last one, for tests and statistics.
    struct Stats {
        std::uint64_t drawCalls = 0;
        int lastIndexCount = 0;
    };

    // The GL context must be current. Throws what loading the shaders throws.
    glGraphics();
    ~glGraphics() override;
    glGraphics(const glGraphics&) = delete;
    glGraphics& operator=(const glGraphics&) = delete;

    std::unique_ptr<Image> createImage_unique(int width, int height, PixelFormat format,
                                              TextureFlags flags) override;
    std::shared_ptr<Image> createImage(int width, int height, PixelFormat format,
                                       TextureFlags flags) override;
    bool isValid() override { return true; }
    void flush() override;
    // Draws the batch and waits for the GL to finish.
    void flip() override;
    void clear(float red, float green, float blue) override;
    // A glImage made with TX_RENDERTARGET, or null for the context's own framebuffer. The
    // viewport and scissor stay; the caller sets them for the new target.
    void setTarget(Image* image) override;
    // The framebuffer that a null target stands for: 0 for a window's own surface, the widget's
    // framebuffer object when the toolkit renders a widget into one (Qt's QOpenGLWidget, whose
    // object can change with every resize). Takes effect at once while no image is the target.
    void setDefaultFramebuffer(unsigned framebuffer);
    void setViewport(int x, int y, int width, int height) override;
    void setScissor(int x, int y, int width, int height) override;
    void setMatrix(const Transform2d& transform) override { transform_ = transform; }
    void setFilter(FilterMode mode) override;
    // Unknown modes are refused (std::runtime_error "Invalid BlendMode."), so the back end
    // never holds a state it cannot draw.
    void setBlend(BlendMode mode) override;
    void setAlpha(float alpha) override;
    void setColor(float red, float green, float blue) override;
    void drawImage(const Image* image, float x, float y) override;
    void drawImage(const Image* image, float x, float y, float sourceX, float sourceY,
                   float sourceWidth, float sourceHeight) override;
    void drawLine(float x1, float y1, float x2, float y2, float width) override;
    void drawRectangle(float x, float y, float width, float height) override;
    // The GL_RENDERER string.
    std::string deviceName() override;

    // Returns all state to its start values and loads the two programs again.
    void reset();
    // Reserves count vertices of type type for image (null: untextured) and returns the first.
    Vertex* Begin(PrimType type, int count, const glImage* image);
    // Applies the dirty framebuffer, viewport and scissor state.
    void validate();
    // Applies the remaining dirty state (blend, program and its parameters, textures).
    void validate2();
    // Uploads the batch and draws it.
    void renderIndexed();

    // Selects the program of the following quads (null: the texture program).
    void setShader(Shader* shader);
    // Selects and feeds the texture program for the image's pixel format, size and filter.
    void updateTextureShader(const Image* image);
    std::shared_ptr<glShader> createShader(const std::string& vertexSource,
                                           const std::string& fragmentSource);
    std::shared_ptr<glShader> LoadShader(const std::wstring& vertexFile,
                                         const std::wstring& fragmentFile);
    std::shared_ptr<glShader> LoadShader(const char* vertexSource, std::size_t vertexLength,
                                         const char* fragmentSource, std::size_t fragmentLength);

    const Stats& stats() const { return stats_; }
    int batchCount() const { return count_; }
    Shader* currentShader() const { return current_; }
    glShader* simpleShader() const { return simple_.get(); }
    glShader* textureShader() const { return texture_.get(); }

private:
    enum Dirty : unsigned {
        DIRTY_VIEWPORT = 1u << 0,
        DIRTY_SCISSOR = 1u << 1,
        DIRTY_BLEND = 1u << 2,
        DIRTY_TEXTURE = 1u << 3,
        DIRTY_FRAMEBUFFER = 1u << 4,
        DIRTY_PROGRAM = 1u << 5,
        DIRTY_ALL = 0x3f,
    };

    // validate, then draw a pending batch (validate2 and renderIndexed) and empty it.
    void drawPending();
    void fillVertex(Vertex& v, float x, float y, float u, float w) const;

    Transform2d transform_;
    int baseWidth_ = 0;
    int baseHeight_ = 0;
    unsigned dirty_ = DIRTY_ALL;
    unsigned framebuffer_ = 0;
    unsigned defaultFramebuffer_ = 0;
    const glImage* batchImage_ = nullptr;
    std::uint8_t color_[4] = {255, 255, 255, 255};
    BlendMode blend_ = BLEND_NONE;
    FilterMode filter_ = FILTER_LINEAR;
    // What the texture program was last given.
    FilterMode lastFilter_ = FILTER_NEAREST;
    int lastPixelFormat_ = -1; // none yet: the first image of any format sets it
    int lastTextureWidth_ = 0;
    int lastTextureHeight_ = 0;
    int viewport_[4] = {0, 0, 0, 0};
    int scissor_[4] = {0, 0, 0, 0};
    std::array<Vertex, max_vertices> vertices_{};
    std::array<std::uint16_t, max_indices> indices_{};
    PrimType primType_ = PRIM_TRIANGLES;
    int count_ = 0; // vertices in the batch
    unsigned vertexArray_ = 0;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    Mat4 projection_ = Mat4::identity(); // "r_proj"
    Mat4 view_ = Mat4::identity();       // "r_view"
    std::shared_ptr<glShader> simple_;
    std::shared_ptr<glShader> texture_;
    Shader* current_ = nullptr;
    Stats stats_;
};

// A Graphics over a new OpenGL back end and the context (whose GL context must be current).
// The caller owns the result.
Graphics* create_gl_graphics(std::shared_ptr<graphics_context> context);

} // namespace zorgx::OpenGL
