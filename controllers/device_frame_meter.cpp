// DeviceFrameMeter: the restart of the counts, the overdue rule of the shown rate and the
// no-image watch's check.

#include "controllers/device_frame_meter.h"

#include <algorithm>

namespace app {

// Starts a new measurement. The nominal rate is shown until it is replaced. Setting the last frame
// time to now keeps shown_fps from reading as stalled straight after the start, and arming lets
// the watch report a missing image once.
void DeviceFrameMeter::restart(float nominal_fps) {
    counter = helper::frame_counter{};
    counter.windowStart = clock();
    fps_ = nominal_fps;
    last_frame_time_ = counter.windowStart;
    frames_since_start_ = 0;
    frames_at_last_check_ = 0;
    interval_start_ = clock();
    armed_ = true;
}

float DeviceFrameMeter::shown_fps(bool running) const {
    const float rate = fps_;
    // Frames count as overdue after 2000 clock units, or two frame periods when that is longer. At
    // 30 fps the limit stays 2000; at 0.5 fps it is 4000.
    const double overdue = std::max(2000.0, rate > 0.0f ? 2000.0 / static_cast<double>(rate) : 0.0);
    if (!running || static_cast<double>(clock() - last_frame_time_) > overdue) {
        return 0.0f;
    }
    return rate;
}

// Checks once per interval_ms elapsed. It reports true only when armed and no frame was counted
// since the previous check, and then disarms until the next restart.
bool DeviceFrameMeter::watch_reports(std::int64_t interval_ms, std::mutex& frames_lock) {
    if (!watch_enabled_) {
        return false;
    }
    const std::int64_t now = clock();
    if (now - interval_start_ <= interval_ms) {
        return false;
    }
    interval_start_ = now;

    std::lock_guard lock(frames_lock);
    if (armed_ && frames_since_start_ == frames_at_last_check_) {
        armed_ = false; // reported once per start
        return true;
    }
    // The current count is remembered so the next check compares against it.
    frames_at_last_check_ = frames_since_start_;
    return false;
}

void DeviceFrameMeter::restart_counts() {
    frames_since_start_ = 0;
    frames_at_last_check_ = 0;
}

void DeviceFrameMeter::restart_interval(bool armed) {
    interval_start_ = clock();
    armed_ = armed;
}

// The interval restarts, so the first check after enabling waits a full interval.
void DeviceFrameMeter::set_watch_enabled(bool enabled) {
    watch_enabled_ = enabled;
    interval_start_ = clock();
}

} // namespace app
