// glGraphics: quad batching into one vertex array, lazily applied GL state, targets and clears,
// programs, and the texture program's pixel format, Bayer phase and image size per batch.

#include "zorgx/opengl/gl_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include <GL/glew.h>
#include <spdlog/spdlog.h>

#include "zorgx/opengl/gl_error.h"
#include "zorgx/opengl/gl_image.h"
#include "zorgx/opengl/gl_shader.h"
#include "zorgx/utils.h"

namespace zorgx::OpenGL {

namespace {

// The GL strings are logged once per process, by the first back end made.
bool g_first_init = true;

// glGetString returns null when it fails, so this returns an empty string instead and the log
// lines and deviceName never receive a null pointer.
const char* gl_string(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// Where the first red sample of a Bayer mosaic lies, by pixel format.
bool first_red(PixelFormat format, float& x, float& y) {
    // Gives the column and row of the red sample inside the 2x2 Bayer tile, the same for every bit
    // depth and packing. For example, GRBG gives (1, 0) and BGGR gives (1, 1). Non-Bayer formats
    // return false and leave x and y untouched.
    switch (format) {
    case PixelFormat::RGGB8:
    case PixelFormat::RGGB16:
    case PixelFormat::RGGB12_MIPI:
    case PixelFormat::RGGB12_LSB:
        x = 0.0f, y = 0.0f;
        return true;
    case PixelFormat::GRBG8:
    case PixelFormat::GRBG16:
    case PixelFormat::GRBG12_MIPI:
    case PixelFormat::GRBG12_LSB:
        x = 1.0f, y = 0.0f;
        return true;
    case PixelFormat::GBRG8:
    case PixelFormat::GBRG16:
    case PixelFormat::GBRG12_MIPI:
    case PixelFormat::GBRG12_LSB:
        x = 0.0f, y = 1.0f;
        return true;
    case PixelFormat::BGGR8:
    case PixelFormat::BGGR16:
    case PixelFormat::BGGR12_MIPI:
    case PixelFormat::BGGR12_LSB:
        x = 1.0f, y = 1.0f;
        return true;
    default:
        return false;
    }
}

// Formats whose program addresses single pixels and so needs the image size.
bool needs_size(PixelFormat format) {
    // The result decides whether updateTextureShader sends _width and _height.
    return is_decoded_by_texture_program(format) || is_packed12(format);
}

} // namespace

// Fills the shared index table once. Quad q uses vertices 4q to 4q+3 as the triangles (4q, 4q+1,
// 4q+2) and (4q, 4q+2, 4q+3), so q = 1 gives 4 5 6 4 6 7. The 256 quads fill all 1536 indices, and
// the highest index, 1023, fits in 16 bits.
glGraphics::glGraphics() {
    for (int q = 0; q < max_vertices / 4; ++q) {
        const auto base = static_cast<std::uint16_t>(4 * q);
        const std::uint16_t quad[6] = {
            base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
            base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)};
        std::copy(std::begin(quad), std::end(quad), indices_.begin() + 6 * q);
    }

    // glewExperimental makes GLEW load every entry point it finds, including ones the driver does
    // not advertise. A failed glewInit is only logged, and construction goes on.
    glewExperimental = GL_TRUE;
    if (const GLenum error = glewInit(); error != GLEW_OK) {
        spdlog::error("glGraphics::glGraphics - {}",
                      reinterpret_cast<const char*>(glewGetErrorString(error)));
    }
    GL_ERROR(); // glewInit may leave an error behind on some drivers
    // Only the first back end in the process logs the driver strings.
    if (g_first_init) {
        g_first_init = false;
        spdlog::info("GL_VENDOR: {}", gl_string(GL_VENDOR));
        spdlog::info("GL_RENDERER: {}", gl_string(GL_RENDERER));
        spdlog::info("GL_VERSION: {}", gl_string(GL_VERSION));
        spdlog::info("GLSL_VERSION: {}", gl_string(GL_SHADING_LANGUAGE_VERSION));
    }

    // Our own vertex array object, so attribute set-up survives whatever else draws with the
    // context (Qt binds its own).
    glGenVertexArrays(1, &vertexArray_);
    // The element array binding is part of the vertex array object's state. Binding the index
    // buffer while vertexArray_ is bound attaches it, so renderIndexed only needs to bind the
    // array object again.
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices_), indices_.data(), GL_DYNAMIC_DRAW);
    GL_ERROR();
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Attribute 0 is the position, 1 the texture coordinates, and 2 the colour, four bytes
    // normalized to 0..1. Each attribute records the buffer bound to GL_ARRAY_BUFFER at this
    // point.
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    GL_ERROR();
    // Quads are drawn in the order they are submitted, with no depth test. Culling is off because
    // the y-down projection reverses the winding.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    GL_ERROR();
    // reset loads both programs and sets every dirty flag, so the first draw applies all state.
    reset();
    GL_ERROR();
}

glGraphics::~glGraphics() {
    // The programs are released before the buffers and the vertex array are deleted, while the
    // context is still expected to be current.
    current_ = nullptr;
    simple_.reset();
    texture_.reset();
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
}

void glGraphics::reset() {
    // Assigning new programs releases the previous ones held by these shared pointers.
    simple_ = LoadShader(L"simple_vs.glsl", L"simple_ps.glsl");
    texture_ = LoadShader(L"debayer_vs.glsl", L"debayer_ps.glsl");
    // The program now holds RGB32; the next image of any format sets its own.
    lastPixelFormat_ = static_cast<int>(PixelFormat::RGB32);
    // getParam can return null when the program has no such parameter, so every parameter write is
    // guarded.
    if (ShaderParam* p = texture_->getParam("_pixelformat")) {
        p->setInt(lastPixelFormat_);
    }
    // lastFilter_ differs from the FILTER_LINEAR set below, so the first updateTextureShader sees
    // a filter change and sends _filterMode = 1.
    lastFilter_ = FILTER_NEAREST;
    lastTextureWidth_ = 0;
    lastTextureHeight_ = 0;

    transform_ = Transform2d{};
    view_ = Mat4::identity();
    // The texture program counts as current. DIRTY_PROGRAM, set below, makes validate2 apply its
    // parameters at the first draw.
    current_ = texture_.get();
    batchImage_ = nullptr;
    count_ = 0;
    viewport_[0] = viewport_[1] = 0;
    viewport_[2] = baseWidth_;
    viewport_[3] = baseHeight_;
    // A scissor equal to the viewport makes validate turn the scissor test off.
    std::copy(std::begin(viewport_), std::end(viewport_), std::begin(scissor_));
    color_[0] = color_[1] = color_[2] = color_[3] = 255;
    // setBlend and setFilter return early when the mode is unchanged, so the flags are forced on
    // below in any case.
    setBlend(BLEND_NONE);
    setFilter(FILTER_LINEAR);
    dirty_ |= DIRTY_VIEWPORT | DIRTY_SCISSOR | DIRTY_BLEND | DIRTY_TEXTURE | DIRTY_PROGRAM;
}

std::unique_ptr<Image> glGraphics::createImage_unique(int width, int height, PixelFormat format,
                                                      TextureFlags flags) {
    // The caller gets sole ownership here, while createImage returns a shared one. Both build the
    // same glImage.
    return std::make_unique<glImage>(width, height, format, flags);
}

std::shared_ptr<Image> glGraphics::createImage(int width, int height, PixelFormat format,
                                               TextureFlags flags) {
    return std::make_shared<glImage>(width, height, format, flags);
}

std::string glGraphics::deviceName() {
    return gl_string(GL_RENDERER);
}

// ---------------------------------------------------------------------------------------------
// Batching

glGraphics::Vertex* glGraphics::Begin(PrimType type, int count, const glImage* image) {
    // Appends to the open batch only when the primitive type and image match and the vertices fit.
    // For example, count_ 1020 plus 4 fits, but 1024 plus 4 draws the batch and starts again at
    // vertex 0. The returned pointer stays valid only until the next Begin or draw.
    if (type == primType_ && image == batchImage_ && count_ + count <= max_vertices) {
        Vertex* first = &vertices_[static_cast<std::size_t>(count_)];
        count_ += count;
        return first;
    }
    drawPending();
    primType_ = type;
    batchImage_ = image;
    count_ = count;
    return vertices_.data();
}

void glGraphics::drawPending() {
    // validate runs even on an empty batch, so a new target, viewport or scissor reaches the GL
    // before clear calls glClear. Blend, program and textures are applied only when there is
    // something to draw.
    validate();
    if (count_ == 0) {
        return;
    }
    validate2();
    renderIndexed();
    count_ = 0;
}

void glGraphics::flush() {
    drawPending();
}

void glGraphics::renderIndexed() {
    // Binds the vertex array again for every draw, because other users of the context may have
    // bound their own. glBufferData reallocates the vertex buffer with only the count_ vertices in
    // use.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count_ * sizeof(Vertex)),
                 vertices_.data(), GL_DYNAMIC_DRAW);
    if (primType_ != PRIM_TRIANGLES) {
        throw std::runtime_error("Invalid primitive type.");
    }
    // Every 4 vertices take 6 indices. For example, 12 vertices (3 quads) give 18 indices, and
    // integer division drops any partial quad at the end.
    const int indexCount = count_ / 4 * 6;
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    ++stats_.drawCalls;
    stats_.lastIndexCount = indexCount;
    DEBUG_GL_ERROR();
}

void glGraphics::validate() {
    if (dirty_ & DIRTY_FRAMEBUFFER) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        dirty_ &= ~DIRTY_FRAMEBUFFER;
    }
    if (dirty_ & DIRTY_VIEWPORT) {
        // The orthographic matrix is column-major. With a width of 800, x = 0 maps to -1 and x =
        // 800 to 1. With a height of 600, y = 0 (the top) maps to 1 and y = 600 to -1.
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        // Orthographic: x 0..width, y 0..height with the origin top-left, z -1..1 reversed.
        projection_ = Mat4{};
        projection_.m[0] = 2.0f / static_cast<float>(viewport_[2]);
        projection_.m[5] = -2.0f / static_cast<float>(viewport_[3]);
        projection_.m[10] = -1.0f;
        projection_.m[12] = -1.0f;
        projection_.m[13] = 1.0f;
        projection_.m[15] = 1.0f;
        dirty_ &= ~DIRTY_VIEWPORT;
    }
    if (dirty_ & DIRTY_SCISSOR) {
        // Compares all four values. For the y-up conversion, with a viewport height of 600 and a
        // scissor at y 100 with height 200, GL gets y = 600 - 200 - 100 = 300. Negative sizes are
        // clamped to 0.
        if (std::equal(std::begin(scissor_), std::end(scissor_), std::begin(viewport_))) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            // Our scissor is y-down, GL's y-up.
            glScissor(scissor_[0], viewport_[3] - scissor_[3] - scissor_[1],
                      std::max(scissor_[2], 0), std::max(scissor_[3], 0));
        }
        dirty_ &= ~DIRTY_SCISSOR;
    }
}

void glGraphics::validate2() {
    // Alpha blending uses separate factors so destination alpha becomes srcA + dstA * (1 - srcA).
    // Multiply gives src * dst + dst * (1 - srcA).
    if (dirty_ & DIRTY_BLEND) {
        switch (blend_) {
        case BLEND_NONE:
            glDisable(GL_BLEND);
            break;
        case BLEND_ALPHA:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BLEND_ADDITIVE:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BLEND_MULTIPLY:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            throw std::runtime_error("Invalid BlendMode.");
        }
        dirty_ &= ~DIRTY_BLEND;
    }
    // current_ is treated as a glShader. anyDirty reports parameters changed since the last apply,
    // which forces apply even without DIRTY_PROGRAM.
    auto* program = static_cast<glShader*>(current_);
    if (program && program->anyDirty()) {
        dirty_ |= DIRTY_PROGRAM;
    }
    if ((dirty_ & DIRTY_PROGRAM) && program) {
        // Sends the projection built by validate and the view matrix to the program.
        program->apply(projection_, view_);
        dirty_ &= ~DIRTY_PROGRAM;
    }
    // Binds each texture of the batch image to units 0, 1, and so on, and writes the current
    // filter into each on every textured draw. DIRTY_TEXTURE is only cleared here.
    if (batchImage_) {
        const GLint filter = filter_ == FILTER_LINEAR ? GL_LINEAR : GL_NEAREST;
        for (std::size_t i = 0; i < batchImage_->textureCount(); ++i) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, batchImage_->getInternal(static_cast<unsigned>(i)));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        dirty_ &= ~DIRTY_TEXTURE;
    }
}

// ---------------------------------------------------------------------------------------------
// State

void glGraphics::setColor(float red, float green, float blue) {
    // The colour is stored as bytes and copied into each new vertex by fillVertex and drawLine. A
    // colour change therefore needs no flush, and quads already queued keep their colour.
    color_[0] = channel_byte(red);
    color_[1] = channel_byte(green);
    color_[2] = channel_byte(blue);
}

void glGraphics::setAlpha(float alpha) {
    color_[3] = alpha_byte(alpha);
}

void glGraphics::setBlend(BlendMode mode) {
    if (mode == blend_) {
        return;
    }
    // The mode is checked before drawing, so a refused mode leaves the batch and state unchanged.
    if (mode != BLEND_NONE && mode != BLEND_ALPHA && mode != BLEND_ADDITIVE &&
        mode != BLEND_MULTIPLY) {
        throw std::runtime_error("Invalid BlendMode.");
    }
    // Pending quads are drawn with the old mode before it changes.
    drawPending();
    dirty_ |= DIRTY_BLEND;
    blend_ = mode;
}

void glGraphics::setFilter(FilterMode mode) {
    if (mode == filter_) {
        return;
    }
    drawPending();
    // validate2 writes the new filter into the textures of the next textured batch.
    dirty_ |= DIRTY_TEXTURE;
    filter_ = mode;
}

void glGraphics::setViewport(int x, int y, int width, int height) {
    drawPending();
    // A new viewport changes the projection, so the program is flagged to receive it. The scissor
    // is flagged because its comparison and y flip depend on the viewport.
    dirty_ |= DIRTY_VIEWPORT | DIRTY_SCISSOR | DIRTY_PROGRAM;
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
}

void glGraphics::setScissor(int x, int y, int width, int height) {
    drawPending();
    dirty_ |= DIRTY_VIEWPORT | DIRTY_SCISSOR;
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = width;
    scissor_[3] = height;
}

void glGraphics::setTarget(Image* image) {
    // A non-null image must be a glImage. If the framebuffer is already bound, nothing is flushed.
    const unsigned framebuffer =
        image ? static_cast<glImage*>(image)->framebuffer() : defaultFramebuffer_;
    if (framebuffer == framebuffer_) {
        return;
    }
    // Queued quads are drawn into the old target before the switch.
    flush();
    dirty_ |= DIRTY_FRAMEBUFFER | DIRTY_VIEWPORT | DIRTY_SCISSOR;
    framebuffer_ = framebuffer;
}

void glGraphics::setDefaultFramebuffer(unsigned framebuffer) {
    // The new default is always stored, but it is only followed at once when the current target is
    // the default. While an image is the target, it waits for setTarget(nullptr).
    const bool onDefault = framebuffer_ == defaultFramebuffer_;
    defaultFramebuffer_ = framebuffer;
    if (onDefault && framebuffer_ != framebuffer) {
        flush();
        dirty_ |= DIRTY_FRAMEBUFFER;
        framebuffer_ = framebuffer;
    }
}

void glGraphics::clear(float red, float green, float blue) {
    drawPending();
    // Channels are given as 0..255. For example, (255, 128, 0) clears to (1.0, about 0.502, 0.0)
    // with alpha 1. glClear honours the framebuffer and scissor that drawPending just applied.
    glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void glGraphics::flip() {
    drawPending();
    // glFinish blocks until every GL command issued so far has completed.
    glFinish();
}

// ---------------------------------------------------------------------------------------------
// Programs

std::shared_ptr<glShader> glGraphics::createShader(const std::string& vertexSource,
                                                   const std::string& fragmentSource) {
    return std::make_shared<glShader>(vertexSource, fragmentSource);
}

std::shared_ptr<glShader> glGraphics::LoadShader(const std::wstring& vertexFile,
                                                 const std::wstring& fragmentFile) {
    // File names are converted to UTF-8 only for the log line.
    spdlog::info("Creating shader -> vs: {} ps: {}", wstring_to_utf8(vertexFile),
                 wstring_to_utf8(fragmentFile));
    return createShader(shader(vertexFile), shader(fragmentFile));
}

std::shared_ptr<glShader> glGraphics::LoadShader(const char* vertexSource, std::size_t vertexLength,
                                                 const char* fragmentSource,
                                                 std::size_t fragmentLength) {
    // The explicit lengths mean the sources need no terminating null.
    return createShader(std::string(vertexSource, vertexLength),
                        std::string(fragmentSource, fragmentLength));
}

void glGraphics::setShader(Shader* shader) {
    if (shader == current_) {
        return;
    }
    // A null program means the texture program. The swap happens after the equality check, so the
    // early return only catches the same pointer.
    if (!shader) {
        shader = texture_.get();
    }
    drawPending();
    dirty_ |= DIRTY_PROGRAM;
    current_ = shader;
    // The program is bound at once, while its parameters are applied lazily by validate2.
    glUseProgram(static_cast<glShader*>(shader)->program());
}

void glGraphics::updateTextureShader(const Image* image) {
    setShader(texture_.get());
    const PixelFormat format = image->getFormat();
    const int formatCode = static_cast<int>(format); // the program's _pixelformat
    const Vec2<int> size = image->size();
    // New parameters apply to the whole batch when it is drawn: draw quads of an earlier image
    // first, so they keep their own format and size.
    const bool formatChanges = formatCode != lastPixelFormat_;
    const bool sizeChanges =
        needs_size(format) && (size.x != lastTextureWidth_ || size.y != lastTextureHeight_);
    const bool filterChanges = filter_ != lastFilter_;
    // The texture program's parameters apply to its whole batch at draw time. A batch of another
    // image is drawn first so it keeps its own format, size and filter. A batch of the same image
    // continues.
    if ((formatChanges || sizeChanges || filterChanges) && count_ > 0 && batchImage_ != image) {
        drawPending();
    }

    if (formatChanges) {
        lastPixelFormat_ = formatCode;
        if (ShaderParam* p = texture_->getParam("_pixelformat")) {
            p->setInt(formatCode);
        }
        float x = 0.0f;
        float y = 0.0f;
        // _firstRed is written only for Bayer formats. For others the program keeps its last
        // value.
        if (first_red(format, x, y)) {
            if (ShaderParam* p = texture_->getParam("_firstRed")) {
                p->setVec2(x, y);
            }
        }
    }
    if (sizeChanges) {
        lastTextureWidth_ = size.x;
        lastTextureHeight_ = size.y;
        if (ShaderParam* p = texture_->getParam("_width")) {
            p->setFloat(static_cast<float>(size.x));
        }
        if (ShaderParam* p = texture_->getParam("_height")) {
            p->setFloat(static_cast<float>(size.y));
        }
    }
    if (filterChanges) {
        lastFilter_ = filter_;
        if (ShaderParam* p = texture_->getParam("_filterMode")) {
            // FILTER_LINEAR sends 1, and FILTER_NEAREST or mode value 2 sends 0. Any other value
            // leaves the parameter unchanged, although lastFilter_ still records it.
            if (filter_ == FILTER_LINEAR) {
                p->setFloat(1.0f);
            } else if (filter_ == FILTER_NEAREST || static_cast<int>(filter_) == 2) {
                p->setFloat(0.0f);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void glGraphics::fillVertex(Vertex& v, float x, float y, float u, float w) const {
    // Positions pass through transform_ on the processor, so setMatrix needs no flush, and quads
    // already queued keep their old transform.
    v.x = transform_.mapX(x, y);
    v.y = transform_.mapY(x, y);
    v.u = u;
    v.v = w;
    v.r = color_[0];
    v.g = color_[1];
    v.b = color_[2];
    v.a = color_[3];
}

void glGraphics::drawRectangle(float x, float y, float width, float height) {
    setShader(simple_.get());
    // The corners run top-left, top-right, bottom-right, bottom-left, which matches the two
    // triangles of each quad in the index table. With no image, it batches with other plain quads.
    Vertex* v = Begin(PRIM_TRIANGLES, 4, nullptr);
    fillVertex(v[0], x, y, 0.0f, 0.0f);
    fillVertex(v[1], x + width, y, 0.0f, 0.0f);
    fillVertex(v[2], x + width, y + height, 0.0f, 0.0f);
    fillVertex(v[3], x, y + height, 0.0f, 0.0f);
}

void glGraphics::drawLine(float x1, float y1, float x2, float y2, float width) {
    setShader(simple_.get());
    Vertex* v = Begin(PRIM_TRIANGLES, 4, nullptr);
    // The end points are transformed first, so the line width is measured in target pixels and is
    // not scaled by the transform.
    const float ax = transform_.mapX(x1, y1);
    const float ay = transform_.mapY(x1, y1);
    const float bx = transform_.mapX(x2, y2);
    const float by = transform_.mapY(x2, y2);
    const float h = width * 0.5f;
    // The line is widened across x when steep, else across y, in target pixels.
    float corners[4][2];
    // The thickness is added along one axis only. From (0,0) to (10,2) with width 4, |dy| = 2 is
    // not greater than |dx| = 10, which gives the corners (0,-2), (0,2), (10,4) and (10,0).
    if (std::fabs(by - ay) > std::fabs(bx - ax)) {
        const float c[4][2] = {{ax - h, ay}, {ax + h, ay}, {bx + h, by}, {bx - h, by}};
        std::copy(&c[0][0], &c[0][0] + 8, &corners[0][0]);
    } else {
        const float c[4][2] = {{ax, ay - h}, {ax, ay + h}, {bx, by + h}, {bx, by - h}};
        std::copy(&c[0][0], &c[0][0] + 8, &corners[0][0]);
    }
    for (int k = 0; k < 4; ++k) {
        Vertex& vertex = v[k];
        vertex.x = corners[k][0];
        vertex.y = corners[k][1];
        vertex.u = 0.0f;
        vertex.v = 0.0f;
        vertex.r = color_[0];
        vertex.g = color_[1];
        vertex.b = color_[2];
        vertex.a = color_[3];
    }
}

void glGraphics::drawImage(const Image* image, float x, float y) {
    const auto* gl = static_cast<const glImage*>(image);
    updateTextureShader(image);
    Vertex* v = Begin(PRIM_TRIANGLES, 4, gl);
    // The corners and texture range come from the glImage, which UpdateCoords may have narrowed to
    // a sub-rectangle. They are offset by x and y.
    const auto& c = gl->corners();
    fillVertex(v[0], c[0].x + x, c[0].y + y, gl->s0(), gl->t0());
    fillVertex(v[1], c[1].x + x, c[1].y + y, gl->s1(), gl->t0());
    fillVertex(v[2], c[2].x + x, c[2].y + y, gl->s1(), gl->t1());
    fillVertex(v[3], c[3].x + x, c[3].y + y, gl->s0(), gl->t1());
    // Each whole-image draw ends its batch, giving one draw call per image.
    flush();
}

void glGraphics::drawImage(const Image* image, float x, float y, float sourceX, float sourceY,
                           float sourceWidth, float sourceHeight) {
    const auto* gl = static_cast<const glImage*>(image);
    updateTextureShader(image);
    Vertex* v = Begin(PRIM_TRIANGLES, 4, gl);
    // Converts the source rectangle from pixels to texture coordinates. In a 256-wide image,
    // sourceX 64 with width 32 gives s0 = 0.25 and s1 = 0.375. The quad is drawn at the source
    // size.
    const float s0 = sourceX * gl->invWidth();
    const float s1 = (sourceX + sourceWidth) * gl->invWidth();
    const float t0 = sourceY * gl->invHeight();
    const float t1 = (sourceY + sourceHeight) * gl->invHeight();
    fillVertex(v[0], x, y, s0, t0);
    fillVertex(v[1], x + sourceWidth, y, s1, t0);
    fillVertex(v[2], x + sourceWidth, y + sourceHeight, s1, t1);
    fillVertex(v[3], x, y + sourceHeight, s0, t1);
    // No flush: consecutive glyphs of one page share a batch.
}

Graphics* create_gl_graphics(std::shared_ptr<graphics_context> context) {
    // The Graphics shares ownership of the new back end with no one else.
    return new Graphics(std::make_shared<glGraphics>(), std::move(context));
}

} // namespace zorgx::OpenGL
