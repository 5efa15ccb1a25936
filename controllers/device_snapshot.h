// DeviceSnapshot, the snapshot hand-over of one device: a request from the GUI thread, the copy
// of the next frame on the streaming thread, and the picture kept while the device is paused.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "imagesource/image_descriptor.h"

namespace app {

// The snapshot hand-over of one device.
//
// A caller asks for the next frame the device hands on; the frame handler copies that frame
// into the snapshot's own buffer and wakes the caller, who waits at most `timeout` for it. The
// picture stays until the next snapshot is stored, so it is also the picture shown while the
// device is paused.
//
// Threads and locks: take, request, last and release run on the GUI thread, serialised by a
// mutex of their own; store runs on the streaming thread inside the device's frame handler,
// while the device holds its source lock. A second mutex guards `done`, the picture and its
// buffer; it is always taken last (after the serialising mutex, after the device's source
// lock), and a waiting caller never holds the device's source lock, so the frame handler can
// always finish a snapshot while a caller waits. Nothing is locked on a frame for which no
// snapshot is pending.
class DeviceSnapshot {
public:
    // Streaming thread: when a snapshot is pending, copies the frame (the buffer is reallocated
    // only when the frame is larger than any before) and wakes the waiter.
    void store(const zor_imagesource::image_descriptor& frame);

    // A copy of the next frame stored, waiting up to `timeout` for it; the kept picture at once
    // when `paused`. Throws std::runtime_error "Snap image timeout." when no frame came (or,
    // paused, when nothing is kept): the request is then withdrawn, so a late frame is not
    // taken, and the old picture is dropped rather than handed out again.
    zor_imagesource::image_descriptor take(bool paused);
    // Requests the next frame; nothing while a request is pending or while `paused`.
    void request(bool paused);
    // The requested picture, waiting up to `timeout` at a time; throws "Snap image timeout.".
    zor_imagesource::image_descriptor last();
    // Gives the picture's bytes up (their storage stays allocated, so the picture's descriptor
    // never dangles); nothing while a request is pending.
    void release();

    // The kept picture, read without a lock: on the GUI thread while the device is paused (no
    // frame is stored then), or inside the frame handler.
    const zor_imagesource::image_descriptor& picture() const { return picture_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    bool pending() const { return requested_; }

    // How long a caller waits for its frame.
    std::chrono::milliseconds timeout{1000};

private:
    // Waits for the requested frame; false after a wait of `timeout` without it.
    bool wait(std::unique_lock<std::mutex>& done_lock);

    std::mutex serial_; // serialises the GUI thread's operations
    std::atomic<bool> requested_{false};
    std::mutex done_mutex_; // guards done_, picture_ and bytes_
    std::condition_variable done_cv_;
    bool done_ = false;
    zor_imagesource::image_descriptor picture_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace app
