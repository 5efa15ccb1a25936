// DeviceSnapshot: the snapshot request, its copy on the streaming thread and the timed wait.

#include "controllers/device_snapshot.h"

#include <stdexcept>

namespace app {

using zor_imagesource::image_descriptor;

void DeviceSnapshot::store(const image_descriptor& frame) {
    if (!requested_) {
        return;
    }
    std::lock_guard done(done_mutex_);
    // A request that timed out meanwhile was withdrawn: its caller has reported the failure.
    if (!requested_.exchange(false)) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(frame.height) * frame.pitch;
    bytes_.assign(frame.data, frame.data + size);
    picture_ = frame;
    picture_.data = bytes_.data();
    done_ = true;
    done_cv_.notify_all();
}

bool DeviceSnapshot::wait(std::unique_lock<std::mutex>& done_lock) {
    while (!done_) {
        if (done_cv_.wait_for(done_lock, timeout) == std::cv_status::timeout) {
            return done_;
        }
    }
    return true;
}

image_descriptor DeviceSnapshot::take(bool paused) {
    std::lock_guard serial(serial_);
    if (paused) {
        std::lock_guard done(done_mutex_);
        if (!picture_.data) {
            throw std::runtime_error("Snap image timeout.");
        }
        return picture_;
    }

    std::unique_lock done(done_mutex_);
    done_ = false;
    requested_ = true;
    if (!wait(done)) {
        // Withdraw the request so that a late frame cannot rewrite the pixels, and drop the old
        // picture so that it is never taken for a new one.
        requested_ = false;
        picture_ = image_descriptor{};
        throw std::runtime_error("Snap image timeout.");
    }
    return picture_;
}

void DeviceSnapshot::request(bool paused) {
    std::lock_guard serial(serial_);
    if (requested_ || paused) {
        return;
    }
    std::lock_guard done(done_mutex_);
    done_ = false;
    requested_ = true;
}

image_descriptor DeviceSnapshot::last() {
    std::lock_guard serial(serial_);
    std::unique_lock done(done_mutex_);
    if (!wait(done)) {
        throw std::runtime_error("Snap image timeout.");
    }
    return picture_;
}

void DeviceSnapshot::release() {
    std::lock_guard done(done_mutex_);
    if (requested_) {
        return;
    }
    bytes_.clear(); // the storage stays, so picture_ never dangles
}

} // namespace app
