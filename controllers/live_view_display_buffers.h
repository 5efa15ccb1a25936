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
// formatMutex keeps the two apart.
class LiveViewDisplayBuffers {
public:
    class HandOver;

    // The display buffers' layout for a video format: the frame's own type, width and height,
    // packed lines. Raw types (Bayer, 16-bit mono, YUV422) are turned into colour by the
    // graphics layer when drawn.
    static zor_imagesource::image_descriptor
    displayFormatFromVideoformat(zor_imagesource::video_format format);
    // Microseconds that must pass between two shown frames of frame_bytes (the display frame's
    // pitch times height) with that many open devices: at least 16666 (60 frames per second),
    // more for large frames and several devices.
    static std::int64_t displayBudget(std::uint64_t frame_bytes, int num_cameras);
    // Whether a frame that arrives at `now` (microseconds) is shown, given `slot`, the time
    // slot of the last shown frame; moves `slot` on by the budget when it is. A frame may come
    // up to half a budget early for its slot: a camera at exactly the display rate delivers
    // its frames a little before or after their time and must not lose every other one.
    static bool takeDisplaySlot(std::int64_t& slot, std::int64_t now, std::int64_t budget);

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
    // GUI thread; takes formatMutex while it chooses: the fallback buffer when there is one,
    // else the pool's newest filled buffer.
    bool getDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer>& out);
    void releaseDisplayBuffer(std::shared_ptr<zorgx::IImageBuffer> buffer);
    // GUI thread, at each paint: rebuilds the pool for a format the streaming thread met, then
    // hands the newest filled buffer over, unlocked for the upload.
    HandOver handOver();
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

// The buffer of one paint's hand-over (none when nothing was filled). When it goes, the buffer is
// locked again and a pool buffer goes back to the pool. The fallback buffer is held under
// formatMutex the whole time: the streaming thread writes into it under the same lock.
class LiveViewDisplayBuffers::HandOver {
public:
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    const std::shared_ptr<zorgx::IImageBuffer>& buffer() const { return handed; }

private:
    friend class LiveViewDisplayBuffers;
    HandOver(LiveViewDisplayBuffers& owner, std::shared_ptr<zorgx::IImageBuffer> buffer,
             std::unique_lock<std::mutex> fallbackLock);

    LiveViewDisplayBuffers& owner;
    std::shared_ptr<zorgx::IImageBuffer> handed;
    std::unique_lock<std::mutex> fallbackLock; // owns formatMutex for the fallback buffer
};

} // namespace app
