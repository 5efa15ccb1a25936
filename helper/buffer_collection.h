#pragma once

// BufferCollection: the pool of three display buffers between a device's frame thread and the GUI
// thread that uploads and shows them.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/image_buffer.h"
#include "helper/concurrent_queue.h"

namespace app {

// Makes one display buffer: width, height, bytes per line, pixel format. The application
// passes one that calls application::context()->create_pixel_buffer.
using PixelBufferFactory = std::function<std::shared_ptr<zorgx::IImageBuffer>(
    int width, int height, int stride, zorgx::PixelFormat format)>;

// The pool of three display buffers between a device's frame thread (producer) and the GUI
// thread (display).
//
// The producer calls updateBuffer with a function that fills the buffer it is given; that
// buffer becomes displayable at the producer's next successful take, replacing any buffer
// not yet shown. The GUI thread takes the displayable buffer with getDisplayBuffer, unlocks
// it, uploads it, locks it again and hands it back with releaseBuffer. Buffers stay locked
// while pooled; only the GUI thread (which calls initialize) locks and unlocks them. When no
// buffer is free, the frame is dropped rather than waited for.
class BufferCollection {
public:
    using buffer_ptr = std::shared_ptr<zorgx::IImageBuffer>;

    // Without a factory (or when it fails) the pool falls back to buffers in plain memory.
    explicit BufferCollection(PixelBufferFactory factory = {});
    BufferCollection(const BufferCollection&) = delete;
    BufferCollection& operator=(const BufferCollection&) = delete;

    // GUI thread: (re)creates the pool with three free buffers.
    void initialize(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                    zorgx::PixelFormat format);
    // Producer: takes a free buffer and calls fill with it; false (fill not called) when none
    // is free.
    bool updateBuffer(std::function<void(buffer_ptr&)> fill);
    // Producer: the take step of updateBuffer.
    bool getFreeBuffer(buffer_ptr& out);
    // GUI thread: the buffer to show; false, out untouched, when there is none.
    bool getDisplayBuffer(buffer_ptr& out);
    // GUI thread: returns a shown buffer; null is ignored.
    void releaseBuffer(buffer_ptr buffer);
    bool hasDisplayBuffer();
    // GUI thread: drops every buffer (before re-creating and before destruction).
    void release();

private:
    void create_buffers(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                        zorgx::PixelFormat format);

    PixelBufferFactory factory;
    std::unique_ptr<helper::concurrent_queue<buffer_ptr>> freeBuffers;
    // Handed to the producer by the latest take; touched only by the producer (and by
    // initialize/release, which never run while a frame is filled).
    buffer_ptr currentBuffer;
    std::deque<buffer_ptr> displayBuffers; // at most one, oldest first
    // Guards displayBuffers. Taken before the free queue's lock when both are held.
    std::mutex displayMutex;
};

} // namespace app
