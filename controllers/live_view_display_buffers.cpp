// Frames from the streaming thread into display buffers at the display rate, and the hand-over of
// the newest one to the GUI thread.

#include <algorithm>
#include <cstring>
#include <utility>

#include <spdlog/spdlog.h>

#include "app_core/application_context.h"
#include "base/pixmap.h"
#include "controllers/live_view_display_buffers.h"
#include "helper/buffer_collection.h"
#include "imageutil/image.h"

namespace app {

namespace {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::video_format;

// At most 60 shown frames a second per view.
constexpr std::int64_t min_display_interval_us = 16666;

bool same_format(const video_format& a, const video_format& b) {
    return a.width == b.width && a.height == b.height && a.type == b.type;
}

// Display buffers are made by the application context (OpenGL pixel buffers in the program).
std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height, int stride,
                                                         zorgx::PixelFormat format) {
    const auto context = application::context();
    if (!context) {
        return nullptr; // the pool then uses buffers in plain memory
    }
    return context->create_pixel_buffer(width, height, stride, format);
}

} // namespace

LiveViewDisplayBuffers::LiveViewDisplayBuffers(const std::function<std::int64_t()>& clock_)
    : clock(clock_) {}

LiveViewDisplayBuffers::~LiveViewDisplayBuffers() {
    release();
}

void LiveViewDisplayBuffers::release() {
    std::lock_guard lock(formatMutex);
    if (bufferPool) {
        bufferPool->release();
    }
    bufferPool.reset();
}

image_descriptor LiveViewDisplayBuffers::displayFormatFromVideoformat(video_format format) {
    // Every frame type is shown as it arrives: the texture program turns Bayer mosaics, 16-bit
    // mono and packed YUV into colour on the graphics card, so the processor only copies.
    image_descriptor display;
    display.type = format.type;
    display.width = format.width;
    display.height = format.height;
    display.pitch = format.width * format.bytes_per_pixel;
    display.bottom_up = false;
    display.data = nullptr;
    return display;
}

std::int64_t LiveViewDisplayBuffers::displayBudget(std::uint64_t frame_bytes, int num_cameras) {
    if (num_cameras <= 0) {
        return min_display_interval_us;
    }
    // A share of 2048 per device; beyond 2048 devices the share would be 0.
    const std::uint64_t share =
        std::max<std::uint64_t>(2048u / static_cast<unsigned>(num_cameras), 1u);
    return std::max<std::int64_t>(min_display_interval_us,
                                  static_cast<std::int64_t>(frame_bytes / share));
}

bool LiveViewDisplayBuffers::takeDisplaySlot(std::int64_t& slot, std::int64_t now,
                                             std::int64_t budget) {
    if (now - slot < budget - budget / 2) {
        return false;
    }
    // Slots are a budget apart, so early frames never raise the rate above one a budget; a
    // frame later than its slot starts the schedule anew from its own time.
    slot = std::max(now, slot + budget);
    return true;
}

void LiveViewDisplayBuffers::updateImage(const image_descriptor& frame, const video_format& format,
                                         bool trigger) {
    bool pool_may_take = false;
    std::shared_ptr<BufferCollection> pool;
    {
        std::lock_guard lock(formatMutex);
        if (same_format(format, poolFormat)) {
            pool_may_take = !formatPending;
        } else {
            pendingFormat = format;
            formatPending = true;
        }
        pool = bufferPool;
    }

    if (!trigger) {
        const image_descriptor display = displayFormatFromVideoformat(format);
        const std::int64_t budget = displayBudget(
            static_cast<std::uint64_t>(display.pitch) * display.height, numCameras.load());
        std::int64_t slot = lastShownFrame.load();
        if (!takeDisplaySlot(slot, clock(), budget)) {
            return;
        }
        lastShownFrame = slot;
    }

    try {
        if (pool_may_take && !trigger && pool) {
            std::shared_ptr<zorgx::IImageBuffer> buffer;
            if (pool->getFreeBuffer(buffer)) {
                updateBufferInternal(std::move(buffer), frame);
                bool fallback_was_shown = false;
                {
                    std::lock_guard lock(formatMutex);
                    fallback_was_shown = fallbackBuffer != nullptr;
                    fallbackBuffer.reset();
                }
                // What the pool made displayable now was filled before the frames shown
                // through the fallback buffer (in trigger mode): showing it would step back.
                std::shared_ptr<zorgx::IImageBuffer> stale;
                if (fallback_was_shown && pool->getDisplayBuffer(stale)) {
                    pool->releaseBuffer(std::move(stale));
                }
            }
            return;
        }
        std::lock_guard lock(formatMutex);
        updateBufferInternal(createFallbackBuffer(format), frame);
    } catch (const std::exception& e) {
        // Showing a frame never fails the device's streaming thread.
        spdlog::error("LiveViewController::updateImage: {}.", e.what());
    }
}

std::shared_ptr<zorgx::IImageBuffer>
LiveViewDisplayBuffers::createFallbackBuffer(video_format format) {
    const image_descriptor display = displayFormatFromVideoformat(format);
    const zorgx::PixelFormat pixel_format = ImageUtil::image_type_to_pixel_format(display.type);
    if (fallbackBuffer && fallbackBuffer->width() == static_cast<int>(display.width) &&
        fallbackBuffer->height() == static_cast<int>(display.height) &&
        fallbackBuffer->format() == pixel_format) {
        return fallbackBuffer;
    }
    fallbackBuffer = std::make_shared<zorgx::Pixmap>(static_cast<int>(display.width),
                                                     static_cast<int>(display.height),
                                                     static_cast<int>(display.pitch), pixel_format);
    return fallbackBuffer;
}

void LiveViewDisplayBuffers::updateBufferInternal(std::shared_ptr<zorgx::IImageBuffer> buffer,
                                                  const image_descriptor& frame) {
    if (!buffer) {
        return;
    }
    std::uint8_t* data = buffer->data();
    if (!data) {
        spdlog::error("LiveViewController::updateBufferInternal -> IImageBuffer::data() is NULL.");
        return;
    }
    if (!frame.data) {
        return;
    }
    const image_type target = ImageUtil::pixel_format_to_image_type(buffer->format());
    const std::size_t stride = static_cast<std::size_t>(buffer->stride());
    const int lines = std::min(buffer->height(), static_cast<int>(frame.height));

    // The same type or the same line length: copy line by line, turning a bottom-up frame
    // upright.
    if (frame.type == target || frame.pitch == stride) {
        const std::size_t line_bytes = std::min<std::size_t>(stride, frame.pitch);
        for (int y = 0; y < lines; ++y) {
            const std::uint32_t source_line = frame.bottom_up
                                                  ? frame.height - 1 - static_cast<std::uint32_t>(y)
                                                  : static_cast<std::uint32_t>(y);
            std::memcpy(data + static_cast<std::size_t>(y) * stride,
                        frame.data + static_cast<std::size_t>(source_line) * frame.pitch,
                        line_bytes);
        }
        return;
    }

    image_descriptor destination;
    destination.type = target;
    destination.width = static_cast<std::uint32_t>(buffer->width());
    destination.height = static_cast<std::uint32_t>(buffer->height());
    destination.pitch = static_cast<std::uint32_t>(stride);
    destination.bottom_up = false;
    destination.data = data;
    try {
        converter.initializeKernel(frame.type, target);
        converter.transform(frame, destination);
    } catch (const std::exception& e) {
        spdlog::error("LiveViewController::updateBufferInternal: {}.", e.what());
    }
}

void LiveViewDisplayBuffers::createBufferCollection(video_format format) {
    std::lock_guard lock(formatMutex);
    createBufferCollectionLocked(format);
}

void LiveViewDisplayBuffers::createBufferCollectionLocked(const video_format& format) {
    if (same_format(format, poolFormat)) {
        return;
    }
    if (bufferPool) {
        bufferPool->release();
    }
    bufferPool = std::make_shared<BufferCollection>(&create_pixel_buffer);
    const image_descriptor display = displayFormatFromVideoformat(format);
    // The pool's format is taken over even when its pixel format is unknown, so a frame type
    // nobody can show is not rebuilt for at every paint.
    poolFormat = format;
    bufferPool->initialize(display.width, display.height, display.pitch,
                           ImageUtil::image_type_to_pixel_format(display.type));
}

bool LiveViewDisplayBuffers::getDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer>& out) {
    std::lock_guard lock(formatMutex);
    return getDisplayBufferLocked(out);
}

bool LiveViewDisplayBuffers::getDisplayBufferLocked(std::shared_ptr<zorgx::IImageBuffer>& out) {
    if (fallbackBuffer) {
        out = fallbackBuffer;
        return true;
    }
    return bufferPool && bufferPool->getDisplayBuffer(out);
}

void LiveViewDisplayBuffers::releaseDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer> buffer) {
    std::shared_ptr<BufferCollection> pool;
    {
        std::lock_guard lock(formatMutex);
        pool = bufferPool;
    }
    if (pool) {
        pool->releaseBuffer(std::move(buffer));
    }
}

LiveViewDisplayBuffers::HandOver LiveViewDisplayBuffers::handOver() {
    std::unique_lock lock(formatMutex);
    if (formatPending) {
        formatPending = false;
        createBufferCollectionLocked(pendingFormat);
    }
    std::shared_ptr<zorgx::IImageBuffer> buffer;
    if (!getDisplayBufferLocked(buffer)) {
        return HandOver(*this, nullptr, {});
    }
    if (buffer != fallbackBuffer) {
        lock.unlock();
    }
    buffer->unlock();
    return HandOver(*this, std::move(buffer), std::move(lock));
}

LiveViewDisplayBuffers::HandOver::HandOver(LiveViewDisplayBuffers& owner_,
                                           std::shared_ptr<zorgx::IImageBuffer> buffer,
                                           std::unique_lock<std::mutex> fallbackLock_)
    : owner(owner_), handed(std::move(buffer)), fallbackLock(std::move(fallbackLock_)) {}

LiveViewDisplayBuffers::HandOver::~HandOver() {
    if (!handed) {
        return;
    }
    try {
        handed->lock();
    } catch (const std::exception& e) {
        spdlog::error("LiveViewController: display buffer not locked again: {}", e.what());
    }
    if (!fallbackLock.owns_lock()) {
        owner.releaseDisplayBuffer(std::move(handed));
    }
}

} // namespace app
