// Pixelbuffer: allocation, mapping for writing and unmapping of a GL pixel-unpack buffer.

#include "zorgx/opengl/pixelbuffer.h"

#include <algorithm>
#include <stdexcept>

#include <GL/glew.h>

namespace zorgx::OpenGL {

Pixelbuffer::Pixelbuffer(unsigned width, unsigned height, unsigned stride, PixelFormat format,
                         unsigned minimumSize)
    : size_(std::max(stride * height, minimumSize)), width_(width), height_(height),
      stride_(stride), format_(format) {
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_);
    // A null data pointer allocates storage without contents. Unbinding afterwards leaves no
    // pixel-unpack buffer bound for later texture uploads.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, size_, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

Pixelbuffer::~Pixelbuffer() {
    // A destructor must not throw, so an unlock failure is swallowed and the buffer is still
    // deleted.
    if (locked_) {
        try {
            unlock();
        } catch (...) {
        }
    }
    glDeleteBuffers(1, &buffer_);
}

std::uint8_t* Pixelbuffer::data() const {
    if (!locked_) {
        throw std::runtime_error("Pixelbuffer::data(): Pixelbuffer is not locked.");
    }
    return mapped_;
}

std::uint8_t* Pixelbuffer::lock() {
    if (locked_) {
        throw std::runtime_error("Pixelbuffer already locked.");
    }
    mapped_ = nullptr;
    void* pointer = nullptr;
    // With direct state access the buffer is mapped by name without touching bindings. Otherwise
    // it is bound, mapped and unbound; the mapping stays valid after the unbind.
    if (GLEW_ARB_direct_state_access) {
        pointer = glMapNamedBuffer(buffer_, GL_WRITE_ONLY);
    } else {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_);
        pointer = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    // A failed map throws with locked_ still false and mapped_ null, so lock can be tried again.
    if (!pointer) {
        throw std::runtime_error("glMapBuffer failed.");
    }
    mapped_ = static_cast<std::uint8_t*>(pointer);
    locked_ = true;
    return mapped_;
}

void Pixelbuffer::unlock() {
    if (!locked_) {
        throw std::runtime_error("Pixelbuffer::unlock(): Pixelbuffer not locked.");
    }
    if (GLEW_ARB_direct_state_access) {
        glUnmapNamedBuffer(buffer_);
    } else {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    locked_ = false;
    mapped_ = nullptr;
}

} // namespace zorgx::OpenGL
