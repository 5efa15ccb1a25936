// BufferCollection: the three-buffer display pool that hands frames from a device's frame thread
// to the GUI thread, dropping a frame rather than waiting when no buffer is free.

#include "helper/buffer_collection.h"

#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "base/pixmap.h"

namespace app {

namespace {
constexpr int pool_size = 3;
} // namespace

BufferCollection::BufferCollection(PixelBufferFactory factory_) : factory(std::move(factory_)) {}

void BufferCollection::initialize(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                  zorgx::PixelFormat format) {
    if (freeBuffers) {
        release();
    }
    freeBuffers = std::make_unique<helper::concurrent_queue<buffer_ptr>>();
    create_buffers(width, height, stride, format);
}

void BufferCollection::create_buffers(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t stride, zorgx::PixelFormat format) {
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const int s = static_cast<int>(stride);
    try {
        if (!factory) {
            throw std::runtime_error("no pixel buffer factory");
        }
        for (int i = 0; i < pool_size; ++i) {
            buffer_ptr buffer = factory(w, h, s, format);
            if (!buffer) {
                throw std::runtime_error("pixel buffer factory returned no buffer");
            }
            buffer->lock();
            freeBuffers->enqueue(buffer);
        }
    } catch (const std::exception& e) {
        spdlog::error("BufferCollection::initialize: {0}", e.what());
        // Buffers queued before the failure stay.
        for (int i = 0; i < pool_size; ++i) {
            buffer_ptr buffer = std::make_shared<zorgx::Pixmap>(w, h, s, format);
            buffer->lock();
            freeBuffers->enqueue(buffer);
        }
    }
}

bool BufferCollection::updateBuffer(std::function<void(buffer_ptr&)> fill) {
    buffer_ptr buffer;
    if (!getFreeBuffer(buffer)) {
        return false;
    }
    fill(buffer);
    return true;
}

bool BufferCollection::getFreeBuffer(buffer_ptr& out) {
    if (!freeBuffers || !freeBuffers->try_dequeue(out)) {
        return false;
    }
    buffer_ptr previous = std::exchange(currentBuffer, out);
    if (!previous) {
        return true;
    }
    std::lock_guard lock(displayMutex);
    // A frame nobody has shown yet goes back to the free queue (oldest first) and the
    // previous buffer, now complete, takes its place.
    while (!displayBuffers.empty()) {
        freeBuffers->enqueue(displayBuffers.front());
        displayBuffers.pop_front();
    }
    displayBuffers.push_back(std::move(previous));
    return true;
}

bool BufferCollection::getDisplayBuffer(buffer_ptr& out) {
    std::lock_guard lock(displayMutex);
    if (displayBuffers.empty()) {
        return false;
    }
    out = displayBuffers.front();
    displayBuffers.pop_front();
    return true;
}

void BufferCollection::releaseBuffer(buffer_ptr buffer) {
    // A buffer handed back after release() belongs to no pool any more; drop it.
    if (buffer && freeBuffers) {
        freeBuffers->enqueue(buffer);
    }
}

bool BufferCollection::hasDisplayBuffer() {
    std::lock_guard lock(displayMutex);
    return !displayBuffers.empty();
}

void BufferCollection::release() {
    try {
        if (freeBuffers) {
            currentBuffer.reset();
            freeBuffers->clear();
        }
        {
            std::lock_guard lock(displayMutex);
            displayBuffers.clear();
        }
        freeBuffers.reset();
    } catch (const std::exception& e) {
        spdlog::warn("Failed to release buffer collection: {}", e.what());
    }
}

} // namespace app
