// A live view's display buffers: frames taken from the streaming thread at the display rate into
// a pool of buffers (or one plain-memory buffer), and handed over to the GUI thread for upload.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "base/image_buffer.h"
#include "filter/converter.h"
#include "imagesource/image_descriptor.h"
#include "imagesource/video_format.h"

namespace app {

class BufferCollection;

// Threads: updateImage runs on the device's streaming thread, everything else on the GUI thread;
// formatMutex keeps the two apart. The display-rate schedule and the buffers' layout are the
// controller's (LiveViewController::displayBudget, takeDisplaySlot,
// displayFormatFromVideoformat).
class LiveViewDisplayBuffers {
public:
    // `clock` (microseconds) is read at every frame: the owner may replace it before the first.
    explicit LiveViewDisplayBuffers(const std::function<std::int64_t()>& clock);
    ~LiveViewDisplayBuffers();
    LiveViewDisplayBuffers(const LiveViewDisplayBuffers&) = delete;
    LiveViewDisplayBuffers& operator=(const LiveViewDisplayBuffers&) = delete;

    // Streaming thread: takes one frame for display. Frames beyond the display rate are skipped
    // (except in trigger mode, where every frame is shown).
    void updateImage(const zor_imagesource::image_descriptor& frame,
                     const zor_imagesource::video_format& format, bool trigger);
    // GUI thread: rebuilds the buffer pool for a format (nothing when it is the pool's format).
    void createBufferCollection(zor_imagesource::video_format format);
    // Streaming thread, under formatMutex: the plain-memory buffer for a format, reused or new.
    std::shared_ptr<zorgx::IImageBuffer> createFallbackBuffer(zor_imagesource::video_format format);
    // Fills the buffer with the frame, always top-down, copying lines or converting.
    void updateBufferInternal(std::shared_ptr<zorgx::IImageBuffer> buffer,
                              const zor_imagesource::image_descriptor& frame);
    // GUI thread, under formatMutex: the fallback buffer when there is one, else the pool's
    // newest filled buffer.
    bool getDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer>& out);
    void releaseDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer> buffer);
    // GUI thread, at each paint: rebuilds the pool for a format the streaming thread met, then
    // passes the newest filled buffer to `upload` (unlocked for it) and gives it back.
    void handOver(const std::function<void(std::shared_ptr<zorgx::IImageBuffer>)>& upload);
    // Gives the pool's buffers back; the owner calls it before its view goes.
    void release();

    // The number of open devices; scales the display-rate budget.
    void setNumCameras(int count) { numCameras = count; }

private:
    void createBufferCollectionLocked(const zor_imagesource::video_format& format);
    bool getDisplayBufferLocked(std::shared_ptr<zorgx::IImageBuffer>& out);

    const std::function<std::int64_t()>& clock;
    std::atomic<std::int32_t> numCameras{1};
    std::atomic<std::int64_t> lastShownFrame{0}; // slot of the last shown frame (`clock`)

    // Guards bufferPool, poolFormat, pendingFormat, formatPending and the fallback buffer (slot
    // and contents): frame intake on the streaming thread against the pool rebuild and the
    // hand-over on the GUI thread.
    std::mutex formatMutex;
    std::shared_ptr<BufferCollection> bufferPool;
    zor_imagesource::video_format poolFormat;
    zor_imagesource::video_format pendingFormat;
    bool formatPending = false;
    std::shared_ptr<zorgx::IImageBuffer> fallbackBuffer;
    filter::Converter converter; // used by the streaming thread only
};

} // namespace app
